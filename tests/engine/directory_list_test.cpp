// Listing folders: every entry or an error, never a short list taken for
// the whole folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/platform/DirectoryList.h"
#include "engine/platform/FileUtils.h"
#include "support/ReaddirFault.h"
#include "support/TestSupport.h"

using engine::listDirectory;

namespace {

// Lists scratch folders through listDirectory and compares the names and error text with what was
// written there. The first test covers a full listing and a missing folder. The second makes
// reading fail part way by a scoped fault, checks that listing and folder removal both report it,
// then repeats both once the fault is gone.
TEST(DirectoryList, ListsEveryEntryButTheDotsOrSaysWhyNot) {
    varn_test::ScratchDir dir;
    for (int i = 0; i < 40; ++i) dir.write("f/file" + std::to_string(i), "x");
    dir.write("f/sub/inner", "y");
    dir.write("f/.hidden", "z");
    std::vector<std::string> names;
    std::string error;
    ASSERT_TRUE(listDirectory(dir.file("f"), &names, &error)) << error;
    // 40 numbered files, sub and .hidden make 42; sub/inner is not counted, so the listing stays
    // one level deep.
    EXPECT_EQ(names.size(), 42u);
    std::sort(names.begin(), names.end());
    // "." and ".." would sort before ".hidden", so this also shows that both were left out.
    EXPECT_EQ(names.front(), ".hidden");
    EXPECT_NE(std::find(names.begin(), names.end(), "sub"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "file39"), names.end());

    // names still holds the 42 entries from above, so the empty check proves that a failing call
    // clears the vector.
    EXPECT_FALSE(listDirectory(dir.file("missing"), &names, &error));
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(error, "cannot open folder " + dir.file("missing") + ": " + std::strerror(ENOENT));
}

TEST(DirectoryList, AReadFailurePartWayIsAnErrorEverywhere) {
    varn_test::ScratchDir dir;
    for (int i = 0; i < 5; ++i) dir.write("f/file" + std::to_string(i), "x");
    std::vector<std::string> names;
    std::string error;
    {
        varn_test::ReaddirFault fault(dir.file("f"), 3);
        EXPECT_FALSE(listDirectory(dir.file("f"), &names, &error));
        EXPECT_TRUE(names.empty());  // never the entries before the failure
        EXPECT_EQ(error, "cannot read folder " + dir.file("f") + ": " + std::strerror(EOVERFLOW));

        // Removing a folder that cannot be read fails, says why and deletes nothing.
        varn_test::LogCapture log;
        EXPECT_FALSE(engine::FileUtils::removeDirectory(dir.file("f")));
        EXPECT_TRUE(log.contains(error)) << ::testing::PrintToString(log.lines());
        // One failure for the listing and one for the removal, which shows that the removal ran
        // into the same fault.
        EXPECT_EQ(fault.failures(), 2);
    }
    ASSERT_TRUE(listDirectory(dir.file("f"), &names, &error)) << error;
    EXPECT_EQ(names.size(), 5u);
    EXPECT_TRUE(engine::FileUtils::removeDirectory(dir.file("f")));
    EXPECT_FALSE(engine::FileUtils::isDirectoryExist(dir.file("f")));
}

}  // namespace
