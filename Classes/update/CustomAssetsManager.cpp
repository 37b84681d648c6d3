/*
 * Works out which server packages are newer than the installed version and hands the first of them
 * to the base class for download. A check combines the cached configuration with the recorded
 * version, filters the parsed list, then sets the package URL and the version record, so
 * checkUpdate must succeed before update or getPackageSize has anything to work on. After an
 * installation, getNewRecordResCode rereads the version file and empties the cached configuration
 * that the next check starts from. That cache and the file key are process-wide, while the list
 * and the selection belong to one object.
 */
#include "update/CustomAssetsManager.h"

#include <curl/curl.h>
#include <openssl/evp.h>

#include <memory>
#include <mutex>

#include "engine/base/Log.h"
#include "engine/base/Settings.h"
#include "engine/platform/FileUtils.h"
#include "pack/AFile.h"
#include "pack/CAPackageManager.h"
#include "utilities/StringConverter.h"
#include "utilities/StringUtil.h"

namespace {

const char* const kVersionFile = "version";
const char* const kVersionKeyTableSetting = "version_key_table";

// The mutex is recursive because the calls nest: getDefaultVersionConfig holds it while reading
// the file, and that path reaches getVersionKeyHash, which locks it again. A plain mutex would
// deadlock there.
struct Statics {
    std::recursive_mutex mutex;
    VersionConfig defaultConf;
    std::string userDefinedSubChannelId;
    std::string versionKeyHash;
    bool keyComputed = false;
};

// The object is built on first use, so callers running during static initialization find it ready,
// and C++11 makes that construction thread-safe.
Statics& statics() {
    static Statics s;
    return s;
}

// The digest is raw and may contain zero bytes, hence the explicit length. A failed digest gives
// an empty string, which getVersionKeyHash replaces with "0".
std::string md5Bytes(const std::string& data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), digest, &length, EVP_md5(), nullptr) != 1) return std::string();
    return std::string(reinterpret_cast<const char*>(digest), length);
}

// The version the configuration names (no package URL).
VersionInfo versionOf(const VersionConfig& conf) {
    VersionInfo v;
    v.platform = conf.platform;
    v.pub = conf.pub;
    v.sub = conf.sub;
    v.major = conf.major;
    v.minor = conf.minor;
    v.tiny = conf.tiny;
    return v;
}

// A list entry may carry pub and sub joined in its pub field. With pub "10" and sub "2" installed,
// an entry for "102" leaves here with "10" and "2" again, keeping its own version numbers and URL.
VersionInfo withChannelOf(const VersionConfig& conf, const VersionInfo& entry) {
    VersionInfo v = entry;
    v.platform = conf.platform;
    v.pub = conf.pub;
    v.sub = conf.sub;
    return v;
}

}  // namespace

CustomAssetsManager::CustomAssetsManager(const std::string& baseUrl, const std::string& versionListName,
                                         const std::string& storagePath, const std::string& patchPath)
    : engine::AssetsManager(baseUrl, versionListName, storagePath, patchPath), baseUrl_(baseUrl) {
    // The parts are joined as they stand, so baseUrl must bring its own trailing slash. Package
    // URLs are built from it in the same way.
    setVersionFileUrl(baseUrl + versionListName);
}

// A check still running on a worker reads this object's fields.
CustomAssetsManager::~CustomAssetsManager() { stopWorkers(); }

std::vector<VersionInfo> CustomAssetsManager::ParseVersionXml(const char* text, size_t length) {
    return parseVersionList(text, length);
}

std::vector<VersionInfo> CustomAssetsManager::ParseVersionXml(const std::string& path) {
    size_t size = 0;
    // The returned array belongs to the caller, and the unique_ptr frees it on every path. An
    // unreadable file gives an empty list, the same as a list without entries.
    std::unique_ptr<unsigned char[]> data(engine::FileUtils::instance().getFileData(path, "rb", &size));
    if (!data) return {};
    return parseVersionList(reinterpret_cast<const char*>(data.get()), size);
}

std::string CustomAssetsManager::getVersionKeyHash() {
    Statics& s = statics();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    if (!s.keyComputed) {
        const std::string table = engine::Settings::instance().getString(kVersionKeyTableSetting);
        std::string data;
        if (!table.empty()) {
            unsigned long size = 0;
            data = CAPackageManager::sharedAPackageManager()->GetFileData(table.c_str(), size);
        }
        // The fallback "0" is cached like a real key, so a table that appears later goes unnoticed
        // until resetStatics.
        s.versionKeyHash = data.empty() ? std::string("0") : md5Bytes(data);
        if (s.versionKeyHash.empty()) s.versionKeyHash = "0";
        s.keyComputed = true;
    }
    return s.versionKeyHash;
}

VersionConfig CustomAssetsManager::getVersionConfig() {
    engine::FileUtils& files = engine::FileUtils::instance();
    size_t size = 0;
    // A missing file leaves data null, which versionConfigFromBytes answers with an empty
    // configuration.
    std::unique_ptr<unsigned char[]> data(files.getFileData(files.fullPathForFilename(kVersionFile), "rb", &size));
    return versionConfigFromBytes(data.get(), size);
}

VersionConfig CustomAssetsManager::versionConfigFromBytes(const unsigned char* data, size_t size) {
    VersionConfig config;
    // The upper bound protects the cast to unsigned int below, which would cut a larger size
    // short.
    if (!data || size == 0 || size > 0xFFFFFFFFu) return config;
    // An AFLE container under the version key, or else the plain text.
    unsigned int opened = 0;
    // A null result is the only sign that the bytes were not opened as a container, so a container
    // that fails to open also goes to the plain-text parser.
    std::unique_ptr<unsigned char[]> text(
        AFile::DecryptBuffer(data, static_cast<unsigned int>(size), opened, getVersionKeyHash()));
    if (text) {
        parseVersionConfig(reinterpret_cast<const char*>(text.get()), opened, &config);
    } else {
        parseVersionConfig(reinterpret_cast<const char*>(data), size, &config);
    }
    return config;
}

VersionConfig CustomAssetsManager::getDefaultVersionConfig(bool cached) {
    Statics& s = statics();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    // The file counts as not loaded while platform and pub are both empty, so a failed read is
    // tried again on the next call. The override is applied on every cached read, which lets an id
    // set after loading still take effect.
    if (cached) {
        if (s.defaultConf.platform.empty() && s.defaultConf.pub.empty()) s.defaultConf = getVersionConfig();
        if (!s.userDefinedSubChannelId.empty()) s.defaultConf.sub = s.userDefinedSubChannelId;
        return s.defaultConf;
    }
    // The emptied cache makes the next cached call load the file again. The value returned here
    // comes straight from the file, without the sub-channel override.
    s.defaultConf = VersionConfig();
    if (!s.userDefinedSubChannelId.empty()) s.defaultConf.sub = s.userDefinedSubChannelId;
    return getVersionConfig();
}

void CustomAssetsManager::setUserDefinedSubChannelId(const std::string& id) {
    std::lock_guard<std::recursive_mutex> lock(statics().mutex);
    statics().userDefinedSubChannelId = id;
}

std::string CustomAssetsManager::getUserDefinedSubChannelId() {
    std::lock_guard<std::recursive_mutex> lock(statics().mutex);
    return statics().userDefinedSubChannelId;
}

void CustomAssetsManager::clearDefaultVersionConfig() {
    std::lock_guard<std::recursive_mutex> lock(statics().mutex);
    statics().defaultConf = VersionConfig();
}

void CustomAssetsManager::resetStatics() {
    Statics& s = statics();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    s.defaultConf = VersionConfig();
    s.userDefinedSubChannelId.clear();
    s.versionKeyHash.clear();
    s.keyComputed = false;
}

std::string CustomAssetsManager::base_64_encode(const unsigned char* bytes, size_t count) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(count * 2);
    // The high four bits come first: the bytes 0x0a and 0xff give "0aff".
    for (size_t i = 0; i < count; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0f];
    }
    return text;
}

bool CustomAssetsManager::checkUpdate() {
    if (getVersionFileUrl().empty()) return false;
    // The handle is created only to learn whether libcurl can start. If it cannot, the check fails
    // without telling the delegate.
    if (CURL* probe = curl_easy_init()) {
        curl_easy_cleanup(probe);
    } else {
        return false;
    }

    const VersionConfig conf = getDefaultVersionConfig(true);

    // The installed version: the record of the last installed package when
    // it has its five parts, else the local version file.
    VersionInfo current = versionOf(conf);
    // Only the numbers come from the record; platform, pub and sub stay those of the
    // configuration. A record of "a:b:1:4:2" gives 1.4.2, while "fbi" has a single part and leaves
    // the version file's numbers in place.
    const std::vector<std::string> parts = CStringUtil::split(getRecordedVersion(), ":");
    if (parts.size() >= 5) {
        current.major = CStringConverter::parseInt(parts[2]);
        current.minor = CStringConverter::parseInt(parts[3]);
        current.tiny = CStringConverter::parseInt(parts[4]);
    }
    {
        // The lock covers just this assignment, so getCurVersion does not wait for the download
        // below.
        std::lock_guard<std::mutex> lock(versionsMutex_);
        current_ = current;
    }

    if (versionListText_.empty()) {
        std::string text;
        if (!fetchText(getVersionFileUrl(), &text)) {
            // A list cut off by the failure is never kept for the next check.
            reportError(engine::AssetsManagerDelegate::kNetwork);
            return false;
        }
        versionListText_ = text;
    }

    const std::vector<VersionInfo> entries = parseVersionList(versionListText_.data(), versionListText_.size());
    // The old selection is dropped only once a list is at hand; a failed download returns earlier
    // and leaves it as it was.
    packages_.clear();
    VersionInfo newest;
    const uint32_t currentCode = versionCode(current);
    const std::string pubAndSub = current.pub + current.sub;
    uint32_t last = 0;
    // Codes must rise strictly through the document. With an installed code of 100 and matching
    // entries 101, 103, 102, 104, the loop keeps 101, 103 and 104; next_ becomes 101 and newest
    // 104. The entry 102 is skipped because 103 came before it.
    for (const VersionInfo& entry : entries) {
        if (entry.platform != current.platform) continue;
        if (entry.pub != current.pub && entry.pub != pubAndSub) continue;
        const uint32_t code = versionCode(entry);
        if (code <= currentCode || code <= last) continue;
        // This must run before push_back, since the empty list is what marks the first accepted
        // entry.
        if (packages_.empty()) next_ = withChannelOf(conf, entry);
        newest = withChannelOf(conf, entry);
        packages_.push_back(entry);
        last = code;
    }
    packageCount_ = static_cast<int>(packages_.size());
    // When nothing was selected, newest_ keeps its earlier value, so getNewVersion still reports
    // the newest package of a previous check.
    if (!packages_.empty()) {
        std::lock_guard<std::mutex> lock(versionsMutex_);
        newest_ = newest;
    }
    if (packages_.empty()) {
        reportError(engine::AssetsManagerDelegate::kNoNewVersion);
        return false;
    }
    setPackageUrl(baseUrl_ + next_.url);
    setVersionRecord(versionRecord(next_));
    return true;
}

void CustomAssetsManager::update() {
    // The lock is declared at function level so that it is still held while the base class's
    // update runs.
    std::unique_lock<std::recursive_mutex> lock;
    if (!lockJobsOrRetry(&lock, &engine::AssetsManager::update)) return;
    // Before a successful check the URL may be empty, and the call then ends silently. The text
    // may stand anywhere in the URL, so a query after ".zip" is accepted.
    if (getPackageUrl().find(".zip") == std::string::npos) return;
    engine::AssetsManager::update();
}

double CustomAssetsManager::getPackageSize() {
    double total = 0;
    for (const VersionInfo& package : packages_) {
        // Starting at -1 means that a request which succeeds without supplying a length still
        // counts as unknown.
        double length = -1;
        // An unknown size (a failed request, no length given) makes the
        // total unknown too: 0, never a sum with holes in it.
        if (!fetchContentLength(baseUrl_ + package.url, &length) || length < 0) return 0;
        total += length;
    }
    return total;
}

// The count is a separate atomic so that it can be read while a check rebuilds packages_.
int CustomAssetsManager::getPackageNum() { return packageCount_; }

std::string CustomAssetsManager::getNewRecordResCode() {
    // Cached lookups are dropped first so that the version file is searched for anew after the
    // installation.
    engine::FileUtils::instance().purgeCachedEntries();
    const VersionConfig installed = getVersionConfig();
    {
        Statics& s = statics();
        std::lock_guard<std::recursive_mutex> lock(s.mutex);
        // The comparison needs the configuration from before the installation, so it comes before
        // the cache is emptied. The emptied cache then makes the next check read the new file.
        if (installed.fbi != s.defaultConf.fbi) setVersionRecord("fbi");
        s.defaultConf = VersionConfig();
    }
    return getVersionRecord();
}

std::string CustomAssetsManager::recordForStaged(const std::string& stagingFolder, const std::string& record) {
    // The folder and file name are joined directly, so stagingFolder must end with a separator.
    // The cached configuration is only compared here and stays in place for getNewRecordResCode.
    size_t size = 0;
    std::unique_ptr<unsigned char[]> data(
        engine::FileUtils::instance().getFileDataFromDisk(stagingFolder + kVersionFile, "rb", &size));
    // Without a version file in the package the installed one stays.
    if (!data) return record;
    const VersionConfig staged = versionConfigFromBytes(data.get(), size);
    std::lock_guard<std::recursive_mutex> lock(statics().mutex);
    return staged.fbi != statics().defaultConf.fbi ? std::string("fbi") : record;
}

std::string CustomAssetsManager::getCurVersion() {
    std::lock_guard<std::mutex> lock(versionsMutex_);
    // 0.0.0 stands for a version not filled in yet. The statics' lock is taken here while
    // versionsMutex_ is held, so no code may take the two in the opposite order; checkUpdate reads
    // the configuration before it locks versionsMutex_.
    if (current_.major == 0 && current_.minor == 0 && current_.tiny == 0) {
        current_ = versionOf(getDefaultVersionConfig(true));
    }
    return versionText(current_.major, current_.minor, current_.tiny);
}

std::string CustomAssetsManager::getNewVersion() {
    std::lock_guard<std::mutex> lock(versionsMutex_);
    return versionText(newest_.major, newest_.minor, newest_.tiny);
}
