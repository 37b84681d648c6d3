#pragma once
// One open APKG archive, mapped into memory (or, from LoadPackFromMemory,
// copied) from LoadPack to UnloadPack. Files are found by hashed name and
// handed out as new, deciphered, inflated buffers. Failures return false or
// null and leave a last-error text. Used from one thread at a time.
#include <cstdint>
#include <memory>
#include <string>

#include "pack/MappedFile.h"
#include "pack/PackFormat.h"

class APkg {
public:
    APkg();
    ~APkg();
    APkg(const APkg&) = delete;
    APkg& operator=(const APkg&) = delete;

    // Reads the whole archive from disk (never through the file-read hook,
    // which may itself be served by an archive). `mode` is passed on.
    bool LoadPack(const char* path, const char* mode);
    // The same checks over archive bytes already in memory (copied); `name`
    // stands for the path in messages.
    bool LoadPackFromMemory(const unsigned char* bytes, size_t size, const char* name);
    void UnloadPack();

    // Null when not loaded ("load pack first!") or absent ("can't find file").
    FilePakIdxEx* FindFile(const char* name);
    // The file's contents in a new[] buffer owned by the caller, followed by
    // at least 10 zero bytes; size = its unpacked size (0 when not found).
    unsigned char* LoadFileToBuffer(const char* name, unsigned int& size);
    // `inflated`, when given, receives the number of bytes the data inflated
    // to (the record's unpacked size when the archive is sound).
    unsigned char* LoadFileToBuffer(FilePakIdxEx* record, size_t* inflated = nullptr);

    static std::uint32_t DecryptHashIndex(const char* name);
    static void PrepareSecBuffer();

    const std::string& GetLastError() const { return lastError_; }
    bool IsLoaded() const { return loaded_; }
    const std::string& GetPath() const { return path_; }
    const pack::PackIndex& GetIndex() const { return index_; }
    const pack::PackHeader& GetHeader() const { return header_; }

    // The key of this archive; by default the setting "key_filepak" read at
    // LoadPack. Tools that take a key on the command line set it here.
    void SetKey(const unsigned char key[8]);

private:
    bool fail(pack::PackStatus status, const std::string& path);
    // Opens the archive bytes held in mapped_ or copy_.
    bool openLoaded(const unsigned char* data, size_t size, const std::string& where);

    pack::PackHeader header_;
    pack::PackIndex index_;
    bool loaded_ = false;
    pack::MappedFile mapped_;
    std::unique_ptr<unsigned char[]> copy_;
    const unsigned char* data_ = nullptr;  // the archive's bytes, in mapped_ or copy_
    size_t dataSize_ = 0;
    DesDecipherKey decipherKey_;
    std::string path_;
    std::string lastError_;
    unsigned char key_[8] = {};
    bool explicitKey_ = false;
};

// Upper-cases ASCII letters in place.
void str_upper(std::string& text);
