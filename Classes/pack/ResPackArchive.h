#pragma once
// A registered archive of the script registry: the APKG header and index stay
// in memory, file data is read from storage at every request (one open and
// close of the archive file per read). Opening checks and messages are those
// of APkg; a file of size 0 is read like any other.
#include <cstdint>
#include <string>

#include "pack/PackFormat.h"

class ResPackArchive {
public:
    // path: the full path; the key is the setting "key_filepak".
    bool Open(const std::string& path);
    const FilePakIdxEx* FindFile(const char* name);
    // New[] buffer (caller frees) or null; size = the record's unpacked size,
    // 0 when the name is not in the index.
    unsigned char* LoadFileToBuffer(const char* name, unsigned int& size);

    bool IsLoaded() const { return loaded_; }
    const std::string& GetLastError() const { return lastError_; }

private:
    bool fail(pack::PackStatus status);

    pack::PackHeader header_;
    pack::PackIndex index_;
    unsigned char key_[8] = {};
    std::string path_;
    std::string lastError_;
    bool loaded_ = false;
};
