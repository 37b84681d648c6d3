// The update driven from Lua as the game's scripts drive it: UpdateLayer
// with the globals "onUpdateError", "onUpdateDownloading", "onUncompress"
// and "onUpdateSuccess", over a local update server.
#include <gtest/gtest.h>

#include "UpdateFixture.h"
#include "engine/base/MainThread.h"
#include "engine/script/ScriptHandlers.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace {

// Errors and successes go into calls in order of arrival, while progress is merely counted, so
// lastCall() gives the latest verdict and not a progress report. The digits after "success" are
// the number of arguments received, so "success0" means called with none. The flags fractional and
// backwards stay nil until a report breaks the rule, and nothing here sets them back.
const char* const kRecorders = R"(
calls = {}
downloads, unpacks, successes = 0, 0, 0
function onUpdateError(text) calls[#calls + 1] = "error:" .. tostring(text) end
function onUpdateSuccess(...) successes = successes + 1; calls[#calls + 1] = "success" .. select('#', ...) end
function onUpdateDownloading(now, total)
    downloads = downloads + 1
    if now ~= math.floor(now) or total ~= math.floor(total) then fractional = true end
    if lastNow and now < lastNow then backwards = true end
    lastNow, lastTotal = now, total
end
function onUncompress(done, total) unpacks = unpacks + 1; lastDone, lastEntries = done, total end
function lastCall() return calls[#calls] or "" end
)";

// Drives the layer through Lua chunks and reads answers back as text. State passes between chunks
// in Lua globals, chiefly layer and calls, since a local would end with its chunk.
class UpdateLayerLua : public UpdateFixture {
protected:
    // The shipped version and file are in place before the Lua engine starts, and the recorders
    // come last because they need its state.
    void SetUp() override {
        UpdateFixture::SetUp();
        shipVersion(1, 0, 0);
        game.write("assets/res/a.txt", "shipped");
        ASSERT_TRUE(world()->initLuaEngine());
        lua()->executeString(kRecorders);
    }
    // The chunk clears __ok first and sets it last, so an error raised on the way leaves 0 and the
    // assertion prints the code. That assertion ends this helper alone; the calling test goes on.
    void run(const std::string& code) {
        lua()->executeString(("__ok = 0\n" + code + "\n__ok = 1").c_str());
        ASSERT_EQ(readGlobal("__ok"), 1) << code;
    }
    // Evaluates the expression in Lua with all its side effects: text("layer:checkNewVersion()")
    // really performs the check. tostring makes every result comparable, so a missing global reads
    // "nil" and a boolean "true" or "false".
    std::string text(const std::string& expression) {
        lua()->executeString(("__text = tostring(" + expression + ")").c_str());
        lua_State* L = lua()->getState();
        lua_getglobal(L, "__text");
        // Copied before the pop, because Lua may free the string once it is off the stack.
        std::string value = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        return value;
    }
    // Evaluates the condition again and again while main thread tasks run, which is how the
    // reports get delivered. Only the text "true" ends the wait early, so the condition has to
    // yield a boolean: "size ~= nil" works, plain "size" would not.
    bool waitFor(const std::string& condition, double seconds = 20) {
        return varn_test::pumpMainThreadUntil([&] { return text(condition) == "true"; }, seconds);
    }
    // Replaces the global layer the other chunks use. Both values are pasted into single-quoted
    // Lua strings, so they must hold no quote or backslash.
    void createLayer(const std::string& list) { run("layer = UpdateLayer:create('" + base() + "', '" + list + "')"); }
};

// Each pass installs one package, and the next check starts from the version just installed, so
// three rounds of check and update are needed to reach 1.0.3.
TEST_F(UpdateLayerLua, ThreePackagesOneAtATimeUntilNoNewVersion) {
    publishZip("p101.zip", {{"version", versionXml(1, 0, 1)}, {"res/a.txt", "v101"}, {"scripts/patched.lua", "return 101"}});
    publishZip("p102.zip", {{"version", versionXml(1, 0, 2)}, {"res/a.txt", "v102"}, {"res/new/", ""}, {"res/new/b.txt", "b"}});
    // The last one turns the fbi flag on: its record is "fbi" and the
    // version then comes from the installed version file.
    publishZip("p103.zip", {{"version", versionXml(1, 0, 3, "", true)}, {"res/a.txt", "v103"}});
    // The android entry must be skipped although its 1.0.9 is the highest number here. That leaves
    // three packages for this platform, with 1.0.3 as the newest.
    publishList("list.xml", {{"v", "desktop", "test", "files/p101.zip", 1, 0, 1},
                             {"v", "android", "test", "files/p102.zip", 1, 0, 9},
                             {"v", "desktop", "test", "files/p102.zip", 1, 0, 2},
                             {"v", "desktop", "test", "files/p103.zip", 1, 0, 3}});
    createLayer("files/list.xml");
    const std::string patch = writable.path() + "Patch/";
    // The record expected after each step. The third is "fbi" and no longer names a version.
    const char* const records[] = {"desktop:test:1:0:1", "desktop:test:1:0:2", "fbi"};
    for (int step = 1; step <= 3; ++step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(text("layer:checkNewVersion()"), "true");
        // Packages still to install: 3, 2, then 1. In step 2, for instance, 4 - 2 = 2 remain and
        // the current version is 1.0.1, while the newest stays 1.0.3 throughout.
        EXPECT_EQ(text("layer:getPackageNum()"), std::to_string(4 - step));
        EXPECT_EQ(text("layer:getCurVersion()"), "1.0." + std::to_string(step - 1));
        EXPECT_EQ(text("layer:getNewVersion()"), "1.0.3");
        // A new download counts from the start again, so lastNow is cleared; otherwise its first
        // report could fall below the previous package's size and set backwards.
        run("lastNow = nil\nlayer:startUpdate()");
        // A success adds one to both successes and calls, so the two stay level. An error
        // lengthens calls alone, and the second half of the condition then ends the wait at once
        // instead of running out the time.
        ASSERT_TRUE(waitFor("successes == " + std::to_string(step) + " or #calls > successes"));
        EXPECT_EQ(text("lastCall()"), "success0");
        EXPECT_EQ(visible("res/a.txt"), "v10" + std::to_string(step));
        // The name has to resolve into the patch folder, ahead of the shipped copy under assets.
        EXPECT_EQ(engine::FileUtils::instance().fullPathForFilename("res/a.txt"), patch + "res/a.txt");
        EXPECT_EQ(record(), records[step - 1]);
        // Once installed, neither the note of a downloaded version nor the archive itself remains.
        EXPECT_EQ(engine::UserDefaults::instance().getStringForKey("downloaded-version-code"), "");
        EXPECT_EQ(varn_test::readFile(writable.path() + "ZipDir/patch.zip"), "");
        // Progress: whole numbers, rising, ending at the package's size;
        // the unpacking counts up to the archive's entry count.
        const std::string zip = varn_test::readFile(serve.file("p10" + std::to_string(step) + ".zip"));
        EXPECT_EQ(text("lastNow"), std::to_string(zip.size()));
        EXPECT_EQ(text("lastTotal"), std::to_string(zip.size()));
        // Neither flag is reset between steps, so this covers every progress report up to now.
        EXPECT_EQ(text("fractional or backwards"), "nil");
        EXPECT_EQ(text("lastDone == lastEntries"), "true");
        // The package stores the script under scripts/, yet require finds it by its bare name, in
        // the same run that installed it.
        if (step == 1) {
            EXPECT_EQ(text("require('patched')"), "101");
        }
    }
    // The last archive holds two entries, the version file and res/a.txt.
    EXPECT_EQ(text("lastEntries"), "2");
    EXPECT_EQ(visible("res/new/b.txt"), "b");
    // With nothing newer on the list the check returns false and also reports through
    // onUpdateError.
    EXPECT_EQ(text("layer:checkNewVersion()"), "false");
    EXPECT_EQ(text("lastCall()"), "error:no new version");
    EXPECT_EQ(text("layer:getCurVersion()"), "1.0.3");
}

// Every case starts from the same installed file and record and must leave both as they were,
// whether the download or the unpacking fails.
TEST_F(UpdateLayerLua, MisbehavingServerAndBrokenPackagesLeaveTheInstallationAlone) {
    writable.write("Patch/res/a.txt", "installed");
    engine::UserDefaults::instance().setStringForKey("current-version-code", "desktop:test:1:0:0");
    const std::string payload(100000, 'p');
    publishZip("p.zip", {{"res/a.txt", "new"}, {"res/big.bin", payload}});
    // The harmless entry comes first, so unpacking can get going before it meets the bad path.
    // That first file must not reach the installation either.
    publishZip("slip.zip", {{"res/a.txt", "new"}, {"../escaped.txt", "evil"}});
    // The same climb out of the folder, written with backslashes after a normal folder name.
    publishZip("slip2.zip", {{"res/a.txt", "new"}, {"res/..\\..\\escaped.txt", "evil"}});
    publishZip("abs.zip", {{"/tmp/escaped-by-update-test.txt", "evil"}});
    // Starts with the signature of a zip entry, so looking at the first bytes is not enough to
    // refuse it.
    serve.write("corrupt.zip", "PK\x03\x04 not really a zip at all");
    struct Case {
        const char* url;
        const char* expected;
        // Read time-out in seconds. The stalled case waits 3000 ms against 1 s and so fails, while
        // the others keep 300 so that it plays no part.
        unsigned downloadTimeout;
    };
    const Case cases[] = {
        {"files/missing.zip", "error:network error", 300},
        {"status/500/p.zip", "error:network error", 300},
        {"truncated/p.zip", "error:network error", 300},
        {"stall/3000/p.zip", "error:network error", 1},
        {"files/slip.zip", "error:uncompress error", 300},
        {"files/slip2.zip", "error:uncompress error", 300},
        {"files/abs.zip", "error:uncompress error", 300},
        {"files/corrupt.zip", "error:uncompress error", 300},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const std::string list = "list" + std::to_string(n++) + ".xml";
        publishList(list, {{"v", "desktop", "test", c.url, 1, 0, 1}});
        // Set before the layer is made, because a layer copies the class-wide value at its
        // creation.
        run("UpdateLayer:setDownloadTimeoutForRead(" + std::to_string(c.downloadTimeout) + ")");
        createLayer("files/" + list);
        // Cleared for each case, so that #calls > 0 below can only mean a report from this one.
        run("calls = {}");
        EXPECT_EQ(text("layer:checkNewVersion()"), "true");
        run("layer:startUpdate()");
        ASSERT_TRUE(waitFor("#calls > 0"));
        EXPECT_EQ(text("lastCall()"), c.expected);
        EXPECT_EQ(visible("res/a.txt"), "installed");
        EXPECT_EQ(record(), "desktop:test:1:0:0");
        EXPECT_EQ(engine::UserDefaults::instance().getStringForKey("downloaded-version-code"), "");
        // A failed package leaves no staging behind that a later start or update could come
        // across.
        EXPECT_FALSE(engine::FileUtils::isDirectoryExist(writable.path() + "ZipDir/staging"));
    }
    // The places an escaping entry could land, depending on the folder it is joined to:
    // "../escaped.txt" from ZipDir/staging gives ZipDir/escaped.txt, and from Patch or ZipDir it
    // gives the writable root.
    for (const std::string& outside : {writable.path() + "escaped.txt", writable.path() + "ZipDir/escaped.txt",
                                       writable.path() + "Patch/escaped.txt", std::string("/tmp/escaped-by-update-test.txt")})
        EXPECT_EQ(varn_test::readFile(outside), "") << outside;

    // A download folder that cannot hold the package: "createfile error".
    publishList("list-ok.xml", {{"v", "desktop", "test", "files/p.zip", 1, 0, 1}});
    createLayer("files/list-ok.xml");
    engine::FileUtils::removeDirectory(writable.path() + "ZipDir");
    writable.write("ZipDir", "a file in the way");
    run("calls = {}");
    // The check still succeeds, since it needs no download file; the error comes once startUpdate
    // tries to create one.
    EXPECT_EQ(text("layer:checkNewVersion()"), "true");
    run("layer:startUpdate()");
    ASSERT_TRUE(waitFor("#calls > 0"));
    EXPECT_EQ(text("lastCall()"), "error:createfile error");
}

TEST_F(UpdateLayerLua, AsyncCallsDeliverToTheLatestHandlerOnly) {
    // Not a real archive: this test asks for its size and never unpacks it.
    serve.write("p.zip", std::string(4321, 'z'));
    publishList("list.xml", {{"v", "desktop", "test", "files/p.zip", 1, 0, 1}});
    createLayer("files/list.xml");
    lua_State* L = lua()->getState();
    // Each registered Lua function adds to this count. Coming back to it later shows that the
    // replaced handler was released as well as the one that ran.
    const int handlersBefore = engine::script::handlerCount(L);
    run("layer:checkNewVersionAsync(function(r) first = r end)\n"
        "layer:checkNewVersionAsync(function(r) second = r end)");
    // No main thread tasks have run since the calls, so even a finished check could not have
    // delivered yet.
    EXPECT_EQ(text("second"), "nil") << "results come on a later tick";
    ASSERT_TRUE(waitFor("second ~= nil"));
    EXPECT_EQ(text("second"), "true");
    // The other check's result finds no handler and is dropped.
    varn_test::pumpMainThreadUntil([] { return false; }, 0.5);
    // The half second of ticks above gave the first check time to deliver, so nil here means
    // dropped and not merely late.
    EXPECT_EQ(text("first"), "nil");
    EXPECT_EQ(engine::script::handlerCount(L), handlersBefore);

    run("layer:getPackageSizeAsync(function(s) size = s end)");
    ASSERT_TRUE(waitFor("size ~= nil"));
    // The length of the string served as p.zip; the blocking call below must give the same answer.
    EXPECT_EQ(text("size"), "4321");
    EXPECT_EQ(text("layer:getPackageSize()"), "4321");
    EXPECT_EQ(engine::script::handlerCount(L), handlersBefore);
}

TEST_F(UpdateLayerLua, TimeOutsAreClassWideAndCopiedAtCreation) {
    // The defaults in seconds, before anything in this test changes them.
    EXPECT_EQ(text("UpdateLayer:create('', ''):getConnectionTimeout()"), "3");
    EXPECT_EQ(text("UpdateLayer:create('', ''):getTimeoutForRead()"), "10");
    EXPECT_EQ(text("UpdateLayer:create('', ''):getDownloadTimeoutForRead()"), "300");

    // The entry gives no middle version number and still counts as newer than the shipped 1.0.0,
    // as the successful check below shows.
    serve.write("list.xml", "<all><v platform=\"desktop\" pub=\"test\" url=\"files/p.zip\" major=\"1\" tiny=\"1\"/></all>");
    run("UpdateLayer:setTimeoutForRead(1)");
    createLayer("stall/2500/list.xml");
    run("UpdateLayer:setTimeoutForRead(30)");
    // The getter answers with the class-wide value, 30, even though this layer goes on working
    // with the 1 s it copied. The 2.5 s stall therefore still times out.
    EXPECT_EQ(text("layer:getTimeoutForRead()"), "30");
    EXPECT_EQ(text("layer:checkNewVersion()"), "false");
    EXPECT_EQ(text("lastCall()"), "error:network error") << "the layer kept the 1 s it was made with";

    // This layer is made under the 30 s setting, so a 1.5 s stall passes; the earlier 1 s would
    // have failed it.
    createLayer("stall/1500/list.xml");
    EXPECT_EQ(text("layer:checkNewVersion()"), "true");

    // Each manager keeps the values of its layer's creation.
    UpdateLayer::setConnectionTimeout(4);
    // Made between the two settings, so it takes 4 and not 9. The read time-out of 30 set from Lua
    // above holds here too, since scripts and native code share the same class-wide values.
    engine::RefPtr<UpdateLayer> native(UpdateLayer::create("", ""));
    UpdateLayer::setConnectionTimeout(9);
    UpdateLayer::setDownloadTimeoutForRead(60);
    EXPECT_EQ(native->getAssetsManager("", "")->getConnectionTimeout(), 4u);
    EXPECT_EQ(native->getAssetsManager("", "")->getTimeoutForRead(), 30u);
    // Still 300, because the change to 60 came after the layer was made.
    EXPECT_EQ(native->getAssetsManager("", "")->getDownloadTimeoutForRead(), 300u);
    EXPECT_EQ(UpdateLayer::getConnectionTimeout(), 9u);
    // The layer is a layer to the scripts.
    run("layer:setTouchEnabled(false)");
}

// Covers reset with nothing installed, reset over an installation, and deleteVersion by itself.
TEST_F(UpdateLayerLua, ResetEmptiesTheFoldersAndTheRecords) {
    // On a fresh installation: two empty folders, empty records.
    run("UpdateLayer:create('', ''):reset()");
    for (const char* folder : {"ZipDir", "Patch"}) {
        EXPECT_TRUE(engine::FileUtils::isDirectoryExist(writable.path() + folder));
        EXPECT_EQ(opendirEntries(writable.path() + folder), 0) << folder;
    }
    EXPECT_EQ(record(), "");

    // After an installation the shipped files count again.
    writable.write("Patch/res/a.txt", "patched");
    writable.write("Patch/version", versionXml(1, 0, 5));
    writable.write("ZipDir/patch.zip", "zip");
    engine::UserDefaults::instance().setStringForKey("current-version-code", "desktop:test:1:0:5");
    // A package downloaded but not installed. Its 1.0.6 must not count as the current version,
    // which the check below expects to be 1.0.5.
    engine::UserDefaults::instance().setStringForKey("downloaded-version-code", "desktop:test:1:0:6");
    EXPECT_EQ(visible("res/a.txt"), "patched");
    EXPECT_EQ(text("UpdateLayer:create('', ''):getCurVersion()"), "1.0.5");
    run("layer = UpdateLayer:create('', '')\nlayer:reset()");
    // The same name gave the patched text just before, so no earlier lookup may outlive the reset.
    EXPECT_EQ(engine::FileUtils::instance().getStringFromFile("res/a.txt"), "shipped");
    EXPECT_EQ(record(), "");
    EXPECT_EQ(engine::UserDefaults::instance().getStringForKey("downloaded-version-code"), "");
    // With the record and Patch/version both gone, the version falls back to the shipped one.
    EXPECT_EQ(text("layer:getCurVersion()"), "1.0.0");
    EXPECT_EQ(opendirEntries(writable.path() + "ZipDir"), 0);

    // deleteVersion alone keeps the files.
    engine::UserDefaults::instance().setStringForKey("current-version-code", "desktop:test:1:0:5");
    // The reset emptied Patch, so a patched file is put back to give deleteVersion something to
    // leave alone.
    writable.write("Patch/res/a.txt", "patched");
    run("layer:deleteVersion()");
    EXPECT_EQ(record(), "");
    EXPECT_EQ(visible("res/a.txt"), "patched");
}

// Calls onError directly, without a server. The report reaches the global Lua function although no
// script holds this layer.
TEST_F(UpdateLayerLua, ErrorCodesOutsideTheFourAreSilent) {
    engine::RefPtr<UpdateLayer> layer(UpdateLayer::create("", ""));
    ASSERT_TRUE(layer);
    // Codes 0 to 3 each have a text. The silent ones lie just below, just above and well past that
    // range: -1, 4 and 7.
    const std::pair<int, const char*> cases[] = {
        {0, "error:createfile error"}, {1, "error:network error"}, {2, "error:no new version"},
        {3, "error:uncompress error"}, {7, ""},                    {-1, ""},
        {4, ""},
    };
    for (const auto& c : cases) {
        // Emptied for each code, so lastCall() returns "" when nothing was reported instead of the
        // previous code's text.
        run("calls = {}");
        layer->onError(c.first);
        EXPECT_EQ(text("lastCall()"), c.second) << c.first;
    }
}

}  // namespace

namespace {

TEST_F(UpdateLayerLua, ALayerGoneDuringAnAsyncCheckWaitsForItsWorker) {
    serve.write("list.xml", "<all><v platform=\"desktop\" pub=\"test\" url=\"files/p.zip\" major=\"1\" tiny=\"1\"/></all>");
    lua_State* L = lua()->getState();
    const int handlersBefore = engine::script::handlerCount(L);
    // Both asynchronous calls below share this function, so a result from either would set
    // checked.
    lua()->executeString("function onChecked(r) checked = r end");
    {
        // The pool holds the one reference to the new layer, so the layer goes when the block
        // ends. The list is held back for 800 ms, which keeps the worker busy at that moment.
        engine::AutoreleasePool pool;
        UpdateLayer* layer = UpdateLayer::create(base(), "stall/800/list.xml");
        ASSERT_TRUE(layer);
        lua_getglobal(L, "onChecked");
        // registerHandler leaves the function on the stack, so the next call can read it at -1
        // again and a single pop clears it.
        layer->checkNewVersionAsync(engine::script::registerHandler(L, -1));
        layer->getPackageSizeAsync(engine::script::registerHandler(L, -1));
        lua_pop(L, 1);
    }  // the layer goes while its check waits on the server
    varn_test::pumpMainThreadUntil([] { return false; }, 0.3);
    EXPECT_EQ(text("checked"), "nil");
    // Neither handler ran, yet both must be released along with the layer.
    EXPECT_EQ(engine::script::handlerCount(L), handlersBefore);
}

}  // namespace

// What a script or the file system can do to an installation on its way.
namespace {

// Holds the worker at the first unpacked entry until the main thread lets
// it go.
struct UnpackGate {
    // Guards entries and open, which the worker and the main thread both use.
    std::mutex mutex;
    std::condition_variable changed;
    // Counts the entries the worker has begun; the main thread reads it to learn that unpacking is
    // under way.
    int entries = 0;
    bool open = false;
};
// The step observer is a plain function and can carry no state, so it finds the test's local gate
// here. Set before the observer is installed and cleared after it is removed.
UnpackGate* gGate = nullptr;

// Runs on the unpacking worker and ignores every step but "unpack entry".
void holdAtFirstEntry(const char* step) {
    if (std::strcmp(step, "unpack entry") != 0) return;
    std::unique_lock<std::mutex> lock(gGate->mutex);
    // Only the first entry waits; later ones just add to the count. Waiting gives up the mutex, so
    // the main thread can read entries and set open. The condition guards against a stray wake-up,
    // and the 20 s limit ends the wait even if nobody opens the gate.
    if (++gGate->entries == 1) gGate->changed.wait_for(lock, std::chrono::seconds(20), [] { return gGate->open; });
}

// Creates a second layer at the moment the first one's staging is partly filled, then checks that
// the installation ends complete.
TEST_F(UpdateLayerLua, AnotherLayerMadeWhileAPackageUnpacksLeavesItsStagingAlone) {
    publishZip("p.zip", {{"res/a.txt", "v101"}, {"res/b.txt", "b101"}, {"res/c.txt", "c101"},
                         {"version", versionXml(1, 0, 1)}});
    publishList("list.xml", {{"v", "desktop", "test", "files/p.zip", 1, 0, 1}});
    createLayer("files/list.xml");
    UnpackGate gate;
    gGate = &gate;
    engine::AssetsManager::setStepObserver(holdAtFirstEntry);
    EXPECT_EQ(text("layer:checkNewVersion()"), "true");
    run("layer:startUpdate()");
    ASSERT_TRUE(varn_test::pumpMainThreadUntil([&] {
        std::lock_guard<std::mutex> lock(gate.mutex);
        return gate.entries >= 1;
    }, 20));
    // The scripts' way of reading the installed version.
    EXPECT_EQ(text("UpdateLayer:create('', ''):getCurVersion()"), "1.0.0");
    {
        // Changed under the mutex so that the worker cannot miss it between testing open and going
        // to sleep; the block ends first so that it wakes to a free mutex.
        std::lock_guard<std::mutex> lock(gate.mutex);
        gate.open = true;
    }
    gate.changed.notify_all();
    // The result is kept and asserted later, so the observer and the gate pointer are put back
    // even when the wait fails.
    const bool finished = waitFor("#calls > 0");
    engine::AssetsManager::setStepObserver(nullptr);
    gGate = nullptr;
    ASSERT_TRUE(finished);
    EXPECT_EQ(text("lastCall()"), "success0");
    EXPECT_EQ(visible("res/a.txt"), "v101");
    EXPECT_EQ(visible("res/b.txt"), "b101");
    EXPECT_EQ(visible("res/c.txt"), "c101");
    EXPECT_EQ(record(), "desktop:test:1:0:1");
}

// Installation is all or nothing: one file that cannot go in must leave the others at their old
// state too.
TEST_F(UpdateLayerLua, AFileInTheWayFailsTheInstallationAndKeepsTheOldVersion) {
    writable.write("Patch/keep.txt", "old");
    writable.write("Patch/res", "a plain file where a folder must go");
    engine::UserDefaults::instance().setStringForKey("current-version-code", "desktop:test:1:0:0");
    // The blocked entry sits between two that could be installed, so the test notices both a
    // replaced keep.txt that was not put back and a zzz.txt that got in.
    publishZip("p.zip", {{"keep.txt", "new"}, {"res/a.txt", "v101"}, {"zzz.txt", "new"}});
    publishList("list.xml", {{"v", "desktop", "test", "files/p.zip", 1, 0, 1}});
    createLayer("files/list.xml");
    EXPECT_EQ(text("layer:checkNewVersion()"), "true");
    run("layer:startUpdate()");
    ASSERT_TRUE(waitFor("#calls > 0"));
    EXPECT_EQ(text("lastCall()"), "error:uncompress error");
    EXPECT_EQ(record(), "desktop:test:1:0:0");
    EXPECT_EQ(visible("keep.txt"), "old");
    EXPECT_EQ(varn_test::readFile(writable.path() + "Patch/zzz.txt"), "");
    EXPECT_EQ(varn_test::readFile(writable.path() + "Patch/res"), "a plain file where a folder must go");
    // A journal left here would make the next start try to finish this failed installation.
    EXPECT_EQ(varn_test::readFile(writable.path() + "ZipDir/install.journal"), "");

    // Once the way is clear the same package installs.
    engine::FileUtils::removeFile(writable.path() + "Patch/res");
    run("calls = {}");
    EXPECT_EQ(text("layer:checkNewVersion()"), "true");
    run("layer:startUpdate()");
    ASSERT_TRUE(waitFor("#calls > 0"));
    EXPECT_EQ(text("lastCall()"), "success0");
    EXPECT_EQ(visible("res/a.txt"), "v101");
    EXPECT_EQ(visible("keep.txt"), "new");
}

// Scripts that let go of the layer while it reports: the layer (and its
// manager) may go, nothing may touch them afterwards.
TEST_F(UpdateLayerLua, AReportMayReleaseTheLayer) {
    publishZip("p.zip", {{"res/a.txt", "v101"}});
    publishList("list.xml", {{"v", "desktop", "test", "files/p.zip", 1, 0, 1}});
    // Replaces the recorders for this test. Errors are stored without the "error:" prefix, which
    // is why "network error" is expected further down.
    run("function onUpdateSuccess() successes = successes + 1; layer:release(); layer = nil end\n"
        "function onUpdateError(t) calls[#calls + 1] = t; layer:release(); layer = nil end");
    {
        engine::AutoreleasePool pool;
        createLayer("files/list.xml");
        // Must happen before the pool ends, or the layer would go with it.
        run("layer:retain()");
    }  // the scripts' reference is the only one left
    EXPECT_EQ(text("layer:checkNewVersion()"), "true");
    run("layer:startUpdate()");
    // A second Lua reference, because the report sets layer to nil. It is taken before any main
    // thread task runs, so the report has not come yet; tolua.isnull then tells whether the native
    // object is gone.
    run("held = layer");
    ASSERT_TRUE(waitFor("successes == 1"));
    EXPECT_EQ(text("tolua.isnull(held)"), "true") << "the layer went inside the report";
    EXPECT_EQ(visible("res/a.txt"), "v101");

    // A blocking check whose error report lets go of the layer.
    {
        engine::AutoreleasePool pool;
        createLayer("files/missing.xml");
        run("layer:retain()");
    }
    // The report arrives inside this blocking call, so held has to be set first. The call must
    // still return false although its layer was released on the way.
    run("held = layer\nresult = layer:checkNewVersion()");
    EXPECT_EQ(text("calls[#calls]"), "network error");
    EXPECT_EQ(text("result"), "false");
    EXPECT_EQ(text("tolua.isnull(held)"), "true");
}

// The main thread never waits for a check running on a worker: the getters
// answer at once and an update asked for meanwhile starts after the check.
TEST_F(UpdateLayerLua, GettersAndUpdateDoNotWaitForARunningCheck) {
    publishZip("p.zip", {{"res/a.txt", "v101"}});
    // The first address logs its requests, which shows when the worker has begun; the second
    // answers after 1.5 s and keeps it busy during the calls below.
    publishList("list.xml", {{"v", "desktop", "test", "logged/p.zip", 1, 0, 1},
                             {"v", "desktop", "test", "slow/1500/p2.zip", 1, 0, 2}});
    createLayer("files/list.xml");
    EXPECT_EQ(text("layer:checkNewVersion()"), "true");
    // The size query asks the server for each package on a worker, holding
    // the manager's job lock as a check does; the second answer is slow.
    run("size = nil\nlayer:getPackageSizeAsync(function(s) size = s end)");
    // Waits for the first size request to reach the server, so the worker is known to be inside
    // the query.
    ASSERT_TRUE(varn_test::pumpMainThreadUntil(
        [&] { return varn_test::readFile(serve.file("requests.log")).find("HEAD") != std::string::npos; }, 20));
    run("v, n, nv = layer:getCurVersion(), layer:getPackageNum(), layer:getNewVersion()\nlayer:startUpdate()");
    // Runs whatever is already queued. Had one of the calls above waited for the worker, the size
    // result would be in the queue by now and would set size here.
    engine::drainMainThreadTasks();
    EXPECT_EQ(text("size"), "nil") << "a call above waited for the worker";
    EXPECT_EQ(text("v .. ' ' .. n .. ' ' .. nv"), "1.0.0 2 1.0.2");
    ASSERT_TRUE(waitFor("successes == 1 or #calls > successes"));
    // The update started only after the query was done, so its result has been delivered by the
    // time the update reports.
    EXPECT_NE(text("size"), "nil");
    EXPECT_EQ(text("lastCall()"), "success0");
    EXPECT_EQ(visible("res/a.txt"), "v101");
}

// What the journal records is what is stored in the end, the "fbi" record
// too: a process killed right after the journal was written finishes with
// the same record at its next start.
std::string gJournalAtCommit;
// Both strings are prepared before the observer is installed, and the captured text is read after
// the update has reported.
std::string gJournalPath;
void readJournalAtCommit(const char* step) {
    // The journal is copied at this very step because it does not keep its content once the
    // installation is over.
    if (std::strcmp(step, "journal written") == 0) gJournalAtCommit = varn_test::readFile(gJournalPath);
}

TEST_F(UpdateLayerLua, TheJournalCarriesTheFinalRecord) {
    publishZip("p.zip", {{"version", versionXml(1, 0, 1, "", true)}, {"res/a.txt", "v101"}});
    publishList("list.xml", {{"v", "desktop", "test", "files/p.zip", 1, 0, 1}});
    createLayer("files/list.xml");
    gJournalPath = writable.path() + "ZipDir/install.journal";
    gJournalAtCommit.clear();
    engine::AssetsManager::setStepObserver(readJournalAtCommit);
    EXPECT_EQ(text("layer:checkNewVersion()"), "true");
    run("layer:startUpdate()");
    const bool finished = waitFor("#calls > 0");
    engine::AssetsManager::setStepObserver(nullptr);
    ASSERT_TRUE(finished);
    EXPECT_EQ(text("lastCall()"), "success0");
    EXPECT_EQ(record(), "fbi");
    // The journal's first line is the word record, a tab and the record to store; the file names
    // follow, one on each line. If nothing was captured, find returns npos and substr gives "", so
    // the comparison fails plainly.
    EXPECT_EQ(gJournalAtCommit.substr(0, gJournalAtCommit.find('\n')), "record\tfbi");
}

// deleteVersion and reset on the main thread while a check runs on a worker
// (the point of running this suite under ThreadSanitizer too).
TEST_F(UpdateLayerLua, RecordsChangeWhileACheckRuns) {
    serve.write("list.xml", "<all><v platform=\"desktop\" pub=\"test\" url=\"files/p.zip\" major=\"1\" tiny=\"1\"/></all>");
    engine::UserDefaults::instance().setStringForKey("current-version-code", "desktop:test:1:0:0");
    // The server holds the list back for 300 ms, which gives the loop below time to run against a
    // check in progress.
    createLayer("stall/300/list.xml");
    run("checked = nil\nlayer:checkNewVersionAsync(function(r) checked = r end)");
    for (int i = 0; i < 20; ++i) run("layer:deleteVersion()\nlayer:getCurVersion()");
    ASSERT_TRUE(waitFor("checked ~= nil"));
    // Clearing the record does not upset the check: 1.0.1 is newer than the recorded 1.0.0 and
    // than the shipped 1.0.0 alike.
    EXPECT_EQ(text("checked"), "true");
    // The check must not write back the record it may have read before it was deleted.
    EXPECT_EQ(record(), "");
}

}  // namespace
