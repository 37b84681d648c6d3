// Search paths, the look-up cache, whole-file reads, the read hook, property
// lists and the user-defaults store.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>

#include "engine/platform/FileUtils.h"
#include "engine/platform/Plist.h"
#include "engine/platform/UserDefaults.h"
#include "support/TestSupport.h"

using namespace engine;

// Drives the process-wide FileUtils object, and the property-list and user-defaults code beside
// it, against files in a scratch folder. Each test starts with that folder as resource root, no
// search paths and no read hook. The FileUtils object outlives the fixture, so TearDown puts
// search paths, hook and writable path back to keep one test's settings from reaching the next.
class Files : public ::testing::Test {
protected:
    void SetUp() override {
        fu.setResourceRoot(dir.path());
        fu.setSearchPaths({});
        fu.setFileReadHook(nullptr);
    }
    void TearDown() override {
        fu.setSearchPaths({});
        fu.setFileReadHook(nullptr);
        fu.setWritablePath("");
    }
    varn_test::ScratchDir dir;
    FileUtils& fu = FileUtils::instance();
};

TEST_F(Files, SearchPathsResolveInOrderAndFallBackToTheRoot) {
    dir.write("a/x.txt", "a");
    dir.write("b/x.txt", "b");
    dir.write("b/y.txt", "by");
    dir.write("z.txt", "root");
    fu.setSearchPaths({"a", dir.path() + "b"});  // relative and absolute
    EXPECT_EQ(fu.fullPathForFilename("x.txt"), dir.path() + "a/x.txt");
    EXPECT_EQ(fu.fullPathForFilename("y.txt"), dir.path() + "b/y.txt");
    EXPECT_EQ(fu.fullPathForFilename("z.txt"), dir.path() + "z.txt");
    // A name found nowhere comes back unchanged, so a returned path is no proof that the file
    // exists; isFileExist answers that.
    EXPECT_EQ(fu.fullPathForFilename("none.txt"), "none.txt");
    EXPECT_EQ(fu.getStringFromFile("y.txt"), "by");
    EXPECT_FALSE(fu.isFileExist("none.txt"));
}

TEST_F(Files, CacheHoldsUntilPurged) {
    dir.write("b/x.txt", "b");
    fu.setSearchPaths({"a", "b"});
    EXPECT_EQ(fu.fullPathForFilename("x.txt"), dir.path() + "b/x.txt");
    dir.write("a/x.txt", "a");  // a patch arrives in an earlier folder
    // The new a/x.txt would win by search order, but the earlier answer is cached and stays
    // b/x.txt until the purge.
    EXPECT_EQ(fu.fullPathForFilename("x.txt"), dir.path() + "b/x.txt");
    fu.purgeCachedEntries();
    EXPECT_EQ(fu.fullPathForFilename("x.txt"), dir.path() + "a/x.txt");
}

TEST_F(Files, WholeFileReadOwnsAZeroTerminatedBufferAndAsksTheHookFirst) {
    // The explicit length keeps the zero byte in the middle; built from the literal alone, the
    // string would end after "ab".
    dir.write("f.bin", std::string("ab\0cd", 5));
    size_t size = 99;
    std::unique_ptr<unsigned char[]> data(fu.getFileData("f.bin", "rb", &size));
    ASSERT_TRUE(data);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(data[5], 0);
    // size is still 5 from the read before, so the 0 below shows that a failed read resets it.
    data.reset(fu.getFileData("missing", "rb", &size));
    EXPECT_FALSE(data);
    EXPECT_EQ(size, 0u);

    fu.setFileReadHook([](const std::string& name, const char*, size_t* n) -> unsigned char* {
        if (name != "packed.txt") return nullptr;
        *n = 3;
        // Allocated with new[] because the caller of getFileData releases the buffer with
        // delete[]. The fourth byte is the terminator and is not part of the reported size of 3.
        return new unsigned char[4]{'p', 'k', 'g', 0};
    });
    EXPECT_EQ(fu.getStringFromFile("packed.txt"), "pkg");
    EXPECT_EQ(fu.getStringFromFile("f.bin").size(), 5u);  // falls through to the disk
    data.reset(fu.getFileDataFromDisk("packed.txt", "rb", &size));
    EXPECT_FALSE(data);
}

TEST_F(Files, DirectoriesAreCreatedWithParentsAndRemovedWhole) {
    std::string deep = dir.path() + "p/q/r";
    EXPECT_TRUE(FileUtils::createDirectory(deep));
    dir.write("p/q/r/file", "x");
    EXPECT_TRUE(FileUtils::removeDirectory(dir.path() + "p"));
    EXPECT_FALSE(FileUtils::isDirectoryExist(dir.path() + "p"));
}

TEST_F(Files, PropertyListBecomesNestedDictionaries) {
    dir.write("atlas.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>frames</key><dict>
    <key>a.png</key><dict><key>frame</key><string>{{0,0},{8,8}}</string><key>rotated</key><true/></dict>
  </dict>
  <key>metadata</key><dict><key>format</key><integer>2</integer><key>textureFileName</key><string>atlas.png</string></dict>
  <key>list</key><array><string>x</string><real>1.5</real></array>
</dict></plist>)");
    RefPtr<Dictionary> root = readPlistDictionary("atlas.plist");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->referenceCount(), 1u);  // owned by us alone, nothing pending in a pool
    Dictionary* frame = root->dictionaryForKey("frames")->dictionaryForKey("a.png");
    EXPECT_EQ(frame->stringForKey("frame"), "{{0,0},{8,8}}");
    EXPECT_TRUE(dynamic_cast<Bool*>(frame->objectForKey("rotated"))->getValue());
    EXPECT_EQ(root->dictionaryForKey("metadata")->stringForKey("format"), "2");
    EXPECT_EQ(root->arrayForKey("list")->count(), 2u);
    // 23 is the length of the text. It is well formed, but its top element holds an array, so
    // there is no dictionary to return.
    EXPECT_FALSE(parsePlistDictionary("<plist><array/></plist>", 23));
    EXPECT_FALSE(readPlistDictionary("missing.plist"));
}

TEST_F(Files, UserDefaultsSurviveIntoASecondProcess) {
    fu.setWritablePath(dir.path() + "w");
    UserDefaults& ud = UserDefaults::instance();
    ud.reload();
    // The child gets its own copy of the memory, so the values it sets can reach the parent
    // through storage and not through the shared-looking ud object.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ud.setIntegerForKey("app-version-key", 10203);
        ud.setStringForKey("current-version-code", "1.0.7 <&>");
        _exit(0);  // no destructors, no flush: the write-through must have happened
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    // The parent's values in memory date from before the fork, so it must read the store again to
    // see what the child wrote.
    ud.reload();
    EXPECT_EQ(ud.getIntegerForKey("app-version-key"), 10203);
    EXPECT_EQ(ud.getStringForKey("current-version-code"), "1.0.7 <&>");
    EXPECT_EQ(ud.getIntegerForKey("downloaded-version-code"), 0);
    ud.deleteValueForKey("app-version-key");
    ud.reload();
    // The default of -1 tells a deleted key from a stored 0.
    EXPECT_EQ(ud.getIntegerForKey("app-version-key", -1), -1);
    ud.reload();
}
