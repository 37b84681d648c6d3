// What start-up does with the update's state: the reset after an
// application upgrade, and an installation that a killed process left half
// done finished before anything reads the patch folder.
#include <gtest/gtest.h>

#include "UpdateFixture.h"

namespace {

using UpdateStartUp = UpdateFixture;

TEST_F(UpdateStartUp, AfterAnUpgradeTheUpdateIsDiscarded) {
    shipVersion(1, 0, 0);
    game.write("assets/res/a.txt", "shipped");
    writable.write("Patch/res/a.txt", "patched");
    writable.write("ZipDir/patch.zip", "zip");
    engine::UserDefaults::instance().setStringForKey("current-version-code", "desktop:test:1:0:5");
    engine::UserDefaults::instance().setIntegerForKey("app-version-key", 9999);  // 0.99.99, before 1.0.0
    varn::clearAppVersionCache();
    ASSERT_TRUE(world()->initLuaEngine());
    EXPECT_EQ(engine::UserDefaults::instance().getIntegerForKey("app-version-key"), 10000);
    EXPECT_EQ(visible("res/a.txt"), "shipped");
    EXPECT_EQ(opendirEntries(writable.path() + "Patch"), 0);
    EXPECT_EQ(opendirEntries(writable.path() + "ZipDir"), 0);
    EXPECT_EQ(record(), "");
}

TEST_F(UpdateStartUp, InitFinishesAnInterruptedInstallationFirst) {
    shipVersion(1, 0, 0);
    game.write("assets/res/a.txt", "shipped");
    // Killed while the files moved: one is in, one still staged.
    writable.write("Patch/res/a.txt", "new a");
    writable.write("ZipDir/staging/res/b.txt", "new b");
    writable.write("ZipDir/install.journal", "record\tdesktop:test:1:0:1\nres/a.txt\nres/b.txt\n");
    engine::UserDefaults::instance().setStringForKey("current-version-code", "desktop:test:1:0:0");
    varn::HostServices& s = varn::hostServices();
    s.initAniStrings = [] { return true; };
    s.initAniManager = [](int) { return true; };
    s.initGameAPI = [] { return true; };
    ASSERT_TRUE(world()->init());
    EXPECT_EQ(visible("res/b.txt"), "new b");
    EXPECT_EQ(visible("res/a.txt"), "new a");
    EXPECT_EQ(record(), "desktop:test:1:0:1");
    EXPECT_EQ(varn_test::readFile(writable.path() + "ZipDir/install.journal"), "");

    // Only half staged, never committed: the staging is dropped, the
    // installed version stands.
    lua()->shutdown();
    writable.write("ZipDir/staging/res/a.txt", "half");
    ASSERT_TRUE(world()->init());
    EXPECT_EQ(visible("res/a.txt"), "new a");
    EXPECT_FALSE(engine::FileUtils::isDirectoryExist(writable.path() + "ZipDir/staging"));
}

}  // namespace
