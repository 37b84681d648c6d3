// The script test runner's verdicts: its fixed step holds for every frame
// (a test that changes it fails), seconds are those of that step, and a test
// that skips checks exits with the code CTest reads as skipped.
#include <gtest/gtest.h>

#include <string>

#include "ani/ToolRunner.h"
#include "support/TestSupport.h"

namespace render_test {
namespace {

using ani_test::runTool;

TEST(LuaTestRunner, VerdictsOfStepChangesTimedChecksAndSkips) {
    const struct {
        const char* name;
        const char* script;
        int status;
        const char* output;
    } cases[] = {
        {"a step changed and put back in one frame passes",
         "local d = Director:getInstance()\n"
         "T.test('t', function() local s = d:getFixedDeltaTime(); d:setFixedDeltaTime(0); d:setFixedDeltaTime(s) end)\n",
         0, "1 passed, 0 failed"},
        {"a step left changed fails the file",
         "T.test('t', function() Director:getInstance():setFixedDeltaTime(0) end)\n", 1,
         "the test changed the director's fixed step to 0"},
        {"a step changed in a later frame fails the file too",
         "T.test('t', function() end)\n"
         "T.later(3, function() Director:getInstance():setFixedDeltaTime(0.5) end)\n", 1,
         "the test changed the director's fixed step to 0.5"},
        // half a second of a 1/60 s step is frame 30, however fast the machine
        {"seconds are counted in fixed steps",
         "local d = Director:getInstance(); local start = d:getTotalFrames()\n"
         "T.afterSeconds(0.5, function() T.eq(d:getTotalFrames() - start, 30, 'frames') end, 'half a second')\n",
         0, "[ pass ] half a second"},
        {"skipped checks are reported and mark the file",
         "T.test('t', function() end)\nT.skip('no surface for this')\n", 77, "[ SKIP ] no surface for this"},
        {"a failure outweighs a skip", "T.test('t', function() T.eq(1, 2) end)\nT.skip('x')\n", 1, "0 passed, 1 failed"},
        {"a file that only skips is skipped", "T.skip('nothing here')\n", 77, "0 passed, 0 failed, 1 skipped"},
    };
    const std::string build = ani_test::toolPath("");
    const std::string buildDir = build.substr(0, build.size() - std::string("tools/").size());
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        varn_test::ScratchDir scratch;
        scratch.write("case.lua", std::string("local T = require 'testlib'\n") + c.script);
        const ani_test::ToolRun r =
            runTool("../tests/lua/varn-lua-test", "--frames 120 --game " + buildDir + "tests/lua/game --lib " +
                                                      VARN_SOURCE_DIR "/tests/lua/lib --test " + scratch.file("case.lua"));
        EXPECT_EQ(r.status, c.status) << r.output;
        EXPECT_NE(r.output.find(c.output), std::string::npos) << r.output;
        ++n;
    }
    EXPECT_EQ(n, 7);
}

}  // namespace
}  // namespace render_test
