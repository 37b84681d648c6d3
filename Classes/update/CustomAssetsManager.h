#pragma once
// The update check over a chain of packages: reads the local version
// configuration, downloads the server's version list (once per object),
// selects the newer packages of this installation's platform and channel in
// document order, points the engine's assets manager at the first of them
// and builds the version record stored once it is installed. Repeating
// check and update installs the chain one package at a time.
//
// The statics (the cached configuration, the sub-channel override, the
// version file's key) are shared by the whole process and guarded by one
// lock of their own; one object's check and size jobs run one at a time
// (the base's job lock).
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "engine/update/AssetsManager.h"
#include "update/VersionConfig.h"

class CustomAssetsManager : public engine::AssetsManager {
public:
    // The version list is fetched from baseUrl + versionListName; packages
    // are downloaded into storagePath and installed into patchPath.
    CustomAssetsManager(const std::string& baseUrl, const std::string& versionListName,
                        const std::string& storagePath, const std::string& patchPath);
    ~CustomAssetsManager() override;

    // True when at least one newer package was selected; otherwise the
    // delegate hears error 1 (the list could not be fetched) or 2.
    bool checkUpdate() override;
    // Downloads and installs the first selected package (needs a ".zip").
    void update() override;
    // Total download size of the selected packages in bytes; 0 when any
    // size is unknown.
    double getPackageSize() override;
    int getPackageNum() override;
    // Re-reads the version file just installed; "fbi" when its fbi flag
    // changed, otherwise the record of the installed package.
    std::string getNewRecordResCode() override;
    // "fbi" when the staged version file's fbi flag differs from the
    // configuration in use, as getNewRecordResCode will find once installed.
    std::string recordForStaged(const std::string& stagingFolder, const std::string& record) override;

    // Any thread, without waiting for a running check.
    std::string getCurVersion();  // "%d.%d.%d"
    std::string getNewVersion();  // "%d.%d.%d" of the newest selected, 0.0.0 before a check

    const std::string& getBaseUrl() const { return baseUrl_; }
    const VersionInfo& getCurrentVersionInfo() const { return current_; }
    const VersionInfo& getNextVersionInfo() const { return next_; }
    const VersionInfo& getNewestVersionInfo() const { return newest_; }
    const std::vector<VersionInfo>& getPackageList() const { return packages_; }

    static std::vector<VersionInfo> ParseVersionXml(const char* text, size_t length);
    // A file read through the engine's file utilities.
    static std::vector<VersionInfo> ParseVersionXml(const std::string& path);

    // The local "version" file (plain XML or an AFLE container opened with
    // the version key); all empty when it cannot be read or parsed.
    static VersionConfig getVersionConfig();
    // The same from the bytes of a version file.
    static VersionConfig versionConfigFromBytes(const unsigned char* data, size_t size);
    // cached: the configuration read once and kept (with the sub-channel
    // override); not cached: empties the cache and reads the file afresh.
    static VersionConfig getDefaultVersionConfig(bool cached);
    // The 16 raw bytes of the MD5 of the data table named by the setting
    // "version_key_table" (read through the package manager), or "0" when
    // that table is empty or missing. Computed once.
    static std::string getVersionKeyHash();
    // Two lower-case hexadecimal digits per byte.
    static std::string base_64_encode(const unsigned char* bytes, size_t count);

    // The platform account manager's sub-channel; when not empty it
    // replaces the file's sub in the cached configuration.
    static void setUserDefinedSubChannelId(const std::string& id);
    static std::string getUserDefinedSubChannelId();
    // Empties the cached configuration (the next cached read loads the
    // file again).
    static void clearDefaultVersionConfig();
    // Forgets every static: the cache, the override and the key (tests).
    static void resetStatics();

private:
    std::string baseUrl_;
    // Guards current_ and newest_, which a check on a worker sets while the
    // main thread may read them.
    std::mutex versionsMutex_;
    std::atomic<int> packageCount_{0};
    VersionInfo current_;
    VersionInfo next_;
    VersionInfo newest_;
    std::vector<VersionInfo> packages_;
    std::string versionListText_;
};
