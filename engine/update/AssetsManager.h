#pragma once
// Download and installation of one resource package. The manager downloads
// the package zip into its storage folder, unpacks it into a staging folder
// on a worker thread, and installs the staged files into the patch folder on
// the main thread through a redo journal, so that a process killed at any
// moment leaves either the old or the new installation (the next start
// finishes or discards the interrupted one). Reports go to the delegate on
// the main thread. Subclasses override the virtual slots to choose what to
// download (a version list, a chain of packages).
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine {

class AssetsManagerDelegate {
public:
    enum ErrorCode { kCreateFile = 0, kNetwork = 1, kNoNewVersion = 2, kUncompress = 3 };
    virtual ~AssetsManagerDelegate() = default;
    virtual void onError(int code) {}
    // Sent each time the whole-number percentage changes.
    virtual void onProgress(double downloaded, double total) {}
    virtual void onUncompressProgress(int done, int total) {}
    virtual void onSuccess() {}
    virtual void onCheckResult(bool hasNewVersion) {}
    virtual void onPackageSize(double bytes) {}
};

class AssetsManager {
public:
    static constexpr const char* kCurrentVersionKey = "current-version-code";
    static constexpr const char* kDownloadedVersionKey = "downloaded-version-code";

    // `packageUrl` and `versionFileUrl` may be empty for subclasses that
    // compute them; downloads go to `storagePath`, packages unpack into
    // `patchPath`.
    AssetsManager(const std::string& packageUrl, const std::string& versionFileUrl, const std::string& storagePath,
                  const std::string& patchPath);
    virtual ~AssetsManager();

    // The virtual slots, in this order.
    virtual bool checkUpdate();
    virtual void checkUpdateAsync();
    virtual void update();
    virtual double getPackageSize();
    virtual int getPackageNum();
    virtual void getPackageSizeAsync();
    virtual std::string getNewRecordResCode();
    // The record to store once the files staged in `stagingFolder` are
    // installed (by default `record`, the selection's). Asked before anything
    // moves, so that the journal carries the final record and an
    // installation finished after a kill stores the same one.
    virtual std::string recordForStaged(const std::string& stagingFolder, const std::string& record);

    void setDelegate(AssetsManagerDelegate* delegate) { delegate_->target = delegate; }
    AssetsManagerDelegate* getDelegate() const { return delegate_->target; }

    void setPackageUrl(const std::string& url) { packageUrl_ = url; }
    const std::string& getPackageUrl() const { return packageUrl_; }
    void setVersionFileUrl(const std::string& url) { versionFileUrl_ = url; }
    const std::string& getVersionFileUrl() const { return versionFileUrl_; }
    const std::string& getStoragePath() const { return storagePath_; }
    const std::string& getPatchPath() const { return patchPath_; }

    // Seconds; a connection time-out of 0 keeps libcurl's default. The read
    // time-out bounds a whole version-list or size request; the download
    // time-out is the longest a package download may go without a byte (a
    // download has no bound as a whole: a large package on a slow link
    // takes its time). A download that fails keeps its part file when the
    // server gave its size, and the next update resumes it with a range
    // request (a server that answers with the whole package starts it over).
    void setConnectionTimeout(unsigned seconds) { connectTimeout_ = seconds; }
    unsigned getConnectionTimeout() const { return connectTimeout_; }
    void setTimeoutForRead(unsigned seconds) { readTimeout_ = seconds; }
    unsigned getTimeoutForRead() const { return readTimeout_; }
    void setDownloadTimeoutForRead(unsigned seconds) { downloadTimeout_ = seconds; }
    unsigned getDownloadTimeoutForRead() const { return downloadTimeout_; }

    // The record stored under "current-version-code" after installation.
    void setVersionRecord(const std::string& record) { versionRecord_ = record; }
    const std::string& getVersionRecord() const { return versionRecord_; }
    // The value of "current-version-code" as last read (any thread).
    std::string getRecordedVersion() const;
    void reloadRecordedVersion();
    // Empties both version records in the user defaults.
    void deleteVersion();
    bool isDownloading() const { return downloading_; }

    // Check and size jobs change the manager's selection; they run one at a
    // time, whether on a worker (the async calls) or on the caller's thread.
    // A blocking caller holds this lock around checkUpdate/getPackageSize.
    // Recursive: a delegate report on the main thread may start another.
    std::unique_lock<std::recursive_mutex> lockJobs() { return std::unique_lock<std::recursive_mutex>(jobMutex_); }

    // Called with a short name after every step that changes files or
    // records on disk (a downloaded chunk, an unpacked entry, a moved file,
    // a record written), on whichever thread made it. Crash tests stop the
    // process there. Null: none.
    using StepObserver = void (*)(const char* step);
    static void setStepObserver(StepObserver observer);
    static void notifyStep(const char* step);

    // Finishes an installation that a killed process left half done, or
    // discards a half-staged one. Runs at construction; the host may call it
    // earlier at start-up, before the patch folder is searched. Nothing is
    // touched while a live manager of this process works on that storage
    // folder (its staging is its own).
    static void recoverInterruptedInstall(const std::string& storagePath, const std::string& patchPath);

    // Blocking transfers with this manager's time-outs (for subclasses).
    // GET appends the body; HEAD reports the content length (-1 when the
    // server gives none). False on a transfer failure or HTTP error.
    bool fetchText(const std::string& url, std::string* body) const;
    bool fetchContentLength(const std::string& url, double* length) const;

protected:
    // Runs `job` again at the next tick while a check holds the job lock,
    // so that the main thread never waits for the network. True when the
    // caller holds the lock now (in `lock`).
    bool lockJobsOrRetry(std::unique_lock<std::recursive_mutex>* lock, void (AssetsManager::*job)());

    // Cancels the download and waits for every worker, and drops the reports
    // still on their way. A subclass whose checks use its own fields calls
    // it first in its destructor (the base's runs too late for them).
    void stopWorkers();

    // Delivers a report on the main thread: at once when called there,
    // otherwise at the next tick (dropped if the manager is gone by then).
    void reportError(int code);
    void reportProgress(double downloaded, double total);
    void reportUncompress(int done, int total);
    void reportSuccess();
    void reportCheckResult(bool result);
    void reportPackageSize(double bytes);

private:
    struct DelegateSlot {
        AssetsManagerDelegate* target = nullptr;
        bool alive = true;
    };
    template <class F>
    void deliver(F call);
    void startWorker(void (AssetsManager::*job)());
    void downloadAndUnpack();
    void asyncCheck();
    void asyncSize();
    bool download(const std::string& zipPath);
    void install();
    // -1 when the staged files are installed, else the error to report.
    int installStaged();
    void postInstall();

    std::string packageUrl_, versionFileUrl_, storagePath_, patchPath_;
    std::string versionRecord_;
    // Read by the workers, reloaded on the main thread.
    mutable std::mutex recordsMutex_;
    std::string recordedVersion_, downloadedVersion_;
    // What the running download works on, taken when it starts: a check
    // made meanwhile may change the selection but not this download.
    std::string jobUrl_, jobRecord_;
    std::recursive_mutex jobMutex_;
    unsigned connectTimeout_ = 0, readTimeout_ = 0, downloadTimeout_ = 0;
    std::shared_ptr<DelegateSlot> delegate_;
    std::thread::id mainThread_;
    std::atomic<bool> downloading_{false};
    std::atomic<bool> cancel_{false};
    std::mutex workersMutex_;
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    // Finished workers are joined when the next one starts, so that a long
    // session of checks does not keep their threads around.
    std::vector<Worker> workers_;
};

}  // namespace engine
