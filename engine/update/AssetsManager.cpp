#include "engine/update/AssetsManager.h"

#include <curl/curl.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <fstream>
#include <sstream>

#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/network/TransferOptions.h"
#include "engine/platform/DirectoryList.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefaults.h"
#include "engine/update/ZipUnpacker.h"

namespace engine {

namespace {
// The staging name ends in a slash because entry paths are appended to it without a separator.
const char* kZipName = "patch.zip";
const char* kStagingName = "staging/";
const char* kJournalName = "install.journal";

std::atomic<AssetsManager::StepObserver> gStepObserver{nullptr};

// The storage folders of the managers alive in this process (never
// destroyed: a manager may outlive the other statics at exit).
struct LiveManagers {
    std::mutex mutex;
    // A multiset, because two managers may share one storage folder: each adds its own entry, and
    // recovery stays blocked until the last one is removed.
    std::multiset<std::string> storage;
};
LiveManagers& liveManagers() {
    static LiveManagers* live = new LiveManagers;
    return *live;
}

// An empty path stays empty rather than becoming "/", which would point later joins at the
// filesystem root.
std::string withSlash(std::string dir) {
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

// Walks depth first and appends the paths of regular files, relative to `root`. A subfolder gets
// its slash before the recursion, so "a/" plus "b.png" gives "a/b.png". A folder that cannot be
// listed ends the walk with false, and `out` then holds only what was found so far.
bool listFiles(const std::string& root, const std::string& relative, std::vector<std::string>* out,
               std::string* error) {
    std::vector<std::string> names;
    if (!listDirectory(root + relative, &names, error)) return false;
    for (const std::string& n : names) {
        std::string rel = relative + n;
        struct stat st;
        // lstat does not follow links, so a symbolic link counts neither as a folder nor as a file
        // here, and a linked folder cannot send the recursion round in circles.
        if (::lstat((root + rel).c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            if (!listFiles(root, rel + "/", out, error)) return false;
        } else if (S_ISREG(st.st_mode)) {
            out->push_back(rel);
        }
    }
    return true;
}

// Moves what is still staged into the patch folder, then records the
// version. Every step can run again after a kill: a file already moved is
// simply no longer in the staging folder. A move that fails stops there:
// the journal stays (the next start tries again), the record is not
// written, and the file stays staged.
bool applyJournal(const std::string& storage, const std::string& patch) {
    std::ifstream in(storage + kJournalName);
    std::string line, record;
    std::getline(in, line);
    // The first line carries the record: "record\t1.2" gives "1.2" once the seven-character prefix
    // is dropped. The lines after it are paths relative to the staging folder.
    if (line.compare(0, 7, "record\t") == 0) record = line.substr(7);
    std::string staging = storage + kStagingName;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        std::string from = staging + line, to = patch + line;
        struct stat st;
        if (::stat(from.c_str(), &st) != 0) continue;
        // rename() does not create missing parents. For the patch folder "p/" and the line
        // "a/b.png", the part before the last slash is "p/a".
        FileUtils::createDirectory(to.substr(0, to.find_last_of('/')));
        // An existing target is replaced in one step. rename() works only within one filesystem,
        // so the storage and patch folders have to share one.
        if (std::rename(from.c_str(), to.c_str()) != 0) {
            log("AssetsManager: cannot install %s: %s", to.c_str(), std::strerror(errno));
            return false;
        }
        AssetsManager::notifyStep("install file");
    }
    // Stored only after the whole list has been gone through, so a kill during the moves leaves
    // the old record in place next to the journal.
    UserDefaults::instance().setStringForKey(AssetsManager::kCurrentVersionKey, record);
    AssetsManager::notifyStep("record current");
    UserDefaults::instance().setStringForKey(AssetsManager::kDownloadedVersionKey, "");
    AssetsManager::notifyStep("record downloaded");
    // While the journal exists, the next start replays it, and a replay with nothing left to move
    // just stores the same records again. It therefore goes after both records; staging files left
    // behind once it is gone are simply discarded.
    FileUtils::removeFile(storage + kJournalName);
    AssetsManager::notifyStep("journal removed");
    FileUtils::removeDirectory(staging);
    FileUtils::removeFile(storage + kZipName);
    return true;
}

// Why `relative` cannot be moved to `patch + relative` (empty when it can):
// a plain file where one of its folders must go, or a folder in its place.
std::string installObstacle(const std::string& patch, const std::string& relative) {
    struct stat st;
    // Tests each parent in turn: for "a/b/c.png" these are "a" and "a/b". A missing folder is no
    // obstacle, since applyJournal() creates it.
    for (size_t slash = relative.find('/'); slash != std::string::npos; slash = relative.find('/', slash + 1)) {
        const std::string folder = patch + relative.substr(0, slash);
        if (::stat(folder.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) return folder + " is a file, not a folder";
    }
    const std::string target = patch + relative;
    // A plain file at the target is acceptable because the rename replaces it; a folder there
    // would make the rename fail.
    if (::stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return target + " is a folder";
    return std::string();
}

// Owns one libcurl handle for the length of a scope. The handle is null when libcurl cannot create
// it, so callers test it before the transfer; the cleanup accepts null.
struct Transfer {
    CURL* curl = curl_easy_init();
    ~Transfer() { curl_easy_cleanup(curl); }
};

// `total` bounds the whole transfer (version lists, sizes); 0: none.
void commonOptions(CURL* c, const std::string& url, unsigned connect, unsigned total) {
    applyCommonTransferOptions(c);
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    if (connect) curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(connect));
    if (total) curl_easy_setopt(c, CURLOPT_TIMEOUT, static_cast<long>(total));
}

bool performOk(CURL* c) {
    // CURLE_OK only says that the transfer went through. A 404 page arrives that way too, so the
    // status code is checked as well.
    if (curl_easy_perform(c) != CURLE_OK) return false;
    long code = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &code);
    return code == 0 || (code >= 200 && code < 300);  // 0: a file:// transfer
}

// libcurl may deliver one body in several calls, so the data is appended. Returning any other
// number than the bytes received would abort the transfer.
size_t appendText(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// The package being downloaded: the part file, where a range request
// resumes it, and what the first reply said about it. The part file is kept
// after a failure only beside a note of its record, URL and whole size, so
// that a resumed download can only ever continue the very same package.
struct PartialDownload {
    CURL* curl = nullptr;
    FILE* out = nullptr;
    std::string partPath, notePath;
    std::string note;           // "record\turl\t" before the size
    uint64_t resumeFrom = 0;    // bytes asked to be skipped (0: a fresh start)
    uint64_t expected = 0;      // the whole package, 0 when the server gave no size
    bool checked = false;       // the reply's status was looked at
    bool refused = false;       // a reply that does not continue the part
};

bool readNote(const std::string& path, std::string* note, uint64_t* size) {
    std::ifstream in(path);
    std::string line;
    if (!std::getline(in, line)) return false;
    const size_t tab = line.rfind('\t');
    if (tab == std::string::npos) return false;
    *note = line.substr(0, tab + 1);
    char* end = nullptr;
    *size = std::strtoull(line.c_str() + tab + 1, &end, 10);
    return end && *end == '\0' && *size > 0;
}

// At the first body bytes: a resumed transfer must be a 206 continuing at
// the part's end; a 200 starts the part over. The whole size goes into the
// note, so that a later failure can resume.
bool startPartial(PartialDownload* d) {
    d->checked = true;
    long code = 0;
    curl_easy_getinfo(d->curl, CURLINFO_RESPONSE_CODE, &code);
    curl_off_t length = -1;
    curl_easy_getinfo(d->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (d->resumeFrom && code == 206) {
        if (length <= 0 || d->resumeFrom + static_cast<uint64_t>(length) != d->expected) return false;
        return true;
    }
    if (code != 200 && code != 0) return true;  // an HTTP error: performOk fails it
    if (d->resumeFrom) {
        // The server sent the whole package: start the part over.
        if (!(d->out = std::freopen(d->partPath.c_str(), "wb", d->out))) return false;
        d->resumeFrom = 0;
    }
    d->expected = length > 0 ? static_cast<uint64_t>(length) : 0;
    if (d->expected) {
        std::ofstream note(d->notePath, std::ios::trunc);
        note << d->note << d->expected << "\n";
    } else {
        FileUtils::removeFile(d->notePath);
    }
    return true;
}

size_t writeFile(char* data, size_t size, size_t count, void* user) {
    auto* d = static_cast<PartialDownload*>(user);
    if (!d->checked && !startPartial(d)) {
        d->refused = true;
        return 0;
    }
    size_t written = std::fwrite(data, size, count, d->out) * size;
    AssetsManager::notifyStep("download chunk");
    return written;
}

struct DownloadProgress {
    AssetsManager* manager = nullptr;
    const std::atomic<bool>* cancel = nullptr;
    int lastPercent = -1;
    std::function<void(double, double)> report;
    double offset = 0;  // bytes a resumed transfer does not fetch again
    // A stalled link: no byte for this many seconds ends the transfer (0: never).
    unsigned stallSeconds = 0;
    curl_off_t lastBytes = -1;
    std::chrono::steady_clock::time_point lastByteAt;
};

int onTransferProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto* p = static_cast<DownloadProgress*>(user);
    if (p->cancel->load()) return 1;  // aborts the transfer
    // libcurl calls this at least once a second, bytes or not.
    const auto at = std::chrono::steady_clock::now();
    if (now != p->lastBytes) {
        p->lastBytes = now;
        p->lastByteAt = at;
    } else if (p->stallSeconds && at - p->lastByteAt > std::chrono::seconds(p->stallSeconds)) {
        return 1;
    }
    if (total > 0) {
        // Reported over the whole package, the resumed part included.
        const double whole = p->offset + static_cast<double>(total), done = p->offset + static_cast<double>(now);
        int percent = static_cast<int>(done * 100 / whole);
        if (percent != p->lastPercent) {
            p->lastPercent = percent;
            p->report(done, whole);
        }
    }
    return 0;
}
}  // namespace

// The constructing thread is taken as the main thread: its id later decides whether a report is
// delivered at once or queued.
AssetsManager::AssetsManager(const std::string& packageUrl, const std::string& versionFileUrl,
                             const std::string& storagePath, const std::string& patchPath)
    : packageUrl_(packageUrl),
      versionFileUrl_(versionFileUrl),
      storagePath_(withSlash(storagePath)),
      patchPath_(withSlash(patchPath)),
      delegate_(std::make_shared<DelegateSlot>()),
      mainThread_(std::this_thread::get_id()) {
    // The static makes libcurl's global setup run once per process, before this manager has a
    // worker that could create a handle.
    static bool curlReady = (curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK);
    (void)curlReady;
    // Recovery has to come before the folder is registered below, because it returns at once for a
    // registered one. The records are read last, so they show what the recovery stored.
    recoverInterruptedInstall(storagePath_, patchPath_);
    {
        std::lock_guard<std::mutex> lock(liveManagers().mutex);
        liveManagers().storage.insert(storagePath_);
    }
    reloadRecordedVersion();
}

AssetsManager::~AssetsManager() {
    // Workers may still be writing to the storage folder, so they are joined before it is released
    // for recovery.
    stopWorkers();
    std::lock_guard<std::mutex> lock(liveManagers().mutex);
    // Erasing through an iterator removes one entry; erasing by value would also drop those of
    // other managers on the same folder.
    liveManagers().storage.erase(liveManagers().storage.find(storagePath_));
}

void AssetsManager::stopWorkers() {
    // Callbacks already queued hold the slot through a shared_ptr, so they can still read this
    // flag after the manager is gone, and then do nothing.
    delegate_->alive = false;
    // Aborts a package download at its next progress callback. fetchText() and
    // fetchContentLength() do not look at the flag, so the join below waits until such a request
    // ends.
    cancel_ = true;
    std::lock_guard<std::mutex> lock(workersMutex_);
    for (auto& w : workers_)
        if (w.thread.joinable()) w.thread.join();
    // Leaves nothing to join for a second call, which happens when a subclass destructor has
    // already called this.
    workers_.clear();
}

void AssetsManager::recoverInterruptedInstall(const std::string& storagePath, const std::string& patchPath) {
    std::string storage = withSlash(storagePath), patch = withSlash(patchPath);
    if (storage.empty() || patch.empty()) return;
    {
        // A live manager may be unpacking into the staging folder right now.
        std::lock_guard<std::mutex> lock(liveManagers().mutex);
        if (liveManagers().storage.count(storage)) return;
    }
    struct stat st;
    // The journal is written only once everything is staged, so its presence means that the
    // installation can be carried forward.
    if (::stat((storage + kJournalName).c_str(), &st) == 0) {
        log("AssetsManager: finishing an interrupted installation");
        applyJournal(storage, patch);
    } else if (FileUtils::isDirectoryExist(storage + kStagingName)) {
        FileUtils::removeDirectory(storage + kStagingName);  // never committed: the old version stands
    }
}

void AssetsManager::setStepObserver(StepObserver observer) { gStepObserver = observer; }

void AssetsManager::notifyStep(const char* step) {
    // The pointer is loaded once, so the test and the call see the same value even if another
    // thread replaces the observer in between.
    if (StepObserver observer = gStepObserver.load()) observer(step);
}

void AssetsManager::reloadRecordedVersion() {
    std::string recorded = UserDefaults::instance().getStringForKey(kCurrentVersionKey);
    std::string downloaded = UserDefaults::instance().getStringForKey(kDownloadedVersionKey);
    // The defaults are read before locking, so other threads wait only for two moves of strings.
    std::lock_guard<std::mutex> lock(recordsMutex_);
    recordedVersion_ = std::move(recorded);
    downloadedVersion_ = std::move(downloaded);
}

std::string AssetsManager::getRecordedVersion() const {
    std::lock_guard<std::mutex> lock(recordsMutex_);
    return recordedVersion_;
}

// With both records empty, a check treats any non-empty version text as new, and the next update()
// no longer accepts a zip left on disk.
void AssetsManager::deleteVersion() {
    UserDefaults::instance().setStringForKey(kCurrentVersionKey, "");
    UserDefaults::instance().setStringForKey(kDownloadedVersionKey, "");
    UserDefaults::instance().flush();
    reloadRecordedVersion();
}

template <class F>
void AssetsManager::deliver(F call) {
    if (std::this_thread::get_id() == mainThread_) {
        if (delegate_->alive && delegate_->target) call(delegate_->target);
        return;
    }
    // The queued call captures the slot and not `this`. It reads the target when it runs, so a
    // delegate set in the meantime gets the report.
    std::shared_ptr<DelegateSlot> slot = delegate_;
    runOnMainThread([slot, call] {
        if (slot->alive && slot->target) call(slot->target);
    });
}

void AssetsManager::reportError(int code) { deliver([code](AssetsManagerDelegate* d) { d->onError(code); }); }
void AssetsManager::reportProgress(double now, double total) {
    deliver([now, total](AssetsManagerDelegate* d) { d->onProgress(now, total); });
}
void AssetsManager::reportUncompress(int done, int total) {
    deliver([done, total](AssetsManagerDelegate* d) { d->onUncompressProgress(done, total); });
}
void AssetsManager::reportSuccess() { deliver([](AssetsManagerDelegate* d) { d->onSuccess(); }); }
void AssetsManager::reportCheckResult(bool result) {
    deliver([result](AssetsManagerDelegate* d) { d->onCheckResult(result); });
}
void AssetsManager::reportPackageSize(double bytes) {
    deliver([bytes](AssetsManagerDelegate* d) { d->onPackageSize(bytes); });
}

bool AssetsManager::fetchText(const std::string& url, std::string* body) const {
    Transfer t;
    if (!t.curl) return false;
    commonOptions(t.curl, url, connectTimeout_, readTimeout_);
    curl_easy_setopt(t.curl, CURLOPT_WRITEFUNCTION, appendText);
    // Data is appended, so `body` must start out empty to hold just this response. After a failed
    // transfer it may contain part of one.
    curl_easy_setopt(t.curl, CURLOPT_WRITEDATA, body);
    return performOk(t.curl);
}

bool AssetsManager::fetchContentLength(const std::string& url, double* length) const {
    Transfer t;
    if (!t.curl) return false;
    commonOptions(t.curl, url, connectTimeout_, readTimeout_);
    curl_easy_setopt(t.curl, CURLOPT_NOBODY, 1L);
    if (!performOk(t.curl)) return false;
    curl_off_t n = -1;
    if (curl_easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &n) != CURLE_OK) return false;
    *length = static_cast<double>(n);
    return true;
}

// Versions are compared as plain text, without any order: with "1.3" recorded, a fetched "1.2"
// counts as new. The fetched text becomes the selection that update() takes over as its job
// record.
bool AssetsManager::checkUpdate() {
    if (versionFileUrl_.empty()) return false;
    std::string version;
    if (!fetchText(versionFileUrl_, &version)) {
        reportError(AssetsManagerDelegate::kNetwork);
        return false;
    }
    if (version == getRecordedVersion()) {
        reportError(AssetsManagerDelegate::kNoNewVersion);
        return false;
    }
    versionRecord_ = version;
    return true;
}

double AssetsManager::getPackageSize() {
    double length = 0;
    // A failed request gives 0, whereas a server that answers without stating a length gives -1.
    return fetchContentLength(packageUrl_, &length) ? length : 0;
}

int AssetsManager::getPackageNum() { return packageUrl_.empty() ? 0 : 1; }

std::string AssetsManager::getNewRecordResCode() { return versionRecord_; }

std::string AssetsManager::recordForStaged(const std::string&, const std::string& record) { return record; }

void AssetsManager::startWorker(void (AssetsManager::*job)()) {
    std::lock_guard<std::mutex> lock(workersMutex_);
    for (auto it = workers_.begin(); it != workers_.end();) {
        // The flag is set as the thread's last action, so this join hardly waits. Workers still
        // running are left alone.
        if (it->done->load()) {
            it->thread.join();
            it = workers_.erase(it);
        } else {
            ++it;
        }
    }
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([this, job, done] {
        (this->*job)();
        *done = true;
    });
    workers_.push_back(Worker{std::move(thread), done});
}

void AssetsManager::checkUpdateAsync() { startWorker(&AssetsManager::asyncCheck); }
void AssetsManager::getPackageSizeAsync() { startWorker(&AssetsManager::asyncSize); }
void AssetsManager::asyncCheck() {
    bool result;
    {
        auto lock = lockJobs();
        result = checkUpdate();
    }
    // Reported after the lock is released: a handler that calls update() at once would otherwise
    // find it held and be put off to a later tick.
    reportCheckResult(result);
}

void AssetsManager::asyncSize() {
    double bytes;
    {
        auto lock = lockJobs();
        bytes = getPackageSize();
    }
    reportPackageSize(bytes);
}

bool AssetsManager::lockJobsOrRetry(std::unique_lock<std::recursive_mutex>* lock, void (AssetsManager::*job)()) {
    *lock = std::unique_lock<std::recursive_mutex>(jobMutex_, std::try_to_lock);
    if (lock->owns_lock()) return true;
    std::shared_ptr<DelegateSlot> slot = delegate_;
    // The slot is asked before `this` is used. That protects the call as long as the manager is
    // destroyed on the main thread.
    runOnMainThread([this, slot, job] {
        if (slot->alive) (this->*job)();
    });
    return false;
}

void AssetsManager::update() {
    if (downloading_) return;
    // A check running on a worker decides what to download: start once it
    // is done.
    std::unique_lock<std::recursive_mutex> lock;
    // The pointer names a virtual method, so the retry runs a subclass's override if there is one.
    if (!lockJobsOrRetry(&lock, &AssetsManager::update)) return;
    if (versionFileUrl_.empty() || packageUrl_.empty()) return;
    // Refreshes downloadedVersion_, which the worker compares with the job record to decide
    // whether the zip on disk can be used.
    reloadRecordedVersion();
    jobUrl_ = packageUrl_;
    jobRecord_ = versionRecord_;
    // Set before the worker starts: a worker that fails quickly clears the flag, and setting it
    // afterwards could leave it stuck at true.
    downloading_ = true;
    startWorker(&AssetsManager::downloadAndUnpack);
}

bool AssetsManager::download(const std::string& zipPath) {
    PartialDownload d;
    d.partPath = zipPath + ".part";
    d.notePath = zipPath + ".part.note";
    d.note = jobRecord_ + "\t" + jobUrl_ + "\t";
    // A part of this very package (its note says so) is resumed; any other
    // is dropped.
    std::string note;
    uint64_t expected = 0;
    struct stat st;
    if (readNote(d.notePath, &note, &expected) && note == d.note && ::stat(d.partPath.c_str(), &st) == 0 &&
        static_cast<uint64_t>(st.st_size) < expected) {
        d.resumeFrom = static_cast<uint64_t>(st.st_size);
        d.expected = expected;
        d.out = std::fopen(d.partPath.c_str(), "ab");
    } else {
        FileUtils::removeFile(d.notePath);
        d.out = std::fopen(d.partPath.c_str(), "wb");
    }
    if (!d.out) {
        downloading_ = false;  // before the report: its handler may start again
        reportError(AssetsManagerDelegate::kCreateFile);
        return false;
    }
    Transfer t;
    d.curl = t.curl;
    DownloadProgress progress;
    progress.manager = this;
    progress.cancel = &cancel_;
    progress.report = [this](double now, double total) { reportProgress(now, total); };
    // No bound on the whole transfer: a large package on a slow link takes
    // its time. A link that stalls (no byte for the download time-out) ends
    // it instead (the progress callback).
    commonOptions(t.curl, jobUrl_, connectTimeout_, 0);
    progress.stallSeconds = downloadTimeout_;
    if (d.resumeFrom) curl_easy_setopt(t.curl, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(d.resumeFrom));
    curl_easy_setopt(t.curl, CURLOPT_WRITEFUNCTION, writeFile);
    curl_easy_setopt(t.curl, CURLOPT_WRITEDATA, &d);
    curl_easy_setopt(t.curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(t.curl, CURLOPT_XFERINFOFUNCTION, onTransferProgress);
    curl_easy_setopt(t.curl, CURLOPT_XFERINFODATA, &progress);
    progress.offset = static_cast<double>(d.resumeFrom);
    bool ok = t.curl && performOk(t.curl);
    ok = d.out && (std::fclose(d.out) == 0) && ok;
    // Whole only at its announced size.
    if (ok && d.expected && (::stat(d.partPath.c_str(), &st) != 0 || static_cast<uint64_t>(st.st_size) != d.expected))
        ok = false;
    if (!ok || std::rename(d.partPath.c_str(), zipPath.c_str()) != 0) {
        // Kept for a resume when its size is known and it did not go wrong
        // itself (a reply that does not continue it drops it).
        if (d.refused || !d.expected || ::stat(d.partPath.c_str(), &st) != 0 ||
            static_cast<uint64_t>(st.st_size) >= d.expected) {
            FileUtils::removeFile(d.partPath);
            FileUtils::removeFile(d.notePath);
        }
        downloading_ = false;
        if (!cancel_) reportError(AssetsManagerDelegate::kNetwork);
        return false;
    }
    FileUtils::removeFile(d.notePath);
    notifyStep("download complete");
    UserDefaults::instance().setStringForKey(kDownloadedVersionKey, jobRecord_);
    notifyStep("record downloaded");
    return true;
}

void AssetsManager::downloadAndUnpack() {
    std::string zipPath = storagePath_ + kZipName;
    FileUtils::createDirectory(storagePath_);
    struct stat st;
    std::string downloaded;
    {
        std::lock_guard<std::mutex> lock(recordsMutex_);
        downloaded = downloadedVersion_;
    }
    bool haveZip = downloaded == jobRecord_ && !jobRecord_.empty() && ::stat(zipPath.c_str(), &st) == 0;
    if (!haveZip) {
        // A zip of another version record is never resumed into.
        FileUtils::removeFile(zipPath);
        if (!download(zipPath)) {
            downloading_ = false;
            return;
        }
    }
    std::string staging = storagePath_ + kStagingName;
    FileUtils::removeDirectory(staging);
    std::string error;
    struct stat zipStat;
    const uint64_t zipBytes = ::stat(zipPath.c_str(), &zipStat) == 0 ? static_cast<uint64_t>(zipStat.st_size) : 0;
    UnzipStatus status = unzipArchive(zipPath, staging,
                                      [this](int done, int total) {
                                          notifyStep("unpack entry");
                                          reportUncompress(done, total);
                                      },
                                      &error, unzipLimitsFor(zipBytes));
    if (status != UnzipStatus::Ok) {
        log("AssetsManager: %s", error.c_str());
        FileUtils::removeDirectory(staging);
        // A damaged package must be downloaded again, not unpacked again.
        FileUtils::removeFile(zipPath);
        UserDefaults::instance().setStringForKey(kDownloadedVersionKey, "");
        downloading_ = false;
        reportError(AssetsManagerDelegate::kUncompress);
        return;
    }
    if (cancel_) return;
    postInstall();
}

void AssetsManager::postInstall() {
    std::shared_ptr<DelegateSlot> slot = delegate_;
    runOnMainThread([this, slot] {
        if (slot->alive) install();
    });
}

void AssetsManager::install() {
    // Runs on the main thread, between frames: nothing reads the patch
    // folder while files move into it. A check running on a worker finishes
    // first (the record below reads the selection); until then try again at
    // the next tick rather than block the frame.
    std::unique_lock<std::recursive_mutex> lock(jobMutex_, std::try_to_lock);
    if (!lock.owns_lock()) {
        // downloading_ stays true while the installation waits, so update() cannot start a worker
        // that would empty the staging folder.
        postInstall();
        return;
    }
    const int failure = installStaged();
    downloading_ = false;
    // Unlocked by hand because the report may destroy this manager and jobMutex_ with it; a lock
    // released at the end of the scope would then touch a dead mutex.
    lock.unlock();
    // The last thing done here: the delegate may let go of this manager.
    if (failure < 0) reportSuccess();
    else reportError(failure);
}

int AssetsManager::installStaged() {
    const std::string staging = storagePath_ + kStagingName;
    std::vector<std::string> files;
    std::string error;
    if (!listFiles(staging, "", &files, &error)) {
        // Nothing is installed from a staging folder that cannot be read
        // whole; the download is kept for the next attempt.
        log("AssetsManager: %s", error.c_str());
        return AssetsManagerDelegate::kCreateFile;
    }
    FileUtils::createDirectory(patchPath_);
    // Every move must be able to succeed before the first one is made: a
    // package that cannot go in whole leaves the old version as it is.
    for (const auto& f : files) {
        const std::string obstacle = installObstacle(patchPath_, f);
        if (obstacle.empty()) continue;
        log("AssetsManager: cannot install %s: %s", f.c_str(), obstacle.c_str());
        // Unpacking the same package again would meet the same obstacle, so the zip and its record
        // go too.
        FileUtils::removeDirectory(staging);
        FileUtils::removeFile(storagePath_ + kZipName);
        UserDefaults::instance().setStringForKey(kDownloadedVersionKey, "");
        reloadRecordedVersion();
        return AssetsManagerDelegate::kUncompress;
    }
    const std::string finalRecord = recordForStaged(staging, jobRecord_);
    std::ostringstream journal;
    journal << "record\t" << finalRecord << "\n";
    // One path per line is unambiguous because unzipArchive() refuses names with control
    // characters. A journal may read "record\t1.2", then "a/b.png".
    for (const auto& f : files) journal << f << "\n";
    std::string text = journal.str();
    // This write is the point of commitment: before it a restart drops the staged files, after it
    // a restart finishes moving them.
    if (!FileUtils::writeFileAtomically(storagePath_ + kJournalName, text.data(), text.size()))
        return AssetsManagerDelegate::kCreateFile;
    notifyStep("journal written");
    if (!applyJournal(storagePath_, patchPath_)) {
        reloadRecordedVersion();
        return AssetsManagerDelegate::kUncompress;
    }
    // The record may depend on the files just installed.
    versionRecord_ = jobRecord_;
    std::string record = getNewRecordResCode();
    if (record != finalRecord) UserDefaults::instance().setStringForKey(kCurrentVersionKey, record);
    reloadRecordedVersion();
    return -1;
}

}  // namespace engine
