// Package download and installation against a local server: progress,
// errors, unsafe archives and recovery of an interrupted installation.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <utility>

#include "engine/base/MainThread.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefaults.h"
#include "engine/network/TransferOptions.h"
#include "engine/update/AssetsManager.h"
#include "engine/update/ZipUnpacker.h"
#include "support/LocalHttpServer.h"
#include "support/ReaddirFault.h"
#include "support/TestSupport.h"
#include "support/ZipWriter.h"

using namespace engine;

namespace {
// ASSERT_TRUE returns only from this helper, so the calling test runs on after a failed write,
// though it is already marked as failed.
void writeZip(const std::string& path, const varn_test::ZipEntries& entries) {
    ASSERT_TRUE(varn_test::writeZip(path, entries));
}

// Keeps what the manager reports, in order, so that a test can check the number of reports as well
// as their values. A test's wait ends once successes or errors is no longer empty, so each update
// needs a fresh recorder or cleared lists.
struct Recorder : AssetsManagerDelegate {
    std::vector<int> errors;
    std::vector<std::pair<double, double>> progress;
    std::vector<std::pair<int, int>> unpacked;
    int successes = 0;
    std::vector<bool> checks;
    std::vector<double> sizes;
    std::thread::id thread;
    const AssetsManager* manager = nullptr;  // when set: whether it still downloads at each report
    std::vector<bool> downloadingAtReport;
    void onError(int code) override {
        errors.push_back(code);
        thread = std::this_thread::get_id();
        // Asked inside the callback, because only there can the state at the moment of the report
        // be seen. Without a manager the list stays empty.
        if (manager) downloadingAtReport.push_back(manager->isDownloading());
    }
    void onProgress(double a, double b) override { progress.emplace_back(a, b); }
    void onUncompressProgress(int a, int b) override { unpacked.emplace_back(a, b); }
    void onSuccess() override { ++successes; thread = std::this_thread::get_id(); }
    void onCheckResult(bool r) override { checks.push_back(r); }
    void onPackageSize(double s) override { sizes.push_back(s); }
};

}  // namespace

class AssetsManagerTest : public ::testing::Test {
protected:
    // The tests expect an empty version key at their start, so the defaults are reloaded once the
    // writable path points into this test's own scratch folder.
    void SetUp() override {
        FileUtils::instance().setWritablePath(dir.path() + "w");
        UserDefaults::instance().reload();
        serve.write("keep", "");
    }
    // Runs before the members are destroyed, so the shared FileUtils no longer points into the
    // scratch folder when that folder's object goes.
    void TearDown() override {
        FileUtils::instance().setWritablePath("");
        UserDefaults::instance().reload();
    }
    // One update of `m` to its end (a success or an error), `r` hearing it.
    static void updateToTheEnd(AssetsManager& m, Recorder& r) {
        // The delegate is set before the check, since checkUpdate can already report an error. The
        // outcome of update() arrives through the main-thread queue, so it has to be pumped here.
        // A failed assertion leaves only this helper, and the caller's expectations still run.
        m.setDelegate(&r);
        ASSERT_TRUE(m.checkUpdate());
        m.update();
        ASSERT_TRUE(varn_test::pumpMainThreadUntil([&] { return r.successes || !r.errors.empty(); }));
    }
    // Both folder names end in a slash, because the tests append file names to them directly.
    std::string storage() const { return dir.path() + "w/ZipDir/"; }
    std::string patch() const { return dir.path() + "w/Patch/"; }
    // The order matters: the server is built from serve.path(), so serve has to come first.
    // Destruction runs the other way round, and the server stops using the folder before it goes.
    varn_test::ScratchDir dir, serve;
    varn_test::LocalHttpServer server{serve.path()};
};

TEST(ZipUnpacker, EntryNamesThatLeaveTheFolderAreUnsafe) {
    // Dots count only as a whole path part: "..a/b.." passes, while "a/.." fails although it would
    // end at the root itself. Backslashes and a drive prefix are refused too. So are control
    // characters: the install journal lists one name per line, and a name with a newline before
    // "../y" would read there as two names.
    const std::pair<const char*, bool> cases[] = {
        {"a.txt", true},       {"res/img/a.png", true}, {"dir/", true},        {"/etc/passwd", false},
        {"../x", false},       {"a/../../x", false},    {"a/..", false},       {"C:evil", false},
        {"a\\..\\x", false},   {"", false},             {"a//b", false},       {"..a/b..", true},
        {"x\n../y", false},   {"a\tb", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isSafeArchiveEntryName(c.first), c.second) << c.first;
}

TEST(ZipUnpacker, AnUnsafeEntryRefusesTheWholeArchiveBeforeWritingAnything) {
    varn_test::ScratchDir dir;
    // The harmless entry comes first, so an unpacker that checked names one by one while writing
    // would already have created good.txt.
    writeZip(dir.file("slip.zip"), {{"good.txt", "g"}, {"../outside.txt", "evil"}});
    std::string error;
    EXPECT_EQ(unzipArchive(dir.file("slip.zip"), dir.file("out"), nullptr, &error), UnzipStatus::UnsafeEntry);
    EXPECT_NE(error.find("../outside.txt"), std::string::npos);
    EXPECT_FALSE(FileUtils::isDirectoryExist(dir.file("out")));
    // From the folder "out", the entry "../outside.txt" would land here, beside it. The tests rely
    // on readFile giving an empty string for a missing file.
    EXPECT_EQ(varn_test::readFile(dir.file("outside.txt")), "");
}

// The bounds of an archive: the entry count, the bytes its entries claim,
// and the default bounds that follow the package's own size.
TEST(ZipUnpacker, ArchivesPastTheirLimitsAreRefusedBeforeWritingAnything) {
    varn_test::ScratchDir dir;
    // The folder entry "c/" counts as well, which makes four entries: a limit of 3 refuses the
    // archive and a limit of 4 lets it in.
    writeZip(dir.file("four.zip"), {{"a", "1"}, {"b", "2"}, {"c/", ""}, {"c/d", "3"}});
    // The byte bound is inclusive: 600 + 401 = 1001 bytes exceed a limit of 1000, while the 600 +
    // 400 = 1000 of the next archive fit.
    writeZip(dir.file("big.zip"), {{"a", std::string(600, 'a')}, {"b", std::string(401, 'b')}});
    writeZip(dir.file("fits.zip"), {{"a", std::string(600, 'a')}, {"b", std::string(400, 'b')}});
    struct Case {
        const char* zip;
        UnzipLimits limits;
        UnzipStatus status;
        const char* errorPart;
    };
    // The limits are given as total bytes, then entries. The expected text names the setting that
    // belongs to the exceeded bound.
    const Case cases[] = {
        {"four.zip", {1000, 3}, UnzipStatus::TooLarge, "update_max_entries"},
        {"four.zip", {1000, 4}, UnzipStatus::Ok, ""},
        {"big.zip", {1000, 10}, UnzipStatus::TooLarge, "update_max_unpacked_mb"},
        {"fits.zip", {1000, 10}, UnzipStatus::Ok, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zip);
        // A folder of its own for each case; otherwise the folder made by a successful case would
        // spoil the check on a refused one.
        const std::string out = dir.file("out" + std::to_string(n++));
        std::string error;
        EXPECT_EQ(unzipArchive(dir.file(c.zip), out, nullptr, &error, c.limits), c.status) << error;
        // For the successful cases the expected part is empty, and an empty string is found at
        // position 0 of any text, so the line holds for them too.
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
        EXPECT_EQ(FileUtils::isDirectoryExist(out), c.status == UnzipStatus::Ok);
    }
    EXPECT_EQ(n, 4);

    // By default: 1 GiB, or 100 times the package (never under 1 MiB).
    const UnzipLimits small = unzipLimitsFor(4000), large = unzipLimitsFor(100u << 20);
    EXPECT_EQ(small.maxTotalBytes, 1u << 20);
    EXPECT_EQ(unzipLimitsFor(50000).maxTotalBytes, 5000000u);
    EXPECT_EQ(large.maxTotalBytes, 1ull << 30);
    EXPECT_EQ(large.maxEntries, 20000u);
}

// A zip bomb from the server: a small package of zeros far past 100 times
// its size fails with "uncompress error" and the old version stays.
TEST_F(AssetsManagerTest, AZipBombIsRefusedAndTheOldVersionStays) {
    dir.write("w/Patch/old.txt", "old");
    // The two entries claim 6291456 bytes together. The bound is 100 times the package, so the
    // refusal depends on the zip staying below about 62900 bytes, which long runs of zeros do when
    // compressed.
    writeZip(serve.file("bomb.zip"), {{"a.bin", std::string(3u << 20, '\0')}, {"b.bin", std::string(3u << 20, '\0')}});
    AssetsManager m(server.url("/files/bomb.zip"), server.url("/text/v7"), storage(), patch());
    Recorder r;
    updateToTheEnd(m, r);
    EXPECT_EQ(r.errors, std::vector<int>{AssetsManagerDelegate::kUncompress});
    EXPECT_EQ(varn_test::readFile(patch() + "old.txt"), "old");
    EXPECT_EQ(varn_test::readFile(patch() + "a.bin"), "");
    EXPECT_FALSE(FileUtils::isDirectoryExist(storage() + "staging"));
    // The check had already seen v7 on the server; a refused package must not leave it behind as
    // the installed version.
    EXPECT_EQ(UserDefaults::instance().getStringForKey(AssetsManager::kCurrentVersionKey), "");
}

// A download cut off halfway keeps its part; the next update asks for the
// rest with a range request and installs the whole package.
TEST_F(AssetsManagerTest, ACutOffDownloadResumesWhereItStopped) {
    std::string payload(200000, '\0');
    // The bytes depend on their position and repeat only after 2048 of them, so a resumed download
    // that skipped or doubled a short stretch would show. For example, i = 1 gives 7919 >> 3 =
    // 989, whose low byte is 221.
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>((i * 7919) >> 3);
    writeZip(serve.file("pkg.zip"), {{"res/a.bin", payload}});
    const std::string zip = varn_test::readFile(serve.file("pkg.zip"));
    AssetsManager m(server.url("/cutonce/pkg.zip"), server.url("/text/v3"), storage(), patch());
    Recorder r;
    updateToTheEnd(m, r);
    EXPECT_EQ(r.errors, std::vector<int>{AssetsManagerDelegate::kNetwork});
    // Exactly the first half of the real package, compared byte for byte: the resume is only right
    // if the kept part is a true prefix.
    EXPECT_EQ(varn_test::readFile(storage() + "patch.zip.part"), zip.substr(0, zip.size() / 2)) << "the part is kept";

    Recorder again;
    // The same manager goes on with a new recorder. The failed attempt recorded no version, so v3
    // still counts as new and checkUpdate() succeeds again.
    updateToTheEnd(m, again);
    EXPECT_TRUE(again.errors.empty());
    EXPECT_EQ(again.successes, 1);
    // Compared inside EXPECT_TRUE so that a mismatch does not print 200000 bytes of payload.
    EXPECT_TRUE(varn_test::readFile(patch() + "res/a.bin") == payload);
    const std::string log = varn_test::readFile(serve.file("requests.log"));
    // The dash stands for a request without a range. The second one starts at the first missing
    // byte: with half the package kept, bytes 0 to size / 2 - 1 are there already. The version
    // requests do not appear in this log.
    EXPECT_EQ(log, "GET /cutonce/pkg.zip -\nGET /cutonce/pkg.zip bytes=" + std::to_string(zip.size() / 2) + "-\n");
    ASSERT_FALSE(again.progress.empty());
    EXPECT_EQ(again.progress.back(), std::make_pair(double(zip.size()), double(zip.size()))) << "over the whole package";
    // The note kept beside the part has no use once the package is whole, and it must not
    // influence a later download.
    EXPECT_EQ(varn_test::readFile(storage() + "patch.zip.part.note"), "");
}

// The download time-out is for a link that stalls, not for the whole
// transfer: a package that keeps coming, however slowly, goes in.
TEST_F(AssetsManagerTest, ASlowButSteadyDownloadIsNotCutByTheTimeOut) {
    writeZip(serve.file("pkg.zip"), {{"res/a.txt", std::string(50000, 'a')}});
    AssetsManager m(server.url("/trickle/300/10/pkg.zip"), server.url("/text/v4"), storage(), patch());
    // The time-out has to lie between the pause from one piece to the next and the time of the
    // whole transfer. Here 2 s is under the 3 s total, so a limit on the whole transfer would fail
    // the test.
    m.setDownloadTimeoutForRead(2);  // the pieces take about 3 s in all
    Recorder r;
    updateToTheEnd(m, r);
    EXPECT_TRUE(r.errors.empty());
    EXPECT_EQ(r.successes, 1);
}

// A version list that redirects to itself is followed a few times only.
TEST_F(AssetsManagerTest, RedirectsAreFollowedAFewTimesOnly) {
    // Only the version check runs here, so the package address may stay empty.
    AssetsManager loop("", server.url("/loop"), storage(), patch());
    Recorder r;
    loop.setDelegate(&r);
    EXPECT_FALSE(loop.checkUpdate());
    // No pumping is needed: checkUpdate() blocks and reports its error before it returns.
    EXPECT_EQ(r.errors, std::vector<int>{AssetsManagerDelegate::kNetwork});
    const std::string log = varn_test::readFile(serve.file("requests.log"));
    // The first request plus one for each redirect followed. The log is read before the second
    // manager starts, so its requests do not count here.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1 + kMaxRedirects);
    // The counterpart: a chain of redirects within the limit still delivers the version text.
    AssetsManager fine("", server.url("/redirect/5/v5"), storage(), patch());
    EXPECT_TRUE(fine.checkUpdate());
    EXPECT_EQ(fine.getVersionRecord(), "v5");
}

TEST_F(AssetsManagerTest, DownloadsUnpacksAndRecordsTheVersionWithProgress) {
    std::string big(300000, 'x');
    writeZip(serve.file("pkg.zip"), {{"scripts/main.lua", "print(2)"}, {"res/big.bin", big}, {"res/dir/", ""}});
    // A file that the new package does not contain. It has to survive, because a package is laid
    // over the installed files and does not replace the whole folder.
    dir.write("w/Patch/old.txt", "from an earlier package");
    AssetsManager m(server.url("/files/pkg.zip"), server.url("/text/v2"), storage(), patch());
    Recorder r;
    m.setDelegate(&r);
    ASSERT_TRUE(m.checkUpdate());
    EXPECT_EQ(m.getVersionRecord(), "v2");
    m.update();
    ASSERT_TRUE(varn_test::pumpMainThreadUntil([&] { return r.successes || !r.errors.empty(); }));
    EXPECT_TRUE(r.errors.empty());
    EXPECT_EQ(r.thread, std::this_thread::get_id());
    EXPECT_EQ(varn_test::readFile(patch() + "scripts/main.lua"), "print(2)");
    EXPECT_EQ(varn_test::readFile(patch() + "res/big.bin").size(), big.size());
    EXPECT_EQ(varn_test::readFile(patch() + "old.txt"), "from an earlier package");
    EXPECT_EQ(UserDefaults::instance().getStringForKey(AssetsManager::kCurrentVersionKey), "v2");
    // The key for a downloaded package is cleared once that package is installed; only the current
    // version remains.
    EXPECT_EQ(UserDefaults::instance().getStringForKey(AssetsManager::kDownloadedVersionKey), "");
    EXPECT_EQ(m.getRecordedVersion(), "v2");
    EXPECT_FALSE(FileUtils::isDirectoryExist(storage() + "staging"));
    EXPECT_EQ(varn_test::readFile(storage() + "patch.zip"), "");
    ASSERT_FALSE(r.progress.empty());
    // Strictly greater: a report that repeats the previous byte count or falls back fails.
    for (size_t i = 1; i < r.progress.size(); ++i) EXPECT_GT(r.progress[i].first, r.progress[i - 1].first);
    ASSERT_FALSE(r.unpacked.empty());
    // Three of three: the folder entry "res/dir/" counts in the progress like the two files.
    EXPECT_EQ(r.unpacked.back(), std::make_pair(3, 3));

    r.errors.clear();
    EXPECT_FALSE(m.checkUpdate());  // the recorded version is the server's
    EXPECT_EQ(r.errors, std::vector<int>{AssetsManagerDelegate::kNoNewVersion});
}

TEST_F(AssetsManagerTest, FailuresReportTheirCodesAndLeaveTheInstallationAlone) {
    dir.write("w/Patch/old.txt", "old");
    // It starts with the signature of a zip entry but has no valid archive behind it, so the
    // download succeeds and the failure comes from unpacking.
    serve.write("broken.zip", "PK\x03\x04 this is not a whole zip");
    writeZip(serve.file("slip.zip"), {{"ok.txt", "1"}, {"/abs.txt", "2"}});
    const std::pair<const char*, int> cases[] = {
        {"/files/missing.zip", AssetsManagerDelegate::kNetwork},
        {"/files/broken.zip", AssetsManagerDelegate::kUncompress},
        {"/files/slip.zip", AssetsManagerDelegate::kUncompress},
    };
    for (const auto& c : cases) {
        // The cases share the storage folder, and each gets a new manager, so anything a failed
        // case left there could disturb the next one.
        AssetsManager m(server.url(c.first), server.url("/text/v9"), storage(), patch());
        Recorder r;
        r.manager = &m;
        m.setDelegate(&r);
        ASSERT_TRUE(m.checkUpdate());
        m.update();
        ASSERT_TRUE(varn_test::pumpMainThreadUntil([&] { return r.successes || !r.errors.empty(); })) << c.first;
        EXPECT_EQ(r.errors, std::vector<int>{c.second}) << c.first;
        // A script may start again from its error handler: the download is over by then.
        EXPECT_EQ(r.downloadingAtReport, std::vector<bool>{false}) << c.first;
        EXPECT_EQ(UserDefaults::instance().getStringForKey(AssetsManager::kCurrentVersionKey), "") << c.first;
        EXPECT_EQ(UserDefaults::instance().getStringForKey(AssetsManager::kDownloadedVersionKey), "") << c.first;
        // The refused package is removed as well; a later update has to fetch it anew.
        EXPECT_EQ(varn_test::readFile(storage() + "patch.zip"), "") << c.first;
        EXPECT_FALSE(m.isDownloading());
    }
    EXPECT_EQ(varn_test::readFile(patch() + "old.txt"), "old");
    EXPECT_EQ(varn_test::readFile(patch() + "ok.txt"), "");
    EXPECT_EQ(varn_test::readFile(dir.path() + "abs.txt"), "");
}

TEST_F(AssetsManagerTest, AsyncCheckAndSizeReportOnTheMainThread) {
    // Not a zip at all: only its size of 1234 bytes is asked for, and nothing is unpacked.
    serve.write("pkg.zip", std::string(1234, 'z'));
    AssetsManager m(server.url("/files/pkg.zip"), server.url("/text/v3"), storage(), patch());
    Recorder r;
    m.setDelegate(&r);
    m.checkUpdateAsync();
    m.getPackageSizeAsync();
    // Nothing may be reported before the main thread is pumped, however quickly the answers come
    // in.
    EXPECT_TRUE(r.checks.empty());
    // Waits for both answers, since nothing here fixes which of the two comes first.
    ASSERT_TRUE(varn_test::pumpMainThreadUntil([&] { return !r.checks.empty() && !r.sizes.empty(); }));
    EXPECT_EQ(r.checks, std::vector<bool>{true});
    // The braces make a list with the one element 1234; round brackets would make 1234 zeros.
    EXPECT_EQ(r.sizes, std::vector<double>{1234});
}

TEST_F(AssetsManagerTest, AnInterruptedInstallationIsFinishedOrDiscardedAtTheNextStart) {
    // Killed after the journal was written and one file moved: finished.
    dir.write("w/Patch/a.txt", "new a");
    dir.write("w/ZipDir/staging/sub/b.txt", "new b");
    // The first line carries the version to record, the others the files to move. a.txt is listed
    // but no longer in staging, which means it was moved already; recovery must accept that and
    // move only sub/b.txt.
    dir.write("w/ZipDir/install.journal", "record\tv5\na.txt\nsub/b.txt\n");
    UserDefaults::instance().setStringForKey(AssetsManager::kCurrentVersionKey, "v4");
    {
        // Constructing the manager is enough to run the recovery; no address and no update are
        // needed.
        AssetsManager m("", "", storage(), patch());
        EXPECT_EQ(m.getRecordedVersion(), "v5");
    }
    EXPECT_EQ(varn_test::readFile(patch() + "sub/b.txt"), "new b");
    EXPECT_FALSE(FileUtils::isDirectoryExist(storage() + "staging"));

    // Killed while unpacking, before the journal: the old version stands.
    dir.write("w/ZipDir/staging/a.txt", "half");
    AssetsManager::recoverInterruptedInstall(storage(), patch());
    EXPECT_EQ(varn_test::readFile(patch() + "a.txt"), "new a");
    EXPECT_FALSE(FileUtils::isDirectoryExist(storage() + "staging"));
    EXPECT_EQ(UserDefaults::instance().getStringForKey(AssetsManager::kCurrentVersionKey), "v5");
}

TEST_F(AssetsManagerTest, AStagingFolderThatCannotBeReadWholeInstallsNothing) {
    writeZip(serve.file("pkg.zip"), {{"scripts/main.lua", "print(2)"}, {"res/a.png", "a"}, {"res/b.png", "b"}});
    dir.write("w/Patch/old.txt", "old");
    AssetsManager m(server.url("/files/pkg.zip"), server.url("/text/v2"), storage(), patch());
    Recorder r;
    m.setDelegate(&r);
    ASSERT_TRUE(m.checkUpdate());
    varn_test::LogCapture log;
    // readdir returns null both at the end of a folder and on an error, and only errno tells them
    // apart. Taking this error for the end would install one picture of two and still record v2.
    varn_test::ReaddirFault fault("ZipDir/staging/res", 1);  // one entry, then EOVERFLOW
    m.update();
    ASSERT_TRUE(varn_test::pumpMainThreadUntil([&] { return r.successes || !r.errors.empty(); }));
    // Unpacking went well, so the code is the one for writing files and not kUncompress.
    EXPECT_EQ(r.errors, std::vector<int>{AssetsManagerDelegate::kCreateFile});
    EXPECT_EQ(r.successes, 0);
    // Makes sure the fault really struck, so that the error above has the intended cause.
    EXPECT_GT(fault.failures(), 0);
    EXPECT_EQ(UserDefaults::instance().getStringForKey(AssetsManager::kCurrentVersionKey), "");
    // main.lua lies in a folder that could be read, yet it is not installed either: one unreadable
    // folder holds back the whole package.
    EXPECT_EQ(varn_test::readFile(patch() + "scripts/main.lua"), "");
    EXPECT_EQ(varn_test::readFile(patch() + "old.txt"), "old");
    EXPECT_TRUE(log.contains("cannot read folder " + storage() + "staging/res/: " + std::strerror(EOVERFLOW)))
        << ::testing::PrintToString(log.lines());
}
