// varn-run's profiling outputs on a small game: the frame trace parses, its
// scopes nest in frame order with the script's own scope inside the
// handler that opened it, its counters are the renderer's statistics, a
// frame range traces only those frames; the script sampler's folded stacks
// name the function the game keeps busy.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ScriptedGame.h"

namespace {

// Line 3 keeps the sampler busy for 30 ms of processor time in frame 2, so
// that it takes samples there whatever the machine's speed.
const char* const kStartupScript = R"(
local function busy(seconds)
    local t, x = os.clock(), 0 while os.clock() - t < seconds do x = x + math.sqrt(t) end return x
end
function onGameStart()
    local scene = Scene:create()
    for i = 1, 3 do
        local label = LabelTTF:create("score " .. i, "", 20)
        label:setPosition(Point:new(100 * i, 100))
        scene:addChild(label)
    end
    Director:getInstance():runWithScene(scene)
    Director:getInstance():getScheduler():scheduleScriptFunc(function()
        local frames = Director:getInstance():getTotalFrames()
        Profiler:beginScope("game logic")
        if frames == 2 then busy(0.03) end
        Profiler:counter("frames seen", frames)
        Profiler:endScope()
        print("draw calls " .. frames .. " " .. Director:getInstance():getRenderStats().drawCalls)
        local memory = Profiler:getMemoryUsage()
        assert(memory.lua > 0 and memory.process > 0 and (frames == 0 or memory.textures > 0), "memory figures")
    end, 0, false)
end
)";

// Google Test builds a new fixture for each test, so each one has its own game object and starts
// from the script that SetUp writes. A failed write is fatal in SetUp, and the test body is then
// skipped.
class Profiling : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(game.write(kStartupScript)); }
    // The output is appended to, not replaced, so a test that runs the game more than once needs
    // an empty string for each run.
    int run(const std::string& extra, std::string* output) { return game.run(extra, output); }
    static std::string read(const std::string& path) { return varn_test::ScriptedGame::read(path); }

    varn_test::ScriptedGame game;
};

// A scope of the main thread's row with the scopes inside it.
struct Scope {
    std::string name;
    // A vector of the type still being defined, which std::vector allows since C++17. Children are
    // held by value, so copying a Scope copies everything below it.
    std::vector<Scope> inside;
};

// The main thread's scopes, rebuilt from its begin and end events; the
// counters by name in event order. Fails the test on an unbalanced row.
void readTrace(const std::string& json, std::vector<Scope>* frames, std::map<std::string, std::vector<double>>* counters) {
    // The ASSERT macros return from this function only, which is why it is void and fills its
    // results through pointers. After a failed one the caller goes on with frames still empty, so
    // it must check the size before it indexes.
    rapidjson::Document doc;
    doc.Parse(json.c_str());
    ASSERT_FALSE(doc.HasParseError()) << "the trace is JSON";
    ASSERT_TRUE(doc.HasMember("traceEvents") && doc["traceEvents"].IsArray());
    int mainThread = -1;
    // A first pass finds the thread id, so the second can filter by it wherever the naming event
    // stands in the array. Only "M" events have their args read here, as the && stops earlier for
    // the others.
    for (const auto& e : doc["traceEvents"].GetArray())
        if (std::string(e["ph"].GetString()) == "M" && std::string(e["args"]["name"].GetString()) == "main")
            mainThread = e["tid"].GetInt();
    ASSERT_GE(mainThread, 0) << "the main thread is named";
    // One unnamed scope stands above the frames, so that a begin event at the top level has a
    // parent like any other.
    std::vector<Scope> root(1);
    // The scopes begun and not yet ended, innermost last. The pointers stay valid although the
    // vectors grow: a push_back can move only earlier children of the innermost scope, and those
    // have ended and left this stack.
    std::vector<Scope*> open{&root[0]};
    // Below zero, so that a first event at time 0 passes.
    double lastTime = -1;
    for (const auto& e : doc["traceEvents"].GetArray()) {
        const std::string phase = e["ph"].GetString();
        if (phase == "M" || e["tid"].GetInt() != mainThread) continue;
        const double time = e["ts"].GetDouble();
        EXPECT_GE(time, lastTime) << "events in time order";
        lastTime = time;
        if (phase == "B") {
            open.back()->inside.push_back({e["name"].GetString(), {}});
            open.push_back(&open.back()->inside.back());
        } else if (phase == "E") {
            // The root must stay on the stack. With the events B, E, E the second E finds only the
            // root and fails here.
            ASSERT_GT(open.size(), 1u) << "an end without a begin";
            open.pop_back();
        } else if (phase == "C") {
            (*counters)[e["name"].GetString()].push_back(e["args"]["value"].GetDouble());
        }
    }
    EXPECT_EQ(open.size(), 1u) << "every scope ends";
    *frames = root[0].inside;
}

std::vector<std::string> names(const std::vector<Scope>& scopes) {
    std::vector<std::string> out;
    for (const Scope& s : scopes) out.push_back(s.name);
    return out;
}

TEST_F(Profiling, TraceNestsTheFrameScopesAndCountsWhatTheRendererCounted) {
    std::string output;
    ASSERT_EQ(run("--frames 6 --trace " + game.file("out/trace.json"), &output), 0) << output;
    EXPECT_NE(output.find("trace written to " + game.file("out/trace.json")), std::string::npos) << output;
    std::vector<Scope> frames;
    std::map<std::string, std::vector<double>> counters;
    readTrace(read(game.file("out/trace.json")), &frames, &counters);
    ASSERT_EQ(frames.size(), 6u);
    for (const Scope& frame : frames) {
        EXPECT_EQ(frame.name, "frame");
        EXPECT_EQ(names(frame.inside), (std::vector<std::string>{"input", "scheduler", "scene visit", "batches to GL",
                                                                 "buffer swap", "after drawing", "autorelease"}));
        // The comparison above does not stop the test when it fails, so the size is checked before
        // index 1, the scheduler's scope, is read.
        ASSERT_GE(frame.inside.size(), 2u);
        const std::vector<Scope>& tick = frame.inside[1].inside;
        ASSERT_EQ(tick.size(), 2u) << "the action manager and the script entry";
        EXPECT_EQ(tick[0].name, "actions");
        // A search from position 0 backwards can match only at the start, so this tests the prefix
        // and leaves the line number open.
        EXPECT_EQ(tick[1].name.rfind("script su:", 0), 0u) << tick[1].name << ": named by its source and line";
        EXPECT_EQ(names(tick[1].inside), (std::vector<std::string>{"game logic"}));
    }
    // The script reads the statistics of the frame before its own.
    std::istringstream lines(output);
    std::map<int, double> seen;
    for (std::string line; std::getline(lines, line);) {
        int frame = 0;
        double calls = 0;
        // Only lines that yield both numbers count, which passes over whatever else the runner
        // prints.
        if (std::sscanf(line.c_str(), "draw calls %d %lf", &frame, &calls) == 2) seen[frame] = calls;
    }
    ASSERT_EQ(counters["draw calls"].size(), 6u);
    ASSERT_EQ(seen.size(), 6u) << output;
    // Frame 1 printed the draw calls of frame 0, so it is compared with the counter at index 0,
    // and so on up to frame 5 with index 4. What frame 0 printed and the last counter have no
    // partner.
    for (int frame = 1; frame < 6; ++frame)
        EXPECT_EQ(counters["draw calls"][frame - 1], seen[frame]) << "frame " << frame - 1;
    // Without this, zeros on both sides would satisfy the loop above.
    EXPECT_GT(counters["draw calls"][0], 0);
    for (const char* name :
         {"commands", "batches", "culled", "lua memory (bytes)", "texture memory (bytes)", "playing sounds"})
        EXPECT_EQ(counters[name].size(), 6u) << name;
    // The operator [] adds an empty vector for a name the trace lacks, so a missing counter fails
    // the comparison instead of throwing.
    EXPECT_EQ(counters["frames seen"], (std::vector<double>{0, 1, 2, 3, 4, 5}));
}

TEST_F(Profiling, FrameRangeTracesOnlyThoseFrames) {
    std::string output;
    // Eight frames, 0 to 7, leave untraced ones on both sides of the range. Both ends belong to
    // it, hence three frames.
    ASSERT_EQ(run("--frames 8 --trace " + game.file("t.json") + " --trace-frames 3:5", &output), 0) << output;
    std::vector<Scope> frames;
    std::map<std::string, std::vector<double>> counters;
    readTrace(read(game.file("t.json")), &frames, &counters);
    EXPECT_EQ(frames.size(), 3u);
    // The count alone would fit any three frames; the script's own numbers tell which ones were
    // traced.
    EXPECT_EQ(counters["frames seen"], (std::vector<double>{3, 4, 5}));
}

TEST_F(Profiling, BadProfilingOptionsAreRefused) {
    // Options, then a piece of the expected message. In the last row nothing follows --trace,
    // because the extra options end the command line.
    const char* const cases[][2] = {
        {"--trace-frames 5:2 --trace t.json", "FIRST <= LAST"},
        {"--trace-frames x --trace t.json", "--trace-frames wants FIRST:LAST"},
        {"--trace-frames 2:", "--trace-frames needs --trace"},
        {"--trace", "--trace needs a value"},
    };
    for (const auto& c : cases) {
        std::string output;
        EXPECT_EQ(run(c[0], &output), 2) << c[0];
        EXPECT_NE(output.find(c[1]), std::string::npos) << c[0] << "\n" << output;
    }
}

TEST_F(Profiling, ScriptSamplerFoldsTheBusyFunctionsStacks) {
    std::string output;
    ASSERT_EQ(run("--frames 4 --lua-profile " + game.file("profile.folded"), &output), 0) << output;
    const std::string folded = read(game.file("profile.folded"));
    std::istringstream lines(folded);
    long busySamples = 0, stacks = 0;
    for (std::string line; std::getline(lines, line);) {
        ++stacks;
        // The count follows the last space, so a space inside a frame's name stays part of the
        // stack.
        const size_t space = line.rfind(' ');
        ASSERT_NE(space, std::string::npos) << line;
        const long count = std::atol(line.c_str() + space + 1);
        EXPECT_GT(count, 0) << line;
        const std::string stack = line.substr(0, space);
        // The last frame is the innermost one. A stack without ';' is a single frame and its own
        // leaf, hence the start at 0.
        const std::string leaf = stack.substr(stack.rfind(';') == std::string::npos ? 0 : stack.rfind(';') + 1);
        if (leaf == "su:3") busySamples += count;
    }
    EXPECT_GT(stacks, 0) << folded;
    // About thirty samples would be ideal; asking for three leaves room for missed ones.
    EXPECT_GE(busySamples, 3) << "30 ms in the busy line, sampled every millisecond:\n" << folded;
}

}  // namespace
