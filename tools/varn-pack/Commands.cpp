#include "Commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "OutputFiles.h"
#include "Progress.h"
#include "engine/platform/DirectoryList.h"
#include "engine/platform/FileUtils.h"
#include "pack/AFile.h"
#include "pack/APkg.h"
#include "content/pack/APkgWriter.h"
#include "pack/PackFormat.h"
#include "pack/PackKeys.h"
#include "pack/lzw.h"

namespace {

using Bytes = std::vector<unsigned char>;

const char* gProgram = "varn-pack";
constexpr size_t kChunk = 1 << 20;  // progress moves at least this often

int fail(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", gProgram, message.c_str());
    return 1;
}

// Reads in chunks so that a progress bar moves through a large file too.
bool readWhole(const std::string& path, Bytes& out, Progress* progress = nullptr) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    out.clear();
    unsigned char buffer[64 * 1024];
    size_t sinceReport = 0;
    for (;;) {
        size_t n = std::fread(buffer, 1, sizeof buffer, f);
        out.insert(out.end(), buffer, buffer + n);
        sinceReport += n;
        if (progress && (sinceReport >= kChunk || n < sizeof buffer)) {
            progress->advance(sinceReport);
            sinceReport = 0;
        }
        if (n < sizeof buffer) break;
    }
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// One output file through the shared discipline: `inputs` are what the run
// read, so that the output is never one of them.
int writeOutput(const Options& o, const std::vector<std::string>& inputs, const unsigned char* data, size_t size) {
    std::string error;
    if (!varn_output::writeOne(o.output, inputs, o.force, data, size, &error)) return fail(error + "; nothing written");
    return 0;
}

// The refusals of an output, before the work that makes it.
bool refusedOutput(const Options& o, const std::vector<std::string>& inputs, std::string* error) {
    if (varn_output::checkOne(o.output, inputs, o.force, error)) return false;
    *error += "; nothing written";
    return true;
}

// A key from the options wins and the settings are then not consulted. False means neither source
// gave a key, and the callers answer with noKey().
bool keyFor(const Options& o, const char* setting, unsigned char key[8]) {
    if (o.haveKey) {
        std::memcpy(key, o.key, 8);
        return true;
    }
    return pack::keyFromSettings(setting, key);
}

std::string noKey(const char* setting) {
    return std::string("no key: pass --key HEX or set \"") + setting + "\" (8 hexadecimal bytes) in the settings";
}

// Every regular file under root, as names relative to it with '/' separators.
bool collectFiles(const std::string& root, const std::string& prefix, std::vector<std::string>& names,
                  std::string& error) {
    std::vector<std::string> entries;
    if (!engine::listDirectory(root + prefix, &entries, &error)) return false;
    std::sort(entries.begin(), entries.end());
    for (const auto& n : entries) {
        std::string rel = prefix + n;
        struct stat st;
        if (::stat((root + rel).c_str(), &st) != 0) {
            error = "cannot read " + root + rel + ": " + std::strerror(errno);
            return false;
        }
        if (S_ISDIR(st.st_mode)) {
            if (!collectFiles(root, rel + "/", names, error)) return false;
        } else if (S_ISREG(st.st_mode)) {
            names.push_back(rel);
        }
    }
    return true;
}

// Records in index order (their data lies in that order).
std::vector<const FilePakIdxEx*> recordsOf(const APkg& pkg) {
    // The pointers lead into the package's own index, so they must not outlive pkg.
    std::vector<const FilePakIdxEx*> out;
    for (const auto& r : pkg.GetIndex()) out.push_back(&r);
    std::sort(out.begin(), out.end(), [](const FilePakIdxEx* a, const FilePakIdxEx* b) { return a->dataOffset < b->dataOffset; });
    return out;
}

// What went wrong opening `path`, in the words a content author needs: a
// wrong key and damage cannot be told apart (the header checksum is all the
// format has), a file that ends early can.
std::string openFailure(const std::string& path, const unsigned char key[8], const std::string& libraryError) {
    Bytes bytes;
    if (!readWhole(path, bytes)) return "cannot read " + path + ": " + std::strerror(errno);
    pack::PackHeader header;
    switch (pack::decodePackHeader(bytes.data(), bytes.size(), key, header)) {
        case pack::PackStatus::ShortHeader:
            return path + ": truncated: " + std::to_string(bytes.size()) + " bytes, shorter than the " +
                   std::to_string(pack::kPackHeaderSize) + "-byte header";
        case pack::PackStatus::BadMagic: return path + ": not a package archive (no \"APKG\" at its start)";
        case pack::PackStatus::BadHeaderChecksum: return path + ": header checksum error: wrong key, or a damaged file";
        default: break;
    }
    if (std::uint64_t(header.indexOffset) + header.indexStoredSize > bytes.size())
        return path + ": truncated: its index ends at byte " +
               std::to_string(std::uint64_t(header.indexOffset) + header.indexStoredSize) + ", the file has " +
               std::to_string(bytes.size()) + " bytes";
    return libraryError;
}

bool openArchive(APkg& pkg, const std::string& path, const Options& o, std::string& error) {
    unsigned char key[8];
    if (!keyFor(o, pack::kPackageKeySetting, key)) {
        error = noKey(pack::kPackageKeySetting);
        return false;
    }
    pkg.SetKey(key);
    if (!pkg.LoadPack(path.c_str(), "rb")) {
        error = openFailure(path, key, pkg.GetLastError());
        return false;
    }
    return true;
}

// The reason a member cannot be read back: past the end of a truncated
// file, or the library's reason.
std::string memberFailure(const FilePakIdxEx* r, std::uint64_t fileSize, const std::string& libraryError) {
    const std::uint64_t end = std::uint64_t(r->dataOffset) + r->storedSize;
    if (end > fileSize)
        return r->name + ": the archive is truncated: this member ends at byte " + std::to_string(end) +
               ", the file has " + std::to_string(fileSize) + " bytes";
    return r->name + ": " + libraryError;
}

std::uint64_t fileSize(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? std::uint64_t(st.st_size) : 0;
}

// A stored name may become a path under the output folder only when it
// stays inside it: relative, no empty, "." or ".." parts.
bool isSafeRelativeName(const std::string& name) {
    if (name.empty() || name[0] == '/' || name.find('\\') != std::string::npos) return false;
    size_t start = 0;
    // The bound includes size() so that the empty part after a trailing slash is seen: for "a/"
    // the second round starts at 2, finds "" and refuses the name. "a/../b" is refused at its
    // second part.
    while (start <= name.size()) {
        size_t slash = name.find('/', start);
        std::string part = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return true;
}

}  // namespace

void setProgramName(const char* name) { gProgram = name; }

int createArchive(const std::string& dirArg, const Options& o) {
    if (o.output.empty()) return fail("create needs -o OUTPUT");
    unsigned char key[8];
    if (!keyFor(o, pack::kPackageKeySetting, key)) return fail(noKey(pack::kPackageKeySetting));
    std::string root = dirArg;
    if (root.empty() || root.back() != '/') root += '/';
    std::vector<std::string> names;
    std::string error;
    if (!engine::FileUtils::isDirectoryExist(root)) return fail("cannot read folder " + dirArg);
    // The archive never lands in the folder it packs (it would replace a
    // file there, or be packed by the next run).
    if (refusedOutput(o, {dirArg}, &error)) return fail(error);
    if (!collectFiles(root, "", names, error)) return fail(error);
    // Only names that extract would accept again.
    for (const auto& n : names)
        if (!isSafeRelativeName(n))
            return fail("cannot pack " + root + n + ": extract refuses its name (a backslash or an empty part)");

    std::uint64_t total = 0;
    for (const auto& n : names) {
        struct stat st;
        if (::stat((root + n).c_str(), &st) == 0) total += std::uint64_t(st.st_size);
    }
    APkgWriter writer(key);
    {
        Progress progress("packing", total);
        for (const auto& n : names) {
            Bytes data;
            if (!readWhole(root + n, data, &progress)) return fail("cannot read " + root + n + ": " + std::strerror(errno));
            if (!writer.AddFile(n, data.data(), data.size())) return fail(writer.GetLastError());
        }
    }
    Bytes archive;
    if (!writer.Finish(archive)) return fail(writer.GetLastError());
    if (writeOutput(o, {dirArg}, archive.data(), archive.size()) != 0) return 1;
    if (!o.quiet) std::printf("%zu files packed into %s (%zu bytes)\n", names.size(), o.output.c_str(), archive.size());
    return 0;
}

int listArchive(const std::string& path, const Options& o) {
    APkg pkg;
    std::string error;
    if (!openArchive(pkg, path, o, error)) return fail(error);
    // The columns are the unpacked size, the stored size and the name.
    for (const FilePakIdxEx* r : recordsOf(pkg))
        std::printf("%10u %10u  %s\n", r->unpackedSize, r->storedSize, r->name.c_str());
    return 0;
}

// All or nothing: every member is decoded into a temporary file in its
// final folder and renamed into place only when all of them are there.
// Files that exist already are kept unless --force, and the archive itself
// is never written over.
int extractArchive(const std::string& path, const Options& o) {
    if (o.output.empty()) return fail("extract needs -o FOLDER");
    APkg pkg;
    std::string error;
    if (!openArchive(pkg, path, o, error)) return fail(error);
    const auto records = recordsOf(pkg);
    for (const FilePakIdxEx* r : records)
        if (!isSafeRelativeName(r->name)) return fail("refusing to extract a name that leaves the folder: " + r->name);
    varn_output::OutputSet outputs(o.output, o.force);
    outputs.addInput(path);
    for (const FilePakIdxEx* r : records) outputs.add(r->name);
    if (!outputs.check(&error)) return fail(error + "; nothing extracted");

    std::uint64_t total = 0;
    for (const FilePakIdxEx* r : records) total += r->unpackedSize;
    const std::uint64_t archiveSize = fileSize(path);
    {
        Progress progress("extracting", total);
        for (size_t i = 0; i < records.size(); ++i) {
            const FilePakIdxEx* r = records[i];
            std::unique_ptr<unsigned char[]> data(pkg.LoadFileToBuffer(const_cast<FilePakIdxEx*>(r)));
            if (!data) return fail(memberFailure(r, archiveSize, pkg.GetLastError()) + "; nothing extracted");
            if (!outputs.write(i, data.get(), r->unpackedSize, &error, [&](size_t n) { progress.advance(n); }))
                return fail(error + "; nothing extracted");
        }
    }
    if (!outputs.commit(&error)) return fail(error + "; nothing extracted");
    std::string root = o.output;
    if (root.back() != '/') root += '/';
    if (!o.quiet) std::printf("%zu files extracted into %s\n", records.size(), root.c_str());
    return 0;
}

int verifyArchive(const std::string& path, const Options& o) {
    APkg pkg;
    std::string error;
    if (!openArchive(pkg, path, o, error)) return fail(error);
    size_t bad = 0;
    const auto records = recordsOf(pkg);
    const std::uint64_t archiveSize = fileSize(path);
    for (const FilePakIdxEx* r : records) {
        size_t inflated = 0;
        std::unique_ptr<unsigned char[]> data(pkg.LoadFileToBuffer(const_cast<FilePakIdxEx*>(r), &inflated));
        if (!data) {
            std::fprintf(stderr, "%s: %s\n", gProgram, memberFailure(r, archiveSize, pkg.GetLastError()).c_str());
            ++bad;
        } else if (inflated != r->unpackedSize) {
            std::fprintf(stderr, "%s: %s: inflates to %zu bytes, the index says %u\n", gProgram, r->name.c_str(), inflated,
                         r->unpackedSize);
            ++bad;
        } else if (pkg.FindFile(r->name.c_str()) != r) {
            std::fprintf(stderr, "%s: %s: its name finds another record\n", gProgram, r->name.c_str());
            ++bad;
        }
    }
    if (bad) return fail(std::to_string(bad) + " of " + std::to_string(records.size()) + " files do not read back");
    if (!o.quiet) std::printf("%s: %zu files, all read back\n", path.c_str(), records.size());
    return 0;
}

int protectFile(const std::string& input, const Options& o) {
    if (o.output.empty()) return fail("protect needs -o OUTPUT");
    unsigned char key[8];
    if (!keyFor(o, pack::kAFileKeySetting, key)) return fail(noKey(pack::kAFileKeySetting));
    std::string error;
    if (refusedOutput(o, {input}, &error)) return fail(error);
    Bytes data, container;
    if (!readWhole(input, data)) return fail("cannot read " + input + ": " + std::strerror(errno));
    if (!AFile::EncryptBuffer(data.data(), data.size(), key, container)) return fail("cannot protect " + input);
    return writeOutput(o, {input}, container.data(), container.size());
}

int unprotectFile(const std::string& input, const Options& o) {
    if (o.output.empty()) return fail("unprotect needs -o OUTPUT");
    unsigned char key[8];
    if (!keyFor(o, pack::kAFileKeySetting, key)) return fail(noKey(pack::kAFileKeySetting));
    std::string error;
    if (refusedOutput(o, {input}, &error)) return fail(error);
    Bytes data;
    if (!readWhole(input, data)) return fail("cannot read " + input + ": " + std::strerror(errno));
    if (data.size() > 0xFFFFFFFFu) return fail(input + " is too large for a protected file");
    unsigned size = 0;
    std::unique_ptr<unsigned char[]> plain(
        AFile::DecryptBuffer(data.data(), unsigned(data.size()), size, std::string(reinterpret_cast<char*>(key), 8)));
    if (!plain) return fail(input + " is not a protected file that opens with this key");
    return writeOutput(o, {input}, plain.get(), size);
}

// The most lzw-decode writes; lzw-encode takes no larger input, so that
// every stream it writes decodes again.
constexpr unsigned long long kMostLzwBytes = 1ull << 30;

int lzwEncode(const std::string& input, const Options& o) {
    if (o.output.empty()) return fail("lzw-encode needs -o OUTPUT");
    std::string error;
    if (refusedOutput(o, {input}, &error)) return fail(error);
    Bytes data;
    if (!readWhole(input, data)) return fail("cannot read " + input + ": " + std::strerror(errno));
    if (data.empty()) return fail(input + " is empty: an LZW stream holds at least one byte");
    if (data.size() > kMostLzwBytes)
        return fail(input + " has " + std::to_string(data.size()) + " bytes, more than the " +
                    std::to_string(kMostLzwBytes) + " lzw-decode writes");
    Bytes coded(size_t(lzw_max_encoded_size(long(data.size()))), 0);
    long n = enLZW(coded.data(), long(coded.size()), data.data(), long(data.size()));
    if (n < 0) return fail("cannot encode " + input);
    coded.resize(size_t(n));
    return writeOutput(o, {input}, coded.data(), coded.size());
}

int lzwDecode(const std::string& input, const Options& o) {
    if (o.output.empty()) return fail("lzw-decode needs -o OUTPUT");
    std::string error;
    if (refusedOutput(o, {input}, &error)) return fail(error);
    Bytes coded;
    if (!readWhole(input, coded)) return fail("cannot read " + input + ": " + std::strerror(errno));
    if (coded.empty()) return fail(input + " is empty");
    if (coded.size() > 0x7FFFFFFFu) return fail(input + " is too large for an LZW stream");
    // The stream carries no length: its exact decoded size is found first
    // (string lengths only), so a damaged stream costs no memory and a
    // sound one gets exactly the room it needs.
    const long long length = lzw_decoded_length(coded.data(), long(coded.size()));
    if (length < 0) return fail(input + " is not a valid LZW stream (it holds a code no encoder writes)");
    if (static_cast<unsigned long long>(length) > kMostLzwBytes)
        return fail(input + " decodes to " + std::to_string(length) + " bytes, more than the " +
                    std::to_string(kMostLzwBytes) + " this tool writes");
    Bytes out(static_cast<size_t>(length));
    long n = deLZW(out.data(), long(out.size()), coded.data(), long(coded.size()));
    if (n != length) return fail(input + " is not a valid LZW stream");
    return writeOutput(o, {input}, out.data(), size_t(n));
}
