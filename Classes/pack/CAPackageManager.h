#pragma once
// The process-wide package manager: opens "data.pkg" (found through the
// search paths) and answers file requests from it, falling back to plain
// files where the archive lacks a name. Created on first use; Release()
// destroys it and the next use creates and loads a fresh one.
//
// The engine's file reads reach it from worker threads too (through the
// read hook), so every operation holds the manager's own lock.
#include <mutex>
#include <string>

#include "pack/APkg.h"

class CAPackageManager {
public:
    static CAPackageManager* sharedAPackageManager();
    static void Release();

    bool Init();
    // New[] buffer from the archive only (caller frees), or null; size 0 then.
    unsigned char* _GetFileData(const char* name, unsigned long& size);
    // Archive first, then the file utilities (disk, search paths); empty when
    // found nowhere.
    std::string GetFileData(const char* name, unsigned long& size);
    bool isFileExist(const char* name);
    std::string GetLastError();

    // The lock every operation takes (recursive: the read hook calls in while
    // holding it).
    static std::recursive_mutex& lock();

private:
    CAPackageManager() = default;
    APkg pkg_;
};
