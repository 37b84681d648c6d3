#pragma once
// The seed files of one animation fuzz corpus (fuzz/ani/corpus/<name>/),
// sorted, for the tests that replay them in the sanitizer build.
#include <algorithm>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace ani_test {

inline std::vector<std::string> seeds(const char* corpus) {
    std::string dir = std::string(VARN_SOURCE_DIR) + "/fuzz/ani/corpus/" + corpus + "/";
    std::vector<std::string> files;
    for (const std::string& name : varn_test::listFolder(dir)) files.push_back(varn_test::readFile(dir + name));
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace ani_test
