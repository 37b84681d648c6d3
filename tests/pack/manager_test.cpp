// The package manager over "data.pkg" with its fall-back to plain files, the
// engine's file-read hook, and the scripts' archive registry.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "PackTestSupport.h"
#include "engine/platform/FileUtils.h"
#include "content/pack/APkgWriter.h"
#include "pack/CAPackageManager.h"
#include "pack/CResPackManager.h"
#include "pack/PackageFileHook.h"
#include "support/TestSupport.h"

using namespace pack_test;

namespace {

// A game folder as the search path, with a data.pkg and plain files.
class GameFolder : public ::testing::Test {
protected:
    // The scratch folder is the only search path. The managers are not touched here, so each test
    // can write its archives before first use opens them.
    void SetUp() override {
        packageKey();
        auto& files = engine::FileUtils::instance();
        files.setSearchPaths({dir.path()});
        files.purgeCachedEntries();
    }
    // Managers and hook belong to the process and would outlive the folder, so the next test would
    // meet an instance made for this one. Both releases run after every test, also where a manager
    // was never asked for.
    void TearDown() override {
        pack::removePackageFileHook();
        CAPackageManager::Release();
        CResPackManager::Release();
        engine::FileUtils::instance().setSearchPaths({});
    }
    void writeDataPkg() {
        // The file both.txt has a different text in each place, so the text read tells which
        // source answered.
        dir.write("data.pkg", archiveOf({{"both.txt", "from archive"}, {"only-pkg.txt", "packed"}}));
        dir.write("both.txt", "from disk");
        dir.write("only-disk.txt", "plain");
    }
    varn_test::ScratchDir dir;
};

}  // namespace

TEST_F(GameFolder, ArchiveBeforeDiskAndNeitherGivesEmpty) {
    writeDataPkg();
    varn_test::LogCapture log;
    // The first call creates the instance and opens data.pkg, so the log capture has to stand
    // before it. Later calls give the same pointer.
    CAPackageManager* m = CAPackageManager::sharedAPackageManager();
    EXPECT_TRUE(log.contains("CAPackageManager::Init ok!"));
    EXPECT_EQ(CAPackageManager::sharedAPackageManager(), m);

    unsigned long size = 0;
    EXPECT_EQ(m->GetFileData("both.txt", size), "from archive");
    EXPECT_EQ(size, 12u);
    EXPECT_EQ(m->GetFileData("only-disk.txt", size), "plain");
    EXPECT_EQ(size, 5u);
    // A miss sets the size to 0 and does not leave the 5 of the read before.
    EXPECT_EQ(m->GetFileData("nowhere.txt", size), "");
    EXPECT_EQ(size, 0u);

    // The raw form hands over an array that the caller must delete. It looks in the archive alone:
    // only-disk.txt gives null here although GetFileData finds it.
    std::unique_ptr<unsigned char[]> raw(m->_GetFileData("only-pkg.txt", size));
    ASSERT_TRUE(raw);
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(m->_GetFileData("only-disk.txt", size), nullptr);
    EXPECT_EQ(size, 0u);

    EXPECT_TRUE(m->isFileExist("only-pkg.txt"));
    EXPECT_TRUE(m->isFileExist("only-disk.txt"));
    EXPECT_FALSE(m->isFileExist("nowhere.txt"));
    EXPECT_TRUE(log.contains("filename:nowhere.txt"));
    EXPECT_EQ(m->GetLastError(), "can't find file");
}

TEST_F(GameFolder, ReleaseThenUseLoadsAFreshInstance) {
    writeDataPkg();
    unsigned long size = 0;
    EXPECT_EQ(CAPackageManager::sharedAPackageManager()->GetFileData("only-pkg.txt", size), "packed");
    CAPackageManager::Release();
    // The new archive has the same member with another text, so an index or data kept from the
    // released instance would show.
    dir.write("data.pkg", archiveOf({{"only-pkg.txt", "repacked"}}));
    EXPECT_EQ(CAPackageManager::sharedAPackageManager()->GetFileData("only-pkg.txt", size), "repacked");
}

TEST_F(GameFolder, MissingArchiveIsSaidOnceAndFallsBackToPlainFiles) {
    dir.write("only-disk.txt", "plain");
    varn_test::LogCapture log;
    CAPackageManager* m = CAPackageManager::sharedAPackageManager();
    unsigned long size = 0;
    EXPECT_EQ(m->GetFileData("only-disk.txt", size), "plain");
    CAPackageManager::Release();
    CAPackageManager::sharedAPackageManager();
    size_t told = 0;
    for (const std::string& line : log.lines()) {
        EXPECT_EQ(line.find("Init error"), std::string::npos) << line;
        told += line.find("no data.pkg") != std::string::npos;
    }
    EXPECT_EQ(told, 1u) << "said once, however often the manager is made";

    // An archive that is there but does not open is still an error.
    dir.write("data.pkg", "not an archive");
    CAPackageManager::Release();
    log.clear();
    CAPackageManager::sharedAPackageManager();
    EXPECT_TRUE(log.contains("CAPackageManager::Init error:")) << "a damaged data.pkg is an error";
}

TEST_F(GameFolder, EngineReadsGoThroughTheArchive) {
    writeDataPkg();
    pack::installPackageFileHook();
    auto& files = engine::FileUtils::instance();
    EXPECT_EQ(files.getStringFromFile("both.txt"), "from archive");
    EXPECT_EQ(files.getStringFromFile("only-disk.txt"), "plain");
    EXPECT_EQ(files.getStringFromFile("nowhere.txt"), "");

    // Worker threads read through the hook as well (the manager locks).
    std::atomic<int> good{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&] {
            // Odd rounds read from the archive and even ones from disk, so both ways run at the
            // same time. A read counts 1 when it brings any text.
            for (int i = 0; i < 50; ++i) good += files.getStringFromFile(i % 2 ? "only-pkg.txt" : "only-disk.txt").size() > 0;
        });
    for (auto& w : workers) w.join();
    // Four threads with 50 reads each; one empty answer makes the sum fall short.
    EXPECT_EQ(good.load(), 200);

    pack::removePackageFileHook();
    // The same name now gives the disk's text, so the archive's answer was not kept by the file
    // utilities.
    EXPECT_EQ(files.getStringFromFile("both.txt"), "from disk");
}

TEST_F(GameFolder, RegistryFindsByNameInOrderAndByReference) {
    dir.write("a.pkg", archiveOf({{"x.png", "x of a"}, {"empty.txt", ""}}));
    dir.write("b.pkg", archiveOf({{"x.png", "x of b"}, {"y.txt", "y of b"}}));
    varn_test::LogCapture log;
    CResPackManager* r = CResPackManager::sharedResPackManager();
    // The archive b.pkg goes in first, yet the search for x.png below answers from a.pkg: being
    // registered first does not win.
    EXPECT_TRUE(r->RegisterResPackage("b.pkg"));
    EXPECT_TRUE(r->RegisterResPackage("a.pkg"));
    // Cleared so that the missing message can only concern the repeated call, which still reports
    // success.
    log.clear();
    EXPECT_TRUE(r->RegisterResPackage("a.pkg"));
    EXPECT_FALSE(log.contains("Register res package ok!"));  // opened once

    unsigned long size = 0;
    EXPECT_EQ(r->GetFileData("x.png", size), "x of a");
    EXPECT_EQ(r->GetFileData("x.png", size), "x of a");  // each read opens and closes the file
    // A reference has the form pkg:archive:member and goes past the search order, so it reaches
    // the x.png that the plain name does not.
    EXPECT_EQ(r->GetFileData("pkg:b.pkg:x.png", size), "x of b");
    EXPECT_EQ(r->GetFileData("pkg::b.pkg::x.png", size), "x of b");  // runs of ':' count as one
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(r->GetFileData("y.txt", size), "y of b");
    EXPECT_EQ(r->GetFileExistedInResPkgName("y.txt"), "b.pkg");
    // An empty member reads just like a miss, with no text and size 0, so a caller cannot tell the
    // two apart from this answer.
    EXPECT_EQ(r->GetFileData("empty.txt", size), "");
    EXPECT_EQ(size, 0u);

    log.clear();
    // The archive c.pkg is neither registered nor in the folder. The existence check and the read
    // each log this with their own message.
    EXPECT_FALSE(r->isFileExist("pkg:c.pkg:x.png"));
    EXPECT_TRUE(log.contains("CResPackManager::isFileExistedInResPkgs can't load pkg: c.pkg"));
    EXPECT_EQ(r->GetFileData("pkg:c.pkg:x.png", size), "");
    EXPECT_TRUE(log.contains("CResPackManager::GetFileDataFromResPkg can't load res_pkg:c.pkg"));

    // A reference whose file is not in the named archive falls back to a
    // search for the whole text.
    EXPECT_EQ(r->GetFileExistedInResPkgName("pkg:a.pkg:y.txt"), "");
    log.clear();
    // The file y.txt is in b.pkg, but the second search uses the whole reference as a name, so the
    // other archive's file is not handed out in its place.
    EXPECT_EQ(r->GetFileData("pkg:a.pkg:y.txt", size), "");
    EXPECT_TRUE(log.contains("CResPackManager::GetFileDataFromResPkg can't load file:y.txt from res_pkg:a.pkg"));
    EXPECT_EQ(r->GetFileData("nowhere", size), "");
    EXPECT_TRUE(log.contains("CResPackManager::GetFileDataFromResPkg can't find file in packages, filename: nowhere"));

    log.clear();
    EXPECT_FALSE(r->RegisterResPackage("nope.pkg"));
    // The registry's message carries the archive's own error text at its end.
    EXPECT_TRUE(log.contains(
        "CResPackManager::RegisterResPackage can't Register res package: nope.pkg error:Failed open pack file : nope.pkg"));

    CResPackManager::Release();
    // The archives are still on disk, but a new registry starts without the earlier registrations.
    EXPECT_FALSE(CResPackManager::sharedResPackManager()->isFileExist("x.png"));
}

TEST_F(GameFolder, RegistryRefusesBrokenArchivesWithTheArchiveMessages) {
    std::string bad = archiveOf({{"x.png", "x"}});
    // The first byte lies before both the enciphered part and the bytes under the checksum, so the
    // flag check is what refuses this file.
    bad[0] = 'Z';
    dir.write("bad.pkg", bad);
    varn_test::LogCapture log;
    EXPECT_FALSE(CResPackManager::sharedResPackManager()->RegisterResPackage("bad.pkg"));
    // This message has the full path, unlike the one for an archive that was not found, which
    // repeats the name as given.
    EXPECT_TRUE(log.contains("error:check pack header flag error! pack file : " + dir.file("bad.pkg")));
}
