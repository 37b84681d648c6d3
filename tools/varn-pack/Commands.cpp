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

// "cannot write PATH: the system's reason".
std::string cannotWrite(const std::string& path) { return "cannot write " + path + ": " + std::strerror(errno); }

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

bool writeWhole(const std::string& path, const Bytes& data) {
    static const unsigned char nothing = 0;  // never hand a null pointer to the writer
    return engine::FileUtils::writeFileAtomically(path, data.empty() ? &nothing : data.data(), data.size());
}

// A plain write in chunks (into a folder of our own, moved into place later).
bool writeChunked(const std::string& path, const unsigned char* data, size_t size, Progress& progress) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = true;
    for (size_t done = 0; ok && done < size;) {
        const size_t n = std::min(kChunk, size - done);
        ok = std::fwrite(data + done, 1, n, f) == n;
        done += n;
        progress.advance(n);
    }
    const int reason = errno;
    ok = std::fclose(f) == 0 && ok;
    if (!ok && errno == 0) errno = reason;
    return ok;
}

// An absolute form of a path whose last part may not exist yet.
std::string absolutePath(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    const size_t slash = trimmed.find_last_of('/');
    const std::string parent = slash == std::string::npos ? "." : (slash == 0 ? "/" : trimmed.substr(0, slash));
    const std::string base = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
    char resolved[PATH_MAX];
    if (!::realpath(parent.c_str(), resolved)) return trimmed;
    return std::string(resolved) + (std::strcmp(resolved, "/") == 0 ? "" : "/") + base;
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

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
    if (!collectFiles(root, "", names, error)) return fail(error);
    // The archive being written is never part of its own input (an earlier
    // run's output inside the folder).
    const std::string output = absolutePath(o.output);
    const std::string absoluteRoot = absolutePath(root);
    names.erase(std::remove_if(names.begin(), names.end(),
                               [&](const std::string& n) { return absoluteRoot + "/" + n == output; }),
                names.end());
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
    if (!writeWhole(o.output, archive)) return fail(cannotWrite(o.output));
    std::printf("%zu files packed into %s (%zu bytes)\n", names.size(), o.output.c_str(), archive.size());
    return 0;
}

int listArchive(const std::string& path, const Options& o) {
    APkg pkg;
    std::string error;
    if (!openArchive(pkg, path, o, error)) return fail(error);
    for (const FilePakIdxEx* r : recordsOf(pkg))
        std::printf("%10u %10u  %s\n", r->unpackedSize, r->storedSize, r->name.c_str());
    return 0;
}

// All or nothing: every member is decoded into a folder of our own beside
// the output and moved into place only when all of them are there. Files
// that exist already are kept unless --force, and the archive itself is
// never written over.
int extractArchive(const std::string& path, const Options& o) {
    if (o.output.empty()) return fail("extract needs -o FOLDER");
    APkg pkg;
    std::string error;
    if (!openArchive(pkg, path, o, error)) return fail(error);
    const std::string output = absolutePath(o.output);
    const std::string root = output + "/";
    const auto records = recordsOf(pkg);
    for (const FilePakIdxEx* r : records)
        if (!isSafeRelativeName(r->name)) return fail("refusing to extract a name that leaves the folder: " + r->name);
    struct stat archive;
    if (::stat(path.c_str(), &archive) != 0) return fail("cannot read " + path + ": " + std::strerror(errno));
    size_t existing = 0;
    std::string firstExisting;
    for (const FilePakIdxEx* r : records) {
        struct stat st;
        if (::stat((root + r->name).c_str(), &st) != 0) continue;
        if (sameFile(st, archive)) return fail("refusing to extract " + r->name + " over the archive itself");
        if (!existing++) firstExisting = root + r->name;
    }
    if (existing && !o.force)
        return fail(firstExisting + " exists already" +
                    (existing > 1 ? " (and " + std::to_string(existing - 1) + " more)" : std::string()) +
                    "; nothing extracted (pass --force to overwrite)");

    const size_t slash = output.find_last_of('/');
    std::string temp = output.substr(0, slash + 1) + "." + output.substr(slash + 1) + ".extract-XXXXXX";
    if (!engine::FileUtils::createDirectory(output.substr(0, slash)) || !::mkdtemp(&temp[0]))
        return fail("cannot make a folder beside " + output + ": " + std::strerror(errno));
    temp += "/";
    auto abandon = [&](const std::string& message) {
        engine::FileUtils::removeDirectory(temp);
        return fail(message + "; nothing extracted");
    };
    std::uint64_t total = 0;
    for (const FilePakIdxEx* r : records) total += r->unpackedSize;
    const std::uint64_t archiveSize = fileSize(path);
    {
        Progress progress("extracting", total);
        for (const FilePakIdxEx* r : records) {
            std::unique_ptr<unsigned char[]> data(pkg.LoadFileToBuffer(const_cast<FilePakIdxEx*>(r)));
            if (!data) return abandon(memberFailure(r, archiveSize, pkg.GetLastError()));
            const std::string target = temp + r->name;
            if (!engine::FileUtils::createDirectory(target.substr(0, target.find_last_of('/'))) ||
                !writeChunked(target, data.get(), r->unpackedSize, progress))
                return abandon(r->name + ": " + cannotWrite(target));
        }
    }
    struct stat st;
    if (::stat(output.c_str(), &st) != 0) {
        if (std::rename(temp.c_str(), output.c_str()) != 0)
            return abandon("cannot move " + temp + " to " + output + ": " + std::strerror(errno));
    } else {
        for (const FilePakIdxEx* r : records) {
            const std::string target = root + r->name;
            if (!engine::FileUtils::createDirectory(target.substr(0, target.find_last_of('/'))) ||
                std::rename((temp + r->name).c_str(), target.c_str()) != 0)
                return abandon(r->name + ": cannot move into " + target + ": " + std::strerror(errno));
        }
        engine::FileUtils::removeDirectory(temp);
    }
    std::printf("%zu files extracted into %s\n", records.size(), root.c_str());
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
    std::printf("%s: %zu files, all read back\n", path.c_str(), records.size());
    return 0;
}

int protectFile(const std::string& input, const Options& o) {
    if (o.output.empty()) return fail("protect needs -o OUTPUT");
    unsigned char key[8];
    if (!keyFor(o, pack::kAFileKeySetting, key)) return fail(noKey(pack::kAFileKeySetting));
    Bytes data, container;
    if (!readWhole(input, data)) return fail("cannot read " + input + ": " + std::strerror(errno));
    if (!AFile::EncryptBuffer(data.data(), data.size(), key, container)) return fail("cannot protect " + input);
    if (!writeWhole(o.output, container)) return fail(cannotWrite(o.output));
    return 0;
}

int unprotectFile(const std::string& input, const Options& o) {
    if (o.output.empty()) return fail("unprotect needs -o OUTPUT");
    unsigned char key[8];
    if (!keyFor(o, pack::kAFileKeySetting, key)) return fail(noKey(pack::kAFileKeySetting));
    Bytes data;
    if (!readWhole(input, data)) return fail("cannot read " + input + ": " + std::strerror(errno));
    if (data.size() > 0xFFFFFFFFu) return fail(input + " is too large for a protected file");
    unsigned size = 0;
    std::unique_ptr<unsigned char[]> plain(
        AFile::DecryptBuffer(data.data(), unsigned(data.size()), size, std::string(reinterpret_cast<char*>(key), 8)));
    if (!plain) return fail(input + " is not a protected file that opens with this key");
    if (!engine::FileUtils::writeFileAtomically(o.output, plain.get(), size)) return fail(cannotWrite(o.output));
    return 0;
}

int lzwEncode(const std::string& input, const Options& o) {
    if (o.output.empty()) return fail("lzw-encode needs -o OUTPUT");
    Bytes data;
    if (!readWhole(input, data)) return fail("cannot read " + input + ": " + std::strerror(errno));
    if (data.empty()) return fail(input + " is empty: an LZW stream holds at least one byte");
    Bytes coded(size_t(lzw_max_encoded_size(long(data.size()))), 0);
    long n = enLZW(coded.data(), long(coded.size()), data.data(), long(data.size()));
    if (n < 0) return fail("cannot encode " + input);
    coded.resize(size_t(n));
    if (!writeWhole(o.output, coded)) return fail(cannotWrite(o.output));
    return 0;
}

int lzwDecode(const std::string& input, const Options& o) {
    if (o.output.empty()) return fail("lzw-decode needs -o OUTPUT");
    Bytes coded;
    if (!readWhole(input, coded)) return fail("cannot read " + input + ": " + std::strerror(errno));
    if (coded.empty()) return fail(input + " is empty");
    // The stream carries no length: grow the room until it fits or reaches
    // the most the stream could decode to, within a bound (a damaged stream
    // fails the same way as one that needs more room, and must not take
    // gigabytes to say so).
    const unsigned long long bound = std::max<unsigned long long>(64ull << 20, coded.size() * 64ull);
    const unsigned long long most =
        std::min(lzw_max_decoded_size(long(coded.size())), std::min(bound, 1ull << 30));
    unsigned long long room = std::min<unsigned long long>(most, coded.size() * 4ull + 16);
    for (;;) {
        Bytes out(static_cast<size_t>(room));
        long n = deLZW(out.data(), long(out.size()), coded.data(), long(coded.size()));
        if (n >= 0) {
            out.resize(size_t(n));
            if (!writeWhole(o.output, out)) return fail(cannotWrite(o.output));
            return 0;
        }
        if (room >= most)
            return fail(input + " is not a valid LZW stream, or it decodes to more than " + std::to_string(most) +
                        " bytes");
        room = std::min(most, room * 2);
    }
}
