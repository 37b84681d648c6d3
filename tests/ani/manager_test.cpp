/*
 * Checks how the animation data store loads, shares and frees its entries. Init picks a reader,
 * GetAniData loads a folder or hands out another reference to it, ReleaseAniData gives one back,
 * and Free drops the whole store. The tests tell a fresh load from a shared one by comparing
 * pointers, Count and reference counts, and in one case by counting file reads through the file
 * service's read hook. That hook lives in a singleton and outlasts a test, so whoever sets it has
 * to clear it again. A manager without a reader loads nothing, so Init has to come before
 * GetAniData.
 */
#include <gtest/gtest.h>

#include <string>

#include "AniTestSupport.h"
#include "ani/xaniManager.h"
#include "engine/platform/FileUtils.h"
#include "support/TestSupport.h"

using namespace ani_test;

namespace {

// Counts the whole-file reads of animation files while it lives.
class ReadCounter {
public:
    ReadCounter() {
        // The lambda captures this, so the counter must stay at its address and alive for as long
        // as the hook is installed.
        engine::FileUtils::instance().setFileReadHook([this](const std::string& name, const char*, size_t* size) {
            if (name.find("actor.") != std::string::npos) ++reads;
            *size = 0;
            // A null result with size 0 lets the normal read go ahead: the loads below still
            // succeed while this hook is counting them.
            return static_cast<unsigned char*>(nullptr);
        });
    }
    // Clearing the hook here keeps the file service from calling into a destroyed counter in a
    // later test.
    ~ReadCounter() { engine::FileUtils::instance().setFileReadHook(nullptr); }
    int reads = 0;
};

// A scratch copy of a fixture folder.
std::string copyFixture(const varn_test::ScratchDir& dir, const char* name, const char* file = "actor.xani") {
    // The name is appended without a separator, so path() has to end in one for this folder to be
    // the one that dir.write fills.
    std::string folder = dir.path() + name;
    engine::FileUtils::createDirectory(folder);
    dir.write(std::string(name) + "/" + file, varn_test::readFile(dataDir(name) + "/" + file));
    return folder;
}

}  // namespace

TEST(DataManager, InitAcceptsOnlyTheTwoReaders) {
    an::xaniManager manager;
    EXPECT_TRUE(manager.Init(an::PARSER_XANI));
    EXPECT_TRUE(manager.Init(an::PARSER_JSON));
    // A refused Init also drops the reader chosen by the successful call before it, which is why
    // GetAniData returns null below for a folder the other tests load.
    EXPECT_FALSE(manager.Init(2));
    EXPECT_FALSE(manager.Init(-1));
    EXPECT_EQ(manager.GetAniData(dataDir("hero").c_str()), nullptr);  // no reader now
    EXPECT_EQ(an::AniParser::Create(7), nullptr);
}

TEST(DataManager, SharesOneLoadAndReleasesOnTheLastReference) {
    varn_test::ScratchDir dir;
    std::string folder = copyFixture(dir, "hero");
    ReadCounter counter;
    an::xaniManager manager;
    ASSERT_TRUE(manager.Init(an::PARSER_XANI));

    an::AniData* first = manager.GetAniData(folder.c_str());
    ASSERT_TRUE(first);
    std::string sameText = folder;  // another buffer: keys compare by content
    an::AniData* second = manager.GetAniData(sameText.c_str());
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->GetRefCount(), 2);
    // Two gets cost one read: the second call finds the entry and only raises its count from 1 to
    // 2.
    EXPECT_EQ(counter.reads, 1);
    EXPECT_EQ(manager.Count(), 1);

    manager.ReleaseAniData(folder.c_str());
    EXPECT_EQ(manager.Count(), 1);
    EXPECT_EQ(first->GetRefCount(), 1);
    // The last reference is returned through the other buffer, so release finds entries by content
    // as well. From here on first and second point to freed data and must not be used.
    manager.ReleaseAniData(sameText.c_str());
    EXPECT_EQ(manager.Count(), 0);
    manager.ReleaseAniData(folder.c_str());  // after zero: harmless
    EXPECT_EQ(manager.Count(), 0);

    an::AniData* third = manager.GetAniData(folder.c_str());
    ASSERT_TRUE(third);
    // The entry was gone, so the folder is read a second time and counting starts afresh at 1.
    EXPECT_EQ(counter.reads, 2);
    EXPECT_EQ(third->GetRefCount(), 1);
    EXPECT_STREQ(third->Name(), "hero");
}

TEST(DataManager, SpellingsOfOneFolderAreSeparateEntries) {
    an::xaniManager manager;
    ASSERT_TRUE(manager.Init(an::PARSER_XANI));
    std::string folder = dataDir("hero");
    an::AniData* plain = manager.GetAniData(folder.c_str());
    // Keys are the raw path text and are not normalised, so "hero" and "hero/" load the same file
    // into two objects. A caller has to release with the spelling it used to get the data.
    an::AniData* slashed = manager.GetAniData((folder + "/").c_str());
    ASSERT_TRUE(plain);
    ASSERT_TRUE(slashed);
    EXPECT_NE(plain, slashed);
    EXPECT_EQ(manager.Count(), 2);
}

TEST(DataManager, AFailedLoadLeavesNoEntryAndIsTriedAgain) {
    varn_test::ScratchDir dir;
    an::xaniManager manager;
    ASSERT_TRUE(manager.Init(an::PARSER_XANI));
    std::string folder = dir.path() + "later";
    EXPECT_EQ(manager.GetAniData(folder.c_str()), nullptr);
    EXPECT_EQ(manager.Count(), 0);
    // A file with a header but no node loads nothing either.
    engine::FileUtils::createDirectory(folder);
    dir.write("later/actor.xani", std::string(64, '\0'));
    EXPECT_EQ(manager.GetAniData(folder.c_str()), nullptr);
    EXPECT_EQ(manager.Count(), 0);
    copyFixture(dir, "twins");
    dir.write("later/actor.xani", varn_test::readFile(dataDir("twins") + "/actor.xani"));
    // The path is the one that failed twice above. A remembered failure would still give null
    // here, so this shows that a failed load leaves nothing behind under its key.
    an::AniData* data = manager.GetAniData(folder.c_str());
    ASSERT_TRUE(data);
    EXPECT_EQ(manager.Count(), 1);
    // Duplicate action names: the first one answers.
    ASSERT_TRUE(data->GetAction("run"));
    EXPECT_EQ(data->GetAction("run")->length, 3);
    EXPECT_EQ(data->GetAction(nullptr), nullptr);
    EXPECT_EQ(data->GetSubAction(nullptr), nullptr);
    EXPECT_FALSE(data->GetActions()[0] == nullptr);
    EXPECT_TRUE(data->GetActions()[1] == "run");
}

TEST(DataManager, NullPathsAreIgnored) {
    an::xaniManager manager;
    ASSERT_TRUE(manager.Init(an::PARSER_XANI));
    EXPECT_EQ(manager.GetAniData(nullptr), nullptr);
    manager.ReleaseAniData(nullptr);
    // Releasing a path that has no entry changes nothing, just like releasing null.
    manager.ReleaseAniData("never loaded");
    EXPECT_EQ(manager.LoadData(nullptr), nullptr);
    EXPECT_EQ(manager.Count(), 0);
}

TEST(DataManager, FreeDestroysEverythingWhateverTheCounts) {
    an::xaniManager manager;
    ASSERT_TRUE(manager.Init(an::PARSER_XANI));
    ASSERT_TRUE(manager.GetAniData(dataDir("hero").c_str()));
    ASSERT_TRUE(manager.GetAniData(dataDir("hero").c_str()));
    ASSERT_TRUE(manager.GetAniData(dataDir("twins").c_str()));
    // Three references but two entries: Count counts folders, not users.
    EXPECT_EQ(manager.Count(), 2);
    manager.Free();
    EXPECT_EQ(manager.Count(), 0);
    EXPECT_EQ(manager.GetAniData(dataDir("hero").c_str()), nullptr);  // no reader after Free
    // After Free the manager can be used again once Init has chosen a reader, and it need not be
    // the same one as before.
    ASSERT_TRUE(manager.Init(an::PARSER_JSON));
    an::AniData* json = manager.GetAniData(dataDir("hero").c_str());
    ASSERT_TRUE(json);
    EXPECT_EQ(json->NodeCount(), 7);
    // Entries left at destruction are freed too (LeakSanitizer watches).
}

TEST(DataManager, APathThePoolRefusesIsNotKept) {
    varn_test::LogCapture quiet;
    // The file service serves the fixture for any name, however long.
    std::string file = varn_test::readFile(dataDir("hero") + "/actor.xani");
    // The lambda refers to the local file contents, so the hook has to be cleared before this
    // function returns.
    engine::FileUtils::instance().setFileReadHook([&](const std::string&, const char*, size_t* size) {
        // A fresh array is handed over on each call and the test does not delete it; ownership
        // passes to the code that asked for the file.
        auto* copy = new unsigned char[file.size()];
        std::memcpy(copy, file.data(), file.size());
        *size = file.size();
        return copy;
    });
    std::string longPath(70000, 'p');
    an::xaniManager manager;
    ASSERT_TRUE(manager.Init(an::PARSER_XANI));
    // The hook supplies valid file contents, so the null comes from the 70000-character key and
    // not from reading. The log check below ties it to AddString.
    EXPECT_EQ(manager.GetAniData(longPath.c_str()), nullptr);
    EXPECT_EQ(manager.Count(), 0);
    EXPECT_TRUE(quiet.contains("function:AddString line:89"));
    engine::FileUtils::instance().setFileReadHook(nullptr);
}

TEST(DataManager, LoadDataGivesAnUnsharedObject) {
    an::xaniManager manager;
    ASSERT_TRUE(manager.Init(an::PARSER_XANI));
    // LoadData goes past the store: the count stays 0, no entry appears, and the caller owns the
    // object and has to delete it, here through the unique_ptr.
    std::unique_ptr<an::AniData> data(manager.LoadData(dataDir("hero").c_str()));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->GetRefCount(), 0);
    EXPECT_EQ(manager.Count(), 0);
}
