#pragma once
// What the scripts hold to run a resource update: owns the download folder
// ("ZipDir") and the patch folder ("Patch") under the writable path, the
// CustomAssetsManager working on them, and turns the manager's reports into
// calls of the Lua globals "onUpdateError" (with "createfile error",
// "network error", "no new version" or "uncompress error"),
// "onUpdateDownloading", "onUncompress" and "onUpdateSuccess", and of the
// script handlers given to the asynchronous check and size query.
//
// A layer only so that scripts can keep it in the scene; it draws nothing.
// Main thread only; the manager's workers report back through the main
// thread's task queue.
#include <functional>
#include <memory>
#include <string>

#include "engine/scene/Layer.h"
#include "engine/update/AssetsManager.h"

struct lua_State;

class CustomAssetsManager;

class UpdateLayer : public engine::Layer, public engine::AssetsManagerDelegate {
public:
    // A new autoreleased layer with both folders made and its manager
    // created for baseUrl + versionListName; null when it cannot start.
    static UpdateLayer* create(const std::string& baseUrl, const std::string& versionListName);
    bool init() override;

    // The next package: download and install on the manager's worker.
    void startUpdate();
    // Blocking check (up to the time-outs).
    bool checkNewVersion();
    // The check on a worker; `handler` (owned from now on) gets the boolean.
    // A handler still pending is released without a call.
    void checkNewVersionAsync(int handler);
    double getPackageSize();
    void getPackageSizeAsync(int handler);
    int getPackageNum();
    std::string getCurVersion();
    std::string getNewVersion();
    // Empties "current-version-code" and "downloaded-version-code".
    void deleteVersion();
    // Deletes both folders with everything in them and the version records,
    // then makes the folders again, empty: the shipped resources count again.
    void reset();

    // Class-wide, in seconds; copied into a manager when it is created.
    static void setConnectionTimeout(unsigned seconds) { sConnectionTimeout = seconds; }
    static unsigned getConnectionTimeout() { return sConnectionTimeout; }
    static void setTimeoutForRead(unsigned seconds) { sTimeoutForRead = seconds; }
    static unsigned getTimeoutForRead() { return sTimeoutForRead; }
    static void setDownloadTimeoutForRead(unsigned seconds) { sDownloadTimeoutForRead = seconds; }
    static unsigned getDownloadTimeoutForRead() { return sDownloadTimeoutForRead; }

    // Created on the first call; later calls ignore the arguments.
    engine::AssetsManager* getAssetsManager(const std::string& baseUrl, const std::string& versionListName);

    // writable path + "ZipDir" / + "Patch".
    static std::string downloadFolderPath();
    static std::string patchFolderPath();
    // Finishes or discards an installation a killed process left behind.
    // Start-up runs it before the patch folder is searched.
    static void recoverInterruptedInstall();

    // The manager's reports (main thread).
    void onError(int code) override;
    void onProgress(double downloaded, double total) override;
    void onUncompressProgress(int done, int total) override;
    void onSuccess() override;
    void onCheckResult(bool hasNewVersion) override;
    void onPackageSize(double bytes) override;

    // Texts of the error codes 0-3; null for any other code.
    static const char* errorText(int code);

protected:
    UpdateLayer() = default;
    ~UpdateLayer() override;

private:
    CustomAssetsManager* custom() const;
    static void releaseHandler(int* handler);
    // Calls the pending handler (if any) with one argument, then releases it.
    static void callPending(int* pending, const std::function<void(lua_State*)>& pushArgument);

    std::unique_ptr<engine::AssetsManager> manager_;
    std::string downloadFolder_;
    std::string patchFolder_;
    int checkHandler_ = -1;
    int sizeHandler_ = -1;

    static unsigned sConnectionTimeout;
    static unsigned sTimeoutForRead;
    static unsigned sDownloadTimeoutForRead;
};
