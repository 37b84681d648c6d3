// varn-pack: the content tool for package archives, protected files and LZW.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../ToolCommon.h"
#include "Commands.h"
#include "engine/base/Log.h"
#include "engine/base/Settings.h"
#include "pack/PackKeys.h"

namespace {

const char* kUsage =
    "usage: varn-pack [--settings FILE] [--key HEX] [--force] [--quiet] COMMAND ARGS\n"
    "  create FOLDER -o ARCHIVE     pack every file under FOLDER (names relative to it)\n"
    "  list ARCHIVE                 unpacked size, stored size and name of every file\n"
    "  extract ARCHIVE -o FOLDER    write every file under FOLDER, all or nothing\n"
    "  verify ARCHIVE               read every file back\n"
    "  protect FILE -o OUTPUT       wrap FILE into a protected (AFLE) file\n"
    "  unprotect FILE -o OUTPUT     unwrap a protected file\n"
    "  lzw-encode FILE -o OUTPUT    12-bit LZW stream of FILE\n"
    "  lzw-decode FILE -o OUTPUT    decode a 12-bit LZW stream\n"
    "Keys: --key (or --key-hex) gives 8 hexadecimal bytes; otherwise key_filepak\n"
    "(archives) or key_afile (protected files) from the settings file, by default\n"
    "the development settings.\n"
    "Outputs: written whole or not at all; never over or inside an input, never\n"
    "outside the output folder; a missing folder is made; existing files are kept\n"
    "unless --force. --quiet drops the line printed on success.\n"
    "Exit status: 0 done, 1 bad input or a refused output, 2 bad usage.\n";

const char* kAfleUsage =
    "usage: varn-afle [--settings FILE] [--key HEX] [--force] COMMAND FILE -o OUTPUT\n"
    "  protect FILE -o OUTPUT       wrap FILE into a protected (AFLE) file\n"
    "  unprotect FILE -o OUTPUT     unwrap a protected file\n"
    "Keys: --key (or --key-hex) gives 8 hexadecimal bytes; otherwise key_afile from\n"
    "the settings file, by default the development settings. An existing OUTPUT is\n"
    "kept unless --force. Exit status: 0 done, 1 bad input or a refused output, 2 bad usage.\n";

// Both globals are set before the first call that can print them: main() replaces the pair when
// the program runs under its other name, so errors and help speak for the name that was typed.
const char* gProgram = "varn-pack";
const char* gUsage = kUsage;

// Returns the bad-usage status so that a caller can write "return usage(...)". A null problem
// prints the usage text alone.
int usage(const char* problem) {
    if (problem) std::fprintf(stderr, "%s: %s\n", gProgram, problem);
    std::fputs(gUsage, stderr);
    return 2;
}

}  // namespace

// varn-afle is the same program under another name (a link made by the
// build): its commands are protect and unprotect only.
bool calledAsAfle(const char* argv0) {
    // A std::string cannot be built from a null pointer, so a missing argv[0] becomes an empty
    // name, which matches nothing.
    std::string name = argv0 ? argv0 : "";
    size_t slash = name.find_last_of('/');
    // Only the last path component counts and it must match exactly: "/usr/bin/varn-afle" has its
    // last slash at 8, so the name starts at 9. Without a slash the whole string is compared.
    return name.substr(slash == std::string::npos ? 0 : slash + 1) == "varn-afle";
}

int main(int argc, char** argv) {
    engine::setLogQuiet(true);
    const bool afle = calledAsAfle(argv[0]);
    // The switch comes before setProgramName() and the help answer, since both are handed these
    // globals.
    if (afle) {
        gProgram = "varn-afle";
        gUsage = kAfleUsage;
    }
    setProgramName(gProgram);
    if (varn_tools::answeredHelpOrVersion(argc, argv, gProgram, gUsage)) return 0;
    Options options;
    std::string settings = VARN_DEV_SETTINGS;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Captures i by reference, so taking a value also moves the loop past it. The next
        // argument is taken whatever it looks like: "-o --force" writes to a path named "--force".
        // Null means that the option came last.
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc) return nullptr;
            (void)what;
            return argv[++i];
        };
        if (a == "--force") {
            options.force = true;
        } else if (a == "--quiet") {
            options.quiet = true;
        } else if (a == "-o" || a == "--output") {
            const char* v = value("output");
            if (!v) return usage("-o needs a path");
            options.output = v;
        } else if (a == "--settings") {
            const char* v = value("settings");
            if (!v) return usage("--settings needs a file");
            settings = v;
        } else if (a == "--key" || a == "--key-hex") {
            const char* v = value("key");
            // The null test must stay first, as it keeps parseHexKey() from being called without a
            // value.
            if (!v || !pack::parseHexKey(v, options.key)) return usage("--key needs 8 hexadecimal bytes");
            options.haveKey = true;
        } else if (a.size() > 1 && a[0] == '-') {
            // A lone "-" or an empty argument does not get here; it counts as positional. The
            // joined text is a temporary that lives until usage() has returned.
            return usage(("unknown option " + a).c_str());
        } else {
            positional.push_back(a);
        }
    }
    // One positional is the command and the other its path, in that order; options may stand
    // anywhere between them.
    if (positional.size() != 2) return usage(positional.empty() ? "no command" : "a command takes one path");
    // The settings serve only as the source of keys, so --key makes the file unnecessary. Without
    // it the load comes before the command is looked at: even the LZW commands need a readable
    // file, and an unknown command with an unreadable one ends with 1, not 2.
    if (!options.haveKey && !engine::Settings::instance().loadFile(settings)) {
        std::fprintf(stderr, "%s: cannot read the settings file %s\n", gProgram, settings.c_str());
        return 1;
    }

    const std::string& command = positional[0];
    const std::string& path = positional[1];
    // Tested before the dispatch below, so under this name the synonyms "wrap" and "unwrap" are
    // refused as well.
    if (afle && command != "protect" && command != "unprotect")
        return usage(("the commands are protect and unprotect, not " + command).c_str());
    // What the command function returns becomes the exit status.
    if (command == "create") return createArchive(path, options);
    if (command == "list") return listArchive(path, options);
    if (command == "extract") return extractArchive(path, options);
    if (command == "verify") return verifyArchive(path, options);
    if (command == "protect" || command == "wrap") return protectFile(path, options);
    if (command == "unprotect" || command == "unwrap") return unprotectFile(path, options);
    if (command == "lzw-encode") return lzwEncode(path, options);
    if (command == "lzw-decode") return lzwDecode(path, options);
    return usage(("unknown command " + command).c_str());
}
