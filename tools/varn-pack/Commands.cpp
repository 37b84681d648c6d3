/*
 * Carries out the packer's commands: building, listing, extracting and checking archives, wrapping
 * single files under a key, and coding or decoding raw LZW streams. Each command checks its
 * options, finds a key if it needs one, reads its input whole into memory and returns the process
 * exit status, 0 or 1. Archives and single protected files take their keys from two different
 * settings, and a key given in the options overrides both. The commands that read an archive open
 * it through one helper and walk its records in data order.
 */
#include "Commands.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "Progress.h"
#include "engine/platform/FileUtils.h"
#include "pack/AFile.h"
#include "pack/APkg.h"
#include "pack/APkgWriter.h"
#include "pack/PackKeys.h"
#include "pack/lzw.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Returns 1 so that a command can report and leave in one statement.
int fail(const std::string& message) {
    std::fprintf(stderr, "varn-pack: %s\n", message.c_str());
    return 1;
}

// Replaces the contents of out; on failure out is left as it was.
bool readWhole(const std::string& path, Bytes& out) {
    size_t size = 0;
    std::unique_ptr<unsigned char[]> data(engine::FileUtils::instance().getFileDataFromDisk(path, "rb", &size));
    if (!data) return false;
    out.assign(data.get(), data.get() + size);
    return true;
}

bool writeWhole(const std::string& path, const Bytes& data) {
    static const unsigned char nothing = 0;  // never hand a null pointer to the writer
    return engine::FileUtils::writeFileAtomically(path, data.empty() ? &nothing : data.data(), data.size());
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
bool collectFiles(const std::string& root, const std::string& prefix, std::vector<std::string>& names) {
    // Root must end in '/', and prefix must be empty or end in '/', because the parts are joined
    // as they stand.
    DIR* d = ::opendir((root + prefix).c_str());
    if (!d) return false;
    // The entries are gathered and the folder closed before going deeper, so one directory handle
    // is open at a time however deep the tree.
    std::vector<std::string> entries;
    while (dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") entries.push_back(n);
    }
    ::closedir(d);
    // readdir promises no order; sorting makes the same tree give the same sequence of names each
    // time.
    std::sort(entries.begin(), entries.end());
    for (const auto& n : entries) {
        std::string rel = prefix + n;
        struct stat st;
        // stat follows symbolic links, so a linked file is packed under the link's name and a
        // dangling link fails the whole walk. Entries that are neither folders nor regular files
        // are skipped.
        if (::stat((root + rel).c_str(), &st) != 0) return false;
        if (S_ISDIR(st.st_mode)) {
            if (!collectFiles(root, rel + "/", names)) return false;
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

bool openArchive(APkg& pkg, const std::string& path, const Options& o, std::string& error) {
    unsigned char key[8];
    if (!keyFor(o, pack::kPackageKeySetting, key)) {
        error = noKey(pack::kPackageKeySetting);
        return false;
    }
    // The key has to be in place before the package is loaded.
    pkg.SetKey(key);
    if (!pkg.LoadPack(path.c_str(), "rb")) {
        error = pkg.GetLastError();
        return false;
    }
    return true;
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

// Collects the names, adds the files one by one and finishes the archive in memory. The output is
// written only at the end, so an unreadable input stops the command before the output path is
// touched.
int createArchive(const std::string& dirArg, const Options& o) {
    if (o.output.empty()) return fail("create needs -o OUTPUT");
    unsigned char key[8];
    if (!keyFor(o, pack::kPackageKeySetting, key)) return fail(noKey(pack::kPackageKeySetting));
    std::string root = dirArg;
    if (root.empty() || root.back() != '/') root += '/';
    std::vector<std::string> names;
    if (!engine::FileUtils::isDirectoryExist(root) || !collectFiles(root, "", names))
        return fail("cannot read folder " + dirArg);

    std::uint64_t total = 0;
    for (const auto& n : names) {
        struct stat st;
        // The total serves the progress display alone, so a failed stat is passed over here;
        // reading the file below reports the error.
        if (::stat((root + n).c_str(), &st) == 0) total += std::uint64_t(st.st_size);
    }
    APkgWriter writer(key);
    {
        // The inner block ends the progress object's life before the summary is printed.
        Progress progress("packing", total);
        for (const auto& n : names) {
            Bytes data;
            if (!readWhole(root + n, data)) return fail("cannot read " + root + n);
            if (!writer.AddFile(n, data.data(), data.size())) return fail(writer.GetLastError());
            progress.advance(data.size());
        }
    }
    Bytes archive;
    if (!writer.Finish(archive)) return fail(writer.GetLastError());
    if (!writeWhole(o.output, archive)) return fail("cannot write " + o.output);
    std::printf("%zu files packed into %s (%zu bytes)\n", names.size(), o.output.c_str(), archive.size());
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

int extractArchive(const std::string& path, const Options& o) {
    if (o.output.empty()) return fail("extract needs -o FOLDER");
    APkg pkg;
    std::string error;
    if (!openArchive(pkg, path, o, error)) return fail(error);
    std::string root = o.output;
    if (root.back() != '/') root += '/';
    const auto records = recordsOf(pkg);
    // All names are checked before the first file is written, so one bad name leaves the output
    // folder untouched.
    for (const FilePakIdxEx* r : records)
        if (!isSafeRelativeName(r->name)) return fail("refusing to extract a name that leaves the folder: " + r->name);
    // Summed in 64 bits, since several 32-bit sizes together can pass 4 GiB.
    std::uint64_t total = 0;
    for (const FilePakIdxEx* r : records) total += r->unpackedSize;
    Progress progress("extracting", total);
    for (const FilePakIdxEx* r : records) {
        // The load call wants a non-const record, while the index is handed out as const.
        std::unique_ptr<unsigned char[]> data(pkg.LoadFileToBuffer(const_cast<FilePakIdxEx*>(r)));
        if (!data) return fail(r->name + ": " + pkg.GetLastError());
        std::string target = root + r->name;
        // The target contains at least the slash that ends root, so the search finds one: "out/"
        // with "a/b.txt" creates "out/a" first.
        if (!engine::FileUtils::createDirectory(target.substr(0, target.find_last_of('/'))) ||
            !engine::FileUtils::writeFileAtomically(target, data.get(), r->unpackedSize))
            return fail("cannot write " + target);
        progress.advance(r->unpackedSize);
    }
    std::printf("%zu files extracted into %s\n", records.size(), root.c_str());
    return 0;
}

// Loads each record and makes three tests in turn: it loads, its length matches the index, and a
// lookup by name leads back to it. A bad record is reported and counted once, and the loop goes on
// so that one run shows all of them.
int verifyArchive(const std::string& path, const Options& o) {
    APkg pkg;
    std::string error;
    if (!openArchive(pkg, path, o, error)) return fail(error);
    size_t bad = 0;
    const auto records = recordsOf(pkg);
    for (const FilePakIdxEx* r : records) {
        size_t inflated = 0;
        std::unique_ptr<unsigned char[]> data(pkg.LoadFileToBuffer(const_cast<FilePakIdxEx*>(r), &inflated));
        if (!data) {
            std::fprintf(stderr, "varn-pack: %s: %s\n", r->name.c_str(), pkg.GetLastError().c_str());
            ++bad;
        } else if (inflated != r->unpackedSize) {
            std::fprintf(stderr, "varn-pack: %s: inflates to %zu bytes, the index says %u\n", r->name.c_str(), inflated,
                         r->unpackedSize);
            ++bad;
        } else if (pkg.FindFile(r->name.c_str()) != r) {
            // Pointers are compared, so a name that is not found, or one that leads to a different
            // record of the same name, counts as bad.
            std::fprintf(stderr, "varn-pack: %s: its name finds another record\n", r->name.c_str());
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
    if (!readWhole(input, data)) return fail("cannot read " + input);
    if (!AFile::EncryptBuffer(data.data(), data.size(), key, container)) return fail("cannot protect " + input);
    if (!writeWhole(o.output, container)) return fail("cannot write " + o.output);
    return 0;
}

int unprotectFile(const std::string& input, const Options& o) {
    if (o.output.empty()) return fail("unprotect needs -o OUTPUT");
    unsigned char key[8];
    if (!keyFor(o, pack::kAFileKeySetting, key)) return fail(noKey(pack::kAFileKeySetting));
    Bytes data;
    if (!readWhole(input, data)) return fail("cannot read " + input);
    // The length is passed on as an unsigned int; without this test a file of 4294967296 bytes
    // would be cut to length 0.
    if (data.size() > 0xFFFFFFFFu) return fail(input + " is too large for a protected file");
    unsigned size = 0;
    // The key is made into a string with an explicit length of 8, because a zero byte inside it
    // would otherwise end the string early.
    std::unique_ptr<unsigned char[]> plain(
        AFile::DecryptBuffer(data.data(), unsigned(data.size()), size, std::string(reinterpret_cast<char*>(key), 8)));
    if (!plain) return fail(input + " is not a protected file that opens with this key");
    if (!engine::FileUtils::writeFileAtomically(o.output, plain.get(), size)) return fail("cannot write " + o.output);
    return 0;
}

int lzwEncode(const std::string& input, const Options& o) {
    if (o.output.empty()) return fail("lzw-encode needs -o OUTPUT");
    Bytes data;
    if (!readWhole(input, data)) return fail("cannot read " + input);
    if (data.empty()) return fail(input + " is empty: an LZW stream holds at least one byte");
    // Sized for the worst case, then cut to the length the encoder returns.
    Bytes coded(size_t(lzw_max_encoded_size(long(data.size()))), 0);
    long n = enLZW(coded.data(), long(coded.size()), data.data(), long(data.size()));
    if (n < 0) return fail("cannot encode " + input);
    coded.resize(size_t(n));
    if (!writeWhole(o.output, coded)) return fail("cannot write " + o.output);
    return 0;
}

int lzwDecode(const std::string& input, const Options& o) {
    if (o.output.empty()) return fail("lzw-decode needs -o OUTPUT");
    Bytes coded;
    if (!readWhole(input, coded)) return fail("cannot read " + input);
    if (coded.empty()) return fail(input + " is empty");
    // The stream carries no length: grow the room until it fits or reaches
    // the most the stream could decode to.
    const unsigned long long most = std::min<unsigned long long>(lzw_max_decoded_size(long(coded.size())), 1ull << 31);
    // The first guess is four times the input plus 16 bytes: a 1000-byte stream is tried with 4016
    // bytes, then 8032, then 16064, up to the limit.
    unsigned long long room = std::min<unsigned long long>(most, coded.size() * 4ull + 16);
    for (;;) {
        Bytes out(static_cast<size_t>(room));
        long n = deLZW(out.data(), long(out.size()), coded.data(), long(coded.size()));
        if (n >= 0) {
            out.resize(size_t(n));
            if (!writeWhole(o.output, out)) return fail("cannot write " + o.output);
            return 0;
        }
        // A negative result does not tell a short buffer from a broken stream, so the stream is
        // called invalid only after a try with the full limit.
        if (room >= most) return fail(input + " is not a valid LZW stream");
        // Capping the doubled size at the limit makes the last try use exactly that much, which
        // also ends the loop.
        room = std::min(most, room * 2);
    }
}
