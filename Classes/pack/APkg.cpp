/*
 * Opens an APKG archive and serves single files from it. Both load calls clear the previous
 * archive, get the new bytes into mapped_ or copy_, and meet in openLoaded, which settles the key,
 * checks the header and decodes the index. A lookup then goes from a name to an index record, and
 * from the record to a slice of data_ that is deciphered and inflated into a new buffer. Nothing
 * can be read until loaded_ is set.
 */
#include "pack/APkg.h"

#include <cstring>
#include <new>

#include "engine/platform/FileUtils.h"
#include "pack/PackKeys.h"

using pack::PackStatus;

APkg::APkg() { PrepareSecBuffer(); }

APkg::~APkg() { UnloadPack(); }

// The name-hash table is constant data built at compile time, so there is
// nothing left to prepare and no first use to race on.
void APkg::PrepareSecBuffer() {}

std::uint32_t APkg::DecryptHashIndex(const char* name) { return pack::packNameHash(name); }

void APkg::SetKey(const unsigned char key[8]) {
    std::memcpy(key_, key, 8);
    des_prepare_decipher_key(key_, &decipherKey_);
    explicitKey_ = true;
}

// The text survives because UnloadPack does not touch lastError_; a failed load thus ends fully
// unloaded but can still be explained.
bool APkg::fail(PackStatus status, const std::string& path) {
    lastError_ = pack::packErrorText(status, path);
    UnloadPack();
    return false;
}

bool APkg::LoadPack(const char* path, const char* /*mode*/) {
    UnloadPack();
    const std::string where = path ? path : "";
    // Straight from the disk, never through the file-read hook.
    if (!mapped_.open(engine::FileUtils::instance().fullPathForFilename(where))) return fail(PackStatus::OpenFailed, where);
    return openLoaded(mapped_.data(), mapped_.size(), where);
}

bool APkg::LoadPackFromMemory(const unsigned char* bytes, size_t size, const char* name) {
    UnloadPack();
    const std::string where = name ? name : "";
    copy_.reset(new (std::nothrow) unsigned char[size + 1]);
    if (!copy_) return fail(PackStatus::Corrupted, where);
    if (size) std::memcpy(copy_.get(), bytes, size);
    return openLoaded(copy_.get(), size, where);
}

bool APkg::openLoaded(const unsigned char* data, size_t size, const std::string& where) {
    data_ = data;
    dataSize_ = size;
    if (!explicitKey_ && !pack::keyFromSettings(pack::kPackageKeySetting, key_)) return fail(PackStatus::NoKey, where);
    des_prepare_decipher_key(key_, &decipherKey_);
    try {
        PackStatus status = pack::decodePackHeader(data_, dataSize_, key_, header_);
        if (status != PackStatus::Ok) return fail(status, where);
        // An empty header skips the index; the archive still loads, and index_ stays as UnloadPack
        // cleared it.
        if (!header_.empty()) {
            status = pack::checkIndexPlacement(header_, dataSize_);
            if (status == PackStatus::Ok) status = pack::decodePackIndex(data_ + header_.indexOffset, header_, index_);
            if (status != PackStatus::Ok) return fail(status, where);
        }
    } catch (const std::bad_alloc&) {
        return fail(PackStatus::Corrupted, where);
    }
    // Set only after the checks above, so FindFile never searches a half-decoded index.
    loaded_ = true;
    path_ = where;
    return true;
}

// Frees the bytes and the index but keeps key_ and explicitKey_, so a key given through SetKey
// serves later loads too. Records from FindFile must not be used afterwards.
void APkg::UnloadPack() {
    mapped_.close();
    copy_.reset();
    data_ = nullptr;
    dataSize_ = 0;
    index_.clear();
    header_ = pack::PackHeader();
    path_.clear();
    loaded_ = false;
}

FilePakIdxEx* APkg::FindFile(const char* name) {
    if (!loaded_) {
        lastError_ = "load pack first!";
        return nullptr;
    }
    const FilePakIdxEx* rec = pack::findPackRecord(index_, name ? name : "");
    if (!rec) {
        lastError_ = "can't find file";
        return nullptr;
    }
    return const_cast<FilePakIdxEx*>(rec);
}

unsigned char* APkg::LoadFileToBuffer(const char* name, unsigned int& size) {
    FilePakIdxEx* rec = FindFile(name);
    size = rec ? rec->unpackedSize : 0;
    // A stored file of 0 bytes ends here as well, as null with size 0. The text replaces the one
    // FindFile may have left.
    if (size == 0) {
        lastError_ = std::string("can't load filetobuf:") + (name ? name : "");
        return nullptr;
    }
    return LoadFileToBuffer(rec);
}

unsigned char* APkg::LoadFileToBuffer(FilePakIdxEx* record, size_t* inflatedOut) {
    if (!loaded_ || !record) {
        lastError_ = "pack is not loaded or file is not exsited!";
        return nullptr;
    }
    if (!data_) {
        lastError_ = "failed open pack file!";
        return nullptr;
    }
    // The sum is made in 64 bits: offset 0xFFFFFFF0 plus size 0x20 is 0x100000010, while 32 bits
    // would wrap to 0x10 and pass the check.
    if (std::uint64_t(record->dataOffset) + record->storedSize > dataSize_) {
        lastError_ = "file data is out of pack range! file : " + record->name;
        return nullptr;
    }
    size_t inflated = 0;
    unsigned char* out = pack::decodeStoredData(data_ + record->dataOffset, record->storedSize, record->unpackedSize,
                                                decipherKey_, header_.iv(), &inflated);
    if (!out) lastError_ = "failed uncompress file buffer!";
    else if (inflatedOut) *inflatedOut = inflated;
    return out;
}

void str_upper(std::string& text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
}
