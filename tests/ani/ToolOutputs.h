#pragma once
// What the content tools' output rules are checked with: the whole content
// of a folder tree (to show that a refused or failed run changed nothing,
// inside the output folder or beside it), and a run whose files may grow
// no larger than a limit (so that a later write of a set fails, also as
// root, where permission bits stop nothing).
#include <filesystem>
#include <map>
#include <string>

#include "ToolRunner.h"
#include "support/TestSupport.h"

namespace ani_test {

// Every entry under `root` (hidden ones, temporaries, links as links): its
// relative path to its bytes, "<dir>" or "-> target".
inline std::map<std::string, std::string> treeOf(const std::string& root) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> tree;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string rel = fs::relative(it->path(), root, ec).string();
        if (it->is_symlink(ec)) tree[rel] = "-> " + fs::read_symlink(it->path(), ec).string();
        else if (it->is_directory(ec)) tree[rel] = "<dir>";
        else tree[rel] = varn_test::readFile(it->path().string());
    }
    return tree;
}

// The tool run with its files limited to `bytes` (a larger write fails
// with "File too large" instead of ending the process).
inline ToolRun runToolWithFileLimit(const std::string& name, const std::string& args, size_t bytes) {
    // The shell counts in blocks of 512 bytes (POSIX).
    return runCommand("trap '' XFSZ; ulimit -f " + std::to_string(bytes / 512) + "; " +
                      varn_test::targetCommand(toolPath(name)) + " " + args);
}

}  // namespace ani_test
