// The update check over a version list served on 127.0.0.1: chain
// selection, channels, the recorded version, the list download, package
// URLs and sizes.
#include <gtest/gtest.h>

#include "UpdateFixture.h"

namespace {

// Every test starts from a shipped version 1.2.3 on platform "desktop", pub "test", unless it
// ships another one. The managers a test makes report into one shared log, so a test that checks
// errors case by case clears it in between.
class UpdateCheck : public UpdateFixture {
protected:
    void SetUp() override {
        UpdateFixture::SetUp();
        useStartupSearchPaths();
        shipVersion(1, 2, 3);
    }
    // The list path is relative to the server's base URL, so its first folder picks the server's
    // behaviour, such as "files/" or "logged/". The log is a fixture member and outlives the
    // managers the tests hold.
    std::unique_ptr<CustomAssetsManager> manager(const std::string& list = "files/list.xml") {
        auto m = std::make_unique<CustomAssetsManager>(base(), list, writable.path() + "ZipDir",
                                                       writable.path() + "Patch");
        m->setDelegate(&log);
        m->setConnectionTimeout(3);
        m->setTimeoutForRead(10);
        return m;
    }
    // The selected packages in chain order, which is the order the tests compare.
    static std::vector<std::string> urls(const CustomAssetsManager& m) {
        std::vector<std::string> out;
        for (const VersionInfo& v : m.getPackageList()) out.push_back(v.url);
        return out;
    }
    ReportLog log;
};

// From 1.2.3 the chain takes 1.2.4 and 1.2.6, passes over 1.2.5 because 1.2.6 is already taken,
// and goes on to 1.3.0. The last entry equals the installed version and is not newer.
TEST_F(UpdateCheck, ChainInDocumentOrderPassesOverAnEntryBelowThePreviousOne) {
    publishList("list.xml", {{"v", "desktop", "test", "p124.zip", 1, 2, 4},
                             {"v", "desktop", "test", "p126.zip", 1, 2, 6},
                             {"v", "desktop", "test", "p125.zip", 1, 2, 5},
                             {"v", "desktop", "test", "p130.zip", 1, 3, 0},
                             {"v", "desktop", "test", "old.zip", 1, 2, 3}});
    auto m = manager();
    // Before a check there is no target version yet, which reads as 0.0.0.
    EXPECT_EQ(m->getNewVersion(), "0.0.0");
    ASSERT_TRUE(m->checkUpdate());
    EXPECT_EQ(urls(*m), (std::vector<std::string>{"p124.zip", "p126.zip", "p130.zip"}));
    EXPECT_EQ(m->getPackageNum(), 3);
    EXPECT_EQ(m->getCurVersion(), "1.2.3");
    EXPECT_EQ(m->getNewVersion(), "1.3.0");
    // The code is major * 1000000 + minor * 1000 + tiny, so 1.2.4 gives 1002004. The next version
    // is the first package of the chain, while the new version above is its end.
    EXPECT_EQ(versionCode(m->getNextVersionInfo()), 1002004u);
    EXPECT_EQ(m->getPackageUrl(), base() + "p124.zip");
    // The record to be written belongs to the next package, so an update through several packages
    // is recorded step by step.
    EXPECT_EQ(m->getNewRecordResCode(), "desktop:test:1:2:4");
    EXPECT_TRUE(log.errors.empty());
}

// An entry matches when its platform is equal and its pub is either the installation's pub alone
// or pub and sub joined. With "test" and "vip" that admits "test" and "testvip", but neither "vip"
// alone nor "testother".
TEST_F(UpdateCheck, ChannelMatching) {
    shipVersion(1, 2, 3, "vip");
    publishList("list.xml", {{"v", "desktop", "vip", "sub-only.zip", 1, 2, 4},
                             {"v", "android", "test", "other-platform.zip", 1, 2, 5},
                             {"v", "desktop", "testvip", "pub-and-sub.zip", 1, 2, 6},
                             {"v", "desktop", "test", "pub.zip", 1, 2, 7},
                             {"v", "desktop", "testother", "other-sub.zip", 1, 2, 8}});
    auto m = manager();
    ASSERT_TRUE(m->checkUpdate());
    EXPECT_EQ(urls(*m), (std::vector<std::string>{"pub-and-sub.zip", "pub.zip"}));
    // The record carries the installation's own channel, pub and sub joined.
    EXPECT_EQ(m->getVersionRecord(), "desktop:testvip:1:2:6");

    // The platform account manager's sub-channel replaces the file's.
    CustomAssetsManager::resetStatics();
    // With "other" as sub-channel the joined name is "testother", so the 1.2.6 entry for "testvip"
    // drops out and the chain starts at 1.2.7.
    CustomAssetsManager::setUserDefinedSubChannelId("other");
    auto n = manager();
    ASSERT_TRUE(n->checkUpdate());
    EXPECT_EQ(urls(*n), (std::vector<std::string>{"pub.zip", "other-sub.zip"}));
    EXPECT_EQ(n->getVersionRecord(), "desktop:testother:1:2:7");
}

TEST_F(UpdateCheck, RecordedVersionOverridesTheFileWhenItHasFiveParts) {
    publishList("list.xml", {{"v", "desktop", "test", "p124.zip", 1, 2, 4},
                             {"v", "desktop", "test", "p1210.zip", 1, 2, 10},
                             {"v", "desktop", "test", "p130.zip", 1, 3, 0}});
    struct Case {
        const char* recorded;
        std::vector<std::string> selected;
    };
    // The first case shows that only the numbers of the record count: its channel "whatever:x"
    // matches no entry, yet the desktop packages are still selected. It also shows numeric
    // comparison, since 1.2.10 is newer than 1.2.9 although it sorts lower as text.
    const Case cases[] = {
        {"whatever:x:1:2:9", {"p1210.zip", "p130.zip"}},
        {"1:2:9", {"p124.zip", "p1210.zip", "p130.zip"}},  // fewer than five parts: ignored
        {"fbi", {"p124.zip", "p1210.zip", "p130.zip"}},
        {"desktop:test:1:3:0", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recorded);
        // The record is stored before the manager is made, so the manager finds it whenever it
        // reads it.
        engine::UserDefaults::instance().setStringForKey("current-version-code", c.recorded);
        auto m = manager();
        log.errors.clear();
        EXPECT_EQ(m->checkUpdate(), !c.selected.empty());
        EXPECT_EQ(urls(*m), c.selected);
        // An empty chain is reported as an error code of its own besides the false result.
        if (c.selected.empty()) {
            EXPECT_EQ(log.errors, std::vector<int>{engine::AssetsManagerDelegate::kNoNewVersion});
        }
    }
}

// Each field has room for three digits, and larger values carry over. The installed 1.1.0 has code
// 1001000; 1.0.1000 comes to the same code and is not newer, while 1.0.1001 comes to 1001001 and
// is selected.
TEST_F(UpdateCheck, VersionCodesRunIntoTheNextField) {
    shipVersion(1, 1, 0);
    publishList("list.xml", {{"v", "desktop", "test", "same.zip", 1, 0, 1000},
                             {"v", "desktop", "test", "above.zip", 1, 0, 1001}});
    auto m = manager();
    ASSERT_TRUE(m->checkUpdate());
    EXPECT_EQ(urls(*m), std::vector<std::string>{"above.zip"});
}

// The "logged/" route notes each request in requests.log. The second check on the same object adds
// no line, and a new object adds one.
TEST_F(UpdateCheck, TheListIsDownloadedOncePerObject) {
    publishList("list.xml", {{"v", "desktop", "test", "p124.zip", 1, 2, 4}});
    auto m = manager("logged/list.xml");
    EXPECT_TRUE(m->checkUpdate());
    EXPECT_TRUE(m->checkUpdate());
    EXPECT_EQ(varn_test::readFile(serve.file("requests.log")), "GET /logged/list.xml\n");
    auto second = manager("logged/list.xml");
    EXPECT_TRUE(second->checkUpdate());
    EXPECT_EQ(varn_test::readFile(serve.file("requests.log")), "GET /logged/list.xml\nGET /logged/list.xml\n");
}

TEST_F(UpdateCheck, FailuresOfTheListAndOfTheLocalFile) {
    // No list at all: a network error, and the error page is not parsed.
    auto missing = manager("files/none.xml");
    EXPECT_FALSE(missing->checkUpdate());
    EXPECT_EQ(log.errors, std::vector<int>{engine::AssetsManagerDelegate::kNetwork});
    log.errors.clear();
    // Nothing listens on this port, so the connection itself fails, whereas the case before got an
    // answer from the server. Both give the same network error.
    auto refused = std::make_unique<CustomAssetsManager>(
        "http://127.0.0.1:" + std::to_string(varn_test::closedPort()) + "/", "list.xml", writable.path() + "ZipDir",
        writable.path() + "Patch");
    refused->setDelegate(&log);
    EXPECT_FALSE(refused->checkUpdate());
    EXPECT_EQ(log.errors, std::vector<int>{engine::AssetsManagerDelegate::kNetwork});

    // A list without "all", or not XML: nothing newer.
    log.errors.clear();
    // This is well-formed XML with another root element, so the download succeeds and only the
    // search for packages comes up empty.
    serve.write("bad.xml", "<list/>");
    EXPECT_FALSE(manager("files/bad.xml")->checkUpdate());
    EXPECT_EQ(log.errors, std::vector<int>{engine::AssetsManagerDelegate::kNoNewVersion});

    // No local version file: 0.0.0 on an empty channel, which only entries
    // with an empty platform and pub match.
    engine::FileUtils::removeFile(game.file("assets/version"));
    // Version data held in statics must be dropped, or the removed file could go unnoticed.
    CustomAssetsManager::resetStatics();
    publishList("list.xml", {{"v", "desktop", "test", "p.zip", 1, 0, 0}, {"v", "", "", "empty.zip", 0, 0, 1}});
    auto m = manager();
    ASSERT_TRUE(m->checkUpdate());
    EXPECT_EQ(urls(*m), std::vector<std::string>{"empty.zip"});
    EXPECT_EQ(m->getCurVersion(), "0.0.0");

    // An empty version-list URL checks nothing.
    CustomAssetsManager empty("", "", writable.path() + "ZipDir", writable.path() + "Patch");
    EXPECT_FALSE(empty.checkUpdate());
}

TEST_F(UpdateCheck, UpdateNeedsAZipUrl) {
    // The package address has no ".zip" ending but lies under the logging route, so a download
    // attempt would leave a line in the log. The list comes from "files/" and leaves none.
    publishList("list.xml", {{"v", "desktop", "test", "logged/p124", 1, 2, 4}});
    auto m = manager();
    m->update();  // before any check the package URL is the base URL
    EXPECT_FALSE(m->isDownloading());
    ASSERT_TRUE(m->checkUpdate());
    m->update();
    EXPECT_FALSE(m->isDownloading());
    // A log that was never created also reads as empty.
    EXPECT_EQ(varn_test::readFile(serve.file("requests.log")), "");
}

TEST_F(UpdateCheck, PackageSizesAddUpOrAreUnknown) {
    serve.write("a.zip", std::string(1000, 'a'));
    serve.write("b.zip", std::string(234, 'b'));
    struct Case {
        const char* name;
        std::vector<ListEntry> list;
        double size;
    };
    // The sizes 1000 and 234 add up to 1234. One package of unknown size makes the whole total 0,
    // not the 1000 that is known.
    const Case cases[] = {
        {"two sizes", {{"v", "desktop", "test", "files/a.zip", 1, 2, 4}, {"v", "desktop", "test", "files/b.zip", 1, 2, 5}}, 1234},
        {"one missing", {{"v", "desktop", "test", "files/a.zip", 1, 2, 4}, {"v", "desktop", "test", "files/none.zip", 1, 2, 5}}, 0},
        {"no length given", {{"v", "desktop", "test", "nolength/a.zip", 1, 2, 4}}, 0},
        {"nothing selected", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        publishList("list.xml", c.list);
        auto m = manager();
        // The result is not checked because the last case selects nothing and returns false.
        m->checkUpdate();
        EXPECT_EQ(m->getPackageSize(), c.size);
    }
}

}  // namespace
