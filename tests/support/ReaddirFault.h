#pragma once
// Makes reading chosen folders fail the way a 32-bit reader fails on a file
// system with 64-bit directory cookies: opendir succeeds, readdir answers
// null with errno EOVERFLOW. Linking this file replaces the process's
// opendir, readdir and closedir with pass-through versions; nothing fails
// until a ReaddirFault lives.
#include <cerrno>
#include <string>

namespace varn_test {

class ReaddirFault {
public:
    // Folders whose path contains `pathPart` fail after `goodEntries`
    // entries have been read from them (each opening counts anew).
    explicit ReaddirFault(std::string pathPart, int goodEntries = 0, int error = EOVERFLOW);
    ~ReaddirFault();
    ReaddirFault(const ReaddirFault&) = delete;
    ReaddirFault& operator=(const ReaddirFault&) = delete;

    // How many readdir calls failed while it lived.
    int failures() const;
};

}  // namespace varn_test
