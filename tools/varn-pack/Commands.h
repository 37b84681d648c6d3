#pragma once
// The commands of varn-pack. Each returns the process exit code and prints
// its own errors; outputs are written through a temporary file and a rename,
// so a failure never leaves half a file behind.
#include <string>

struct Options {
    std::string output;        // -o
    bool force = false;        // --force: outputs may replace existing files
    bool quiet = false;        // --quiet: no line on success
    bool haveKey = false;      // --key / --key-hex given
    unsigned char key[8] = {};
};

// The name errors are printed under ("varn-pack" or "varn-afle").
void setProgramName(const char* name);

int createArchive(const std::string& dir, const Options& o);
int listArchive(const std::string& archive, const Options& o);
int extractArchive(const std::string& archive, const Options& o);
int verifyArchive(const std::string& archive, const Options& o);
int protectFile(const std::string& input, const Options& o);
int unprotectFile(const std::string& input, const Options& o);
int lzwEncode(const std::string& input, const Options& o);
int lzwDecode(const std::string& input, const Options& o);
