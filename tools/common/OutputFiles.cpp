/*
 * Puts the output files of a run in place together, or takes them back. Names are added to an
 * OutputSet, check() resolves them to real paths and refuses clashes, write() fills a temporary
 * file beside each target, and commit() renames them all into place. The order matters: write()
 * needs a check() made since the last add(), and commit() needs every output written. If a move
 * fails, or the set is destroyed uncommitted, abandon() restores replaced files and removes
 * temporaries and the folders it made. Failures return false with the reason in `*error`.
 */
#include "OutputFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

namespace varn_output {

namespace {

constexpr size_t kChunk = 1 << 20;  // a progress bar moves at least this often

// Empty parts are kept: "/a//b" gives "", "a", "", "b". resolveFolder() skips them, while
// resolve() relies on them to refuse such names.
std::vector<std::string> splitPath(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    // The `<=` lets a trailing slash produce its last, empty part: "a/" gives "a" and "".
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

std::string join(const std::string& dir, const std::string& name) { return dir == "/" ? "/" + name : dir + "/" + name; }

// Compares text only, so both paths must already be resolved. The slash added to `dir` keeps
// "/out2" from counting as inside "/out".
bool isInside(const std::string& path, const std::string& dir) {
    if (path == dir) return true;
    const std::string prefix = dir == "/" ? dir : dir + "/";
    return path.compare(0, prefix.size(), prefix) == 0;
}

// Empty when the path can't be resolved, for instance because it doesn't exist. With a null buffer
// realpath() allocates the result, which is freed here.
std::string realPath(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return std::string();
    std::string out = resolved;
    std::free(resolved);
    return out;
}

std::string absolute(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd)) return path;
    return join(cwd, path);
}

// One step down a path being resolved: `cur` becomes cur/part with its
// symbolic link followed. `missing` is set from the first part that is not
// there (all below it are made later). False with the reason when the part
// is a file or a link to nothing; `outside` is where a link may not point.
bool stepInto(std::string& cur, const std::string& part, bool& missing, const std::string& fence,
              const std::string& shown, std::string* error) {
    const std::string next = join(cur, part);
    // Nothing can exist below a folder that isn't there, so the remaining parts are joined without
    // looking at the disk.
    if (missing) {
        cur = next;
        return true;
    }
    struct stat st;
    // lstat() sees the link itself; stat() would follow it and hide that the path leads elsewhere.
    if (::lstat(next.c_str(), &st) != 0) {
        missing = true;
        cur = next;
        return true;
    }
    if (S_ISLNK(st.st_mode)) {
        const std::string target = realPath(next);
        if (target.empty()) {
            *error = shown + ": a symbolic link to nothing is where a folder must go";
            return false;
        }
        // With the fence at /out, a link /out/sub to /etc is refused, while one to /out/real is
        // followed. resolveFolder() passes no fence, as the output folder itself may be reached
        // through links.
        if (!fence.empty() && !isInside(target, fence)) {
            *error = shown + ": leaves the output folder through the symbolic link " + next;
            return false;
        }
        if (::stat(target.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            *error = shown + ": " + next + " is a file where a folder must go";
            return false;
        }
        // Continuing from the target keeps `cur` free of links, which the ".." step and the search
        // for duplicates depend on.
        cur = target;
        return true;
    }
    if (!S_ISDIR(st.st_mode)) {
        *error = shown + ": " + next + " is a file where a folder must go";
        return false;
    }
    cur = next;
    return true;
}

// The same device and inode mean the same file under two names, hard links included. False when
// either one can't be read.
bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// A name of our own in `dir`, starting with a dot so that listings skip it.
std::string hiddenName(const std::string& dir, const std::string& base, const char* kind) {
    // The base is cut to 200 bytes so that the whole name, 1 + 200 + 5 + 6 = 212, stays below the
    // usual limit of 255. mkstemp() needs the six X at the very end.
    return join(dir, "." + base.substr(0, 200) + kind + "XXXXXX");
}

// `advance`, if given, gets the size of each chunk once it is fully written: 2.5 MiB gives two
// calls of 1 MiB and one of half that. With no data it is never called.
bool writeAllTo(int fd, const unsigned char* data, size_t size, const std::function<void(size_t)>& advance) {
    for (size_t done = 0; done < size;) {
        const size_t n = std::min(kChunk, size - done);
        size_t chunkDone = 0;
        while (chunkDone < n) {
            const ssize_t w = ::write(fd, data + done + chunkDone, n - chunkDone);
            if (w < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            // write() may take less than it was given; the inner loop goes on from there.
            chunkDone += size_t(w);
        }
        done += n;
        if (advance) advance(n);
    }
    return true;
}

}  // namespace

// "a" gives ".", "/a" gives "/" and "/x/y" gives "/x". The root is its own parent, so ".." can't
// climb above it.
std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A path ending in a slash gives an empty name, which resolve() refuses.
std::string nameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

OutputSet::OutputSet(const std::string& folder, bool force) : folder_(folder.empty() ? "." : folder), force_(force) {}

OutputSet::~OutputSet() {
    if (!committed_) abandon();
}

// Inputs are resolved like the outputs, so that the two can be compared as text. One that can't be
// resolved is kept under its absolute path.
void OutputSet::addInput(const std::string& path) {
    const std::string real = realPath(path);
    inputs_.push_back(real.empty() ? absolute(path) : real);
}

// The index returned is the handle for write() and path(). Adding undoes an earlier check, as the
// new name may clash; duplicates are accepted here and refused by check().
size_t OutputSet::add(const std::string& name) {
    Output out;
    out.name = name;
    outputs_.push_back(out);
    checked_ = false;
    return outputs_.size() - 1;
}

// The path as the caller spelled it, for messages; the files are written to the resolved `final`.
std::string OutputSet::path(size_t index) const {
    const std::string& name = outputs_[index].name;
    if (folder_ == ".") return name;
    return folder_.back() == '/' ? folder_ + name : folder_ + "/" + name;
}

bool OutputSet::resolveFolder(std::string* error) {
    std::string cur = "/";
    bool missing = false;
    for (const std::string& part : splitPath(absolute(folder_))) {
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // So ".." after a link leaves the link's target, as the system does it: with /a/l
            // pointing to /b/c, "/a/l/.." is /b.
            cur = folderOf(cur);  // `cur` has no links left in it
            continue;
        }
        if (!stepInto(cur, part, missing, std::string(), folder_, error)) return false;
    }
    realFolder_ = cur;
    return true;
}

bool OutputSet::resolve(Output& out, std::string* error) {
    // The index comes from the element's address, so `out` must be an element of `outputs_` and
    // not a copy.
    const std::string shown = path(size_t(&out - outputs_.data()));
    if (out.name.empty()) {
        *error = shown + ": no file name";
        return false;
    }
    const std::vector<std::string> parts = splitPath(out.name);
    if (out.name[0] == '/' ||
        std::any_of(parts.begin(), parts.end(), [](const std::string& p) { return p.empty() || p == "." || p == ".."; })) {
        *error = shown + ": the name leaves the output folder (an absolute path, or an empty, \".\" or \"..\" part)";
        return false;
    }
    std::string cur = realFolder_;
    struct stat st;
    bool missing = ::lstat(realFolder_.c_str(), &st) != 0;
    // Stops before the last part: that is the file itself, and a link there is not followed.
    for (size_t i = 0; i + 1 < parts.size(); ++i)
        if (!stepInto(cur, parts[i], missing, realFolder_, shown, error)) return false;
    out.final = join(cur, parts.back());
    // lstat() makes even a link to nothing count as existing, so it isn't replaced without
    // --force.
    const bool exists = !missing && ::lstat(out.final.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        *error = shown + ": a folder is there";
        return false;
    }
    // Inputs are compared before --force is looked at, so that option can't make a run overwrite
    // what it reads. An input may also be a folder, and then nothing may be written below it.
    for (const std::string& input : inputs_) {
        if (out.final == input || (exists && sameFile(out.final, input))) {
            *error = shown + ": is an input of this run";
            return false;
        }
        if (isInside(out.final, input)) {
            *error = shown + ": lies inside the input folder " + input;
            return false;
        }
    }
    if (exists && !force_) {
        *error = shown + ": exists already (pass --force to replace it)";
        return false;
    }
    return true;
}

bool OutputSet::check(std::string* error) {
    checked_ = false;
    if (!resolveFolder(error)) return false;
    std::set<std::string> finals;
    for (Output& out : outputs_) {
        if (!resolve(out, error)) return false;
        // Resolved paths are compared, so "a/x" and "link/x" clash when `link` leads to `a`.
        if (!finals.insert(out.final).second) {
            *error = path(size_t(&out - outputs_.data())) + ": is written twice by this run";
            return false;
        }
    }
    // A path that is one output's file and another's folder.
    for (const Output& out : outputs_) {
        // Climbs from each file to the output folder. With outputs "a" and "a/b", the parent of
        // the second is the file of the first, which could not be both.
        for (std::string dir = folderOf(out.final); dir.size() > realFolder_.size(); dir = folderOf(dir)) {
            if (finals.count(dir)) {
                *error = path(size_t(&out - outputs_.data())) + ": needs a folder where this run writes the file " + dir;
                return false;
            }
        }
    }
    checked_ = true;
    return true;
}

bool OutputSet::makeFolders(const std::string& dir, std::string* error) {
    std::string cur = "/";
    for (const std::string& part : splitPath(dir)) {
        if (part.empty()) continue;
        cur = join(cur, part);
        if (::mkdir(cur.c_str(), 0755) == 0) {
            // Only folders made here are recorded, parents before children; those that were there
            // already are never removed by abandon().
            madeFolders_.push_back(cur);
            continue;
        }
        struct stat st;
        if (errno != EEXIST || ::stat(cur.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            *error = cur + ": cannot make the folder: " + std::strerror(errno == EEXIST ? ENOTDIR : errno);
            return false;
        }
    }
    return true;
}

bool OutputSet::write(size_t index, const void* data, size_t size, std::string* error,
                      const std::function<void(size_t)>& advance) {
    if (!checked_ || index >= outputs_.size()) {
        *error = "internal: the outputs were not checked before writing";
        return false;
    }
    Output& out = outputs_[index];
    const std::string dir = folderOf(out.final);
    if (!makeFolders(dir, error)) return false;
    // Writing an output again replaces its earlier temporary, which would otherwise be left
    // behind.
    if (!out.temporary.empty()) ::unlink(out.temporary.c_str());
    // The temporary sits in the target's own folder because rename() can't cross file systems.
    std::string temporary = hiddenName(dir, nameOf(out.final), ".tmp-");
    const int fd = ::mkstemp(&temporary[0]);
    if (fd < 0) {
        *error = path(index) + ": cannot write: " + std::strerror(errno);
        return false;
    }
    bool ok = writeAllTo(fd, static_cast<const unsigned char*>(data), size, advance);
    // The data reaches the disk before the rename, so that a crash can't leave the final name on
    // an incomplete file.
    ok = ok && ::fsync(fd) == 0;
    // mkstemp() creates the file readable by its owner only.
    ok = ok && ::fchmod(fd, 0644) == 0;
    // Saved before close() can change it. Each step above is skipped after a failure, so this is
    // the reason of the first one; an error from close() counts only if all went well until then.
    int reason = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        reason = errno;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        *error = path(index) + ": cannot write: " + std::strerror(reason);
        return false;
    }
    out.temporary = temporary;
    return true;
}

bool OutputSet::commit(std::string* error) {
    // Tested for all outputs before the first move, so a missing one leaves the targets untouched.
    for (size_t i = 0; i < outputs_.size(); ++i) {
        if (outputs_[i].temporary.empty()) {
            *error = path(i) + ": internal: not written before the commit";
            return false;
        }
    }
    for (size_t i = 0; i < outputs_.size(); ++i) {
        Output& out = outputs_[i];
        struct stat st;
        if (::lstat(out.final.c_str(), &st) == 0) {
            // The file it replaces stays reachable until every output is in
            // place: a second link where possible (the path never goes
            // missing), else moved aside.
            std::string backup = hiddenName(folderOf(out.final), nameOf(out.final), ".old-");
            // mkstemp() finds a free name, and the empty file is removed at once because link()
            // refuses a name that exists.
            const int fd = ::mkstemp(&backup[0]);
            if (fd >= 0) {
                ::close(fd);
                ::unlink(backup.c_str());
            }
            if (fd < 0 || (::link(out.final.c_str(), backup.c_str()) != 0 &&
                           std::rename(out.final.c_str(), backup.c_str()) != 0)) {
                *error = path(i) + ": cannot keep the file it replaces: " + std::strerror(errno);
                abandon();
                return false;
            }
            // Noted before the new file moves in, so that abandon() can restore the old one if
            // that move fails.
            out.backup = backup;
        }
        if (std::rename(out.temporary.c_str(), out.final.c_str()) != 0) {
            *error = path(i) + ": cannot move into place: " + std::strerror(errno);
            abandon();
            return false;
        }
        out.temporary.clear();
        out.placed = true;
    }
    // Up to here each replaced file can still be put back; once the backups are gone, the new
    // files stand.
    for (Output& out : outputs_)
        if (!out.backup.empty()) ::unlink(out.backup.c_str());
    committed_ = true;
    return true;
}

void OutputSet::abandon() {
    const int reason = errno;  // the caller's reason, not the clean-up's
    for (Output& out : outputs_) {
        // An output that replaced something gets the old file back, whether or not the new one had
        // arrived. One that replaced nothing is removed, but only if it was placed.
        if (!out.backup.empty()) {
            // rename() over a second link of the same file does nothing:
            // the unlink then drops the spare name.
            std::rename(out.backup.c_str(), out.final.c_str());
            ::unlink(out.backup.c_str());
            out.backup.clear();
        } else if (out.placed) {
            ::unlink(out.final.c_str());
        }
        out.placed = false;
        if (!out.temporary.empty()) ::unlink(out.temporary.c_str());
        out.temporary.clear();
    }
    // Children go before their parents, as rmdir() takes only empty folders. One that holds other
    // files therefore stays.
    for (auto it = madeFolders_.rbegin(); it != madeFolders_.rend(); ++it) ::rmdir(it->c_str());
    madeFolders_.clear();
    errno = reason;
}

// The folder part of the path becomes the output folder, so links in it may lead anywhere.
// Checking writes nothing, so there is nothing to undo when the set goes.
bool checkOne(const std::string& path, const std::vector<std::string>& inputs, bool force, std::string* error) {
    OutputSet set(folderOf(path), force);
    for (const std::string& input : inputs) set.addInput(input);
    set.add(nameOf(path));
    return set.check(error);
}

bool writeOne(const std::string& path, const std::vector<std::string>& inputs, bool force, const void* data,
              size_t size, std::string* error) {
    OutputSet set(folderOf(path), force);
    for (const std::string& input : inputs) set.addInput(input);
    set.add(nameOf(path));
    // Stops at the first failure; the destructor of `set` then removes whatever was begun. Index 0
    // is the single output added above.
    return set.check(error) && set.write(0, data, size, error) && set.commit(error);
}

}  // namespace varn_output
