/*
 * Opens an archive by checking its header and decoding its index into memory, then closes the
 * file. Each later load opens it again by the kept path_, reads one record's stored bytes and
 * decodes them. Open must succeed first, because the loads use the key_, header_ and index_ it
 * filled. Failures leave their reason in lastError_.
 */
#include "pack/ResPackArchive.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "pack/PackKeys.h"

using pack::PackStatus;

namespace {
using File = std::unique_ptr<FILE, int (*)(FILE*)>;

File openFile(const std::string& path) { return File(std::fopen(path.c_str(), "rb"), std::fclose); }

std::uint64_t fileSize(FILE* f) {
    struct stat st;
    return ::fstat(fileno(f), &st) == 0 ? std::uint64_t(st.st_size) : 0;
}

bool readAt(FILE* f, std::uint64_t offset, unsigned char* out, size_t n) {
    if (::fseeko(f, off_t(offset), SEEK_SET) != 0) return false;
    return std::fread(out, 1, n, f) == n;
}
}  // namespace

// Clears the index too, since decodePackIndex may stop after adding some records.
bool ResPackArchive::fail(PackStatus status) {
    lastError_ = pack::packErrorText(status, path_);
    index_.clear();
    loaded_ = false;
    return false;
}

bool ResPackArchive::Open(const std::string& path) {
    path_ = path;
    loaded_ = false;
    index_.clear();
    if (!pack::keyFromSettings(pack::kPackageKeySetting, key_)) return fail(PackStatus::NoKey);
    try {
        File f = openFile(path);
        if (!f) return fail(PackStatus::OpenFailed);
        const std::uint64_t size = fileSize(f.get());
        unsigned char head[pack::kPackHeaderSize];
        // A file too small for the header, or one whose size cannot be read, gives got 0, so
        // decodePackHeader reports ShortHeader without looking at the unfilled head.
        size_t got = size < sizeof head ? 0 : std::fread(head, 1, sizeof head, f.get());
        PackStatus status = pack::decodePackHeader(head, got, key_, header_);
        if (status != PackStatus::Ok) return fail(status);
        // An archive with no index is valid: it opens with zero records and look-ups find nothing.
        if (!header_.empty()) {
            status = pack::checkIndexPlacement(header_, size);
            if (status != PackStatus::Ok) return fail(status);
            std::vector<unsigned char> block(header_.indexStoredSize);
            if (!readAt(f.get(), header_.indexOffset, block.data(), block.size()))
                return fail(PackStatus::IndexOutsideFile);
            status = pack::decodePackIndex(block.data(), header_, index_);
            if (status != PackStatus::Ok) return fail(status);
        }
    } catch (const std::bad_alloc&) {
        return fail(PackStatus::Corrupted);
    }
    loaded_ = true;
    return true;
}

const FilePakIdxEx* ResPackArchive::FindFile(const char* name) {
    if (!loaded_) {
        lastError_ = "load pack first!";
        return nullptr;
    }
    const FilePakIdxEx* rec = pack::findPackRecord(index_, name ? name : "");
    if (!rec) lastError_ = "can't find file";
    return rec;
}

unsigned char* ResPackArchive::LoadFileToBuffer(const char* name, unsigned int& size) {
    const FilePakIdxEx* rec = FindFile(name);
    // Set from the record before anything is read, so it can be nonzero when the load fails later;
    // callers must test the returned pointer.
    size = rec ? rec->unpackedSize : 0;
    if (!rec) {
        lastError_ = "pack is not loaded or file is not exsited!";
        return nullptr;
    }
    File f = openFile(path_);
    if (!f) {
        lastError_ = "failed open pack file!";
        return nullptr;
    }
    // Checked against the present size, as the file may have changed since Open; the 64-bit sum
    // cannot wrap.
    if (std::uint64_t(rec->dataOffset) + rec->storedSize > fileSize(f.get())) {
        lastError_ = "file data is out of pack range! file : " + rec->name;
        return nullptr;
    }
    std::unique_ptr<unsigned char[]> stored(new (std::nothrow) unsigned char[size_t(rec->storedSize) + 1]);
    if (!stored || !readAt(f.get(), rec->dataOffset, stored.get(), rec->storedSize)) {
        lastError_ = "failed open pack file!";
        return nullptr;
    }
    // The file is no longer needed once the stored bytes are in memory.
    f.reset();
    DesDecipherKey prepared;
    des_prepare_decipher_key(key_, &prepared);
    size_t inflated = 0;
    unsigned char* out =
        pack::decodeStoredData(stored.get(), rec->storedSize, rec->unpackedSize, prepared, header_.iv(), &inflated);
    if (!out) lastError_ = "failed uncompress file buffer!";
    return out;
}
