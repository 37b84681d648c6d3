#pragma once
// A game folder, a writable folder, a local update server and a Lua
// runtime booted the way start-up boots it (World::initLuaEngine: search
// paths with "Patch" first), for the update tests. Packages and version
// lists are made by the tests under `serve`, which the server publishes
// below its base URL ("files/...", "truncated/...", "stall/<ms>/...").

#include <string>
#include <vector>

#include "engine/platform/DirectoryList.h"
#include "script/host_fixture.h"
#include "support/LocalHttpServer.h"
#include "support/ZipWriter.h"
#include "update/CustomAssetsManager.h"
#include "update/UpdateLayer.h"
#include "update/VersionConfig.h"

struct ListEntry {
    const char* tag;  // element name: any name is a package entry
    std::string platform, pub, url;
    int major, minor, tiny;
};

class UpdateFixture : public HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        CustomAssetsManager::resetStatics();
        UpdateLayer::setConnectionTimeout(3);
        UpdateLayer::setTimeoutForRead(10);
        UpdateLayer::setDownloadTimeoutForRead(300);
        engine::AssetsManager::setStepObserver(nullptr);
    }
    void TearDown() override {
        HostFixture::TearDown();
        CustomAssetsManager::resetStatics();
        engine::Settings::instance().set("version_key_table", "data/version_key.tsv");
    }

    // The shipped version file (plain XML), with a sub-channel.
    void shipVersion(int major, int minor, int tiny, const std::string& sub = "", bool fbi = false) {
        game.write("assets/version", versionXml(major, minor, tiny, sub, fbi));
    }
    static std::string versionXml(int major, int minor, int tiny, const std::string& sub = "", bool fbi = false) {
        return "<?xml version=\"1.0\"?>\n<conf platform=\"desktop\" pub=\"test\" sub=\"" + sub + "\" major=\"" +
               std::to_string(major) + "\" minor=\"" + std::to_string(minor) + "\" tiny=\"" + std::to_string(tiny) +
               "\" fbi=\"" + (fbi ? "true" : "false") + "\"/>\n";
    }
    void publishList(const std::string& name, const std::vector<ListEntry>& entries) {
        std::string xml = "<?xml version=\"1.0\"?>\n<all>\n";
        for (const ListEntry& e : entries) {
            xml += std::string("  <") + e.tag + " platform=\"" + e.platform + "\" pub=\"" + e.pub + "\" url=\"" +
                   e.url + "\" major=\"" + std::to_string(e.major) + "\" minor=\"" + std::to_string(e.minor) +
                   "\" tiny=\"" + std::to_string(e.tiny) + "\"/>\n";
        }
        serve.write(name, xml + "</all>\n");
    }
    void publishZip(const std::string& name, const varn_test::ZipEntries& entries) {
        ASSERT_TRUE(varn_test::writeZip(serve.file(name), entries));
    }

    // The search paths as start-up sets them (without booting Lua).
    void useStartupSearchPaths() {
        engine::FileUtils::instance().setSearchPaths({writable.path() + "Patch", "assets"});
    }
    std::string base() const { return server.url("/"); }
    std::string record() { return engine::UserDefaults::instance().getStringForKey("current-version-code"); }
    std::string visible(const std::string& name) {
        engine::FileUtils& files = engine::FileUtils::instance();
        files.purgeCachedEntries();
        return files.getStringFromFile(name);
    }

    // Entries of a folder (without "." and ".."); -1 when it is missing or unreadable.
    static int opendirEntries(const std::string& folder) {
        std::vector<std::string> names;
        return engine::listDirectory(folder, &names) ? int(names.size()) : -1;
    }

    varn_test::ScratchDir serve;
    varn_test::LocalHttpServer server{serve.path()};
};

// Collects what a manager reports.
struct ReportLog : engine::AssetsManagerDelegate {
    std::vector<int> errors;
    int successes = 0;
    void onError(int code) override { errors.push_back(code); }
    void onSuccess() override { ++successes; }
};
