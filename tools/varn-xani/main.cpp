// varn-xani: converts animations between "actor.json" and "actor.xani" and
// shows what a file holds.

#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "../ToolCommon.h"
#include "AniCheck.h"
#include "AniLoad.h"
#include "OutputFiles.h"
#include "AniText.h"
#include "content/ani/AniCompare.h"
#include "ani/AniParserJson.h"
#include "ani/AniParserXani.h"
#include "content/ani/AniWriterJson.h"
#include "content/ani/AniWriterXani.h"

using namespace varn_xani;

namespace {

// Used both by usage() and by the help answer at the start of main, so the two can't drift apart.
// The exit codes listed here are the return values of main, fail() and usage().
const char* const kUsage =
    "usage: varn-xani [--force] [--quiet] json2xani <folder|actor.json> [-o FOLDER | FOLDER]\n"
    "       varn-xani [--force] [--quiet] xani2json <folder|actor.xani> [-o FOLDER | FOLDER]\n"
    "       varn-xani dump <folder|actor.xani|actor.json>\n"
    "       varn-xani stats <folder|actor.xani|actor.json>\n"
    "A conversion writes actor.xani (actor.json) into the output folder, by default the\n"
    "input's, made when missing; an existing output file is kept unless --force.\n"
    "json2xani refuses values the reader would turn into defaults (wrong types, numbers\n"
    "out of range), key frames outside their action and tracks or sub-action calls of\n"
    "parts that do not exist, naming the key and byte offset of each.\n"
    "Exit status: 0 done, 1 bad input or a refused output, 2 bad usage.\n";

int usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

// Set by main while it parses the options, before any command runs. convert reads both; show reads
// neither, so dump and stats accept these options without effect.
bool gForce = false;
bool gQuiet = false;

// Returns exit status 1 so that a caller can report and leave in one statement, "return
// fail(...)".
int fail(const std::string& message) {
    std::fprintf(stderr, "varn-xani: %s\n", message.c_str());
    return 1;
}

// A null outFolder means the input's own folder. The slash is added only when missing, so "out"
// and "out/" both give "out/actor.xani".
std::string outputPath(const Source& source, const char* outFolder, const char* name) {
    std::string folder = outFolder ? outFolder : source.folder;
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder + name;
}

// Reads the written bytes back through the matching reader.
std::unique_ptr<an::AniData> readBack(an::ParserType_e format, const void* bytes, size_t size) {
    bool parsed;
    // The parser is released through its own Free(), not delete, on every way out of this
    // function.
    std::unique_ptr<an::AniParser, void (*)(an::AniParser*)> parser(an::AniParser::Create(format),
                                                                     [](an::AniParser* p) { p->Free(); });
    if (format == an::PARSER_XANI) {
        // ParseBuffer gets a heap copy, so the caller's bytes stay as they are for writing
        // afterwards. Nothing here deletes the copy: this code counts on the parser to take it
        // over.
        auto* copy = new unsigned char[size];
        std::memcpy(copy, bytes, size);
        parsed = static_cast<an::AniParserXani*>(parser.get())->ParseBuffer(copy, size);
    } else {
        parsed = static_cast<an::AniParserJson*>(parser.get())->ParseText(static_cast<const char*>(bytes), size);
    }
    std::unique_ptr<an::AniData> data(new an::AniData());
    // Init runs only after a successful parse. Null stands for either failure, and the parser is
    // freed on return while the data lives on.
    if (!parsed || !data->Init(parser.get())) return nullptr;
    return data;
}

// Nothing is written until the input has been checked, loaded, encoded and read back, so each
// failure before writeOne leaves the output alone. Keep writeOne last when adding steps.
int convert(an::ParserType_e from, const char* input, const char* outFolder) {
    Source source;
    std::string error;
    if (!resolveSource(input, from, true, source, error)) return fail(error);
    const std::string out = outputPath(source, outFolder, from == an::PARSER_JSON ? "actor.xani" : "actor.json");
    // Asked before the input is read, so a refused output costs no conversion work. writeOne gets
    // the same path, inputs and force flag again at the end.
    if (!varn_output::checkOne(out, {source.file}, gForce, &error)) return fail(error + "; nothing written");
    if (from == an::PARSER_JSON) {
        std::string text;
        if (!readWholeFile(source.file, text)) return fail(source.file + ": cannot be read");
        const std::vector<std::string> problems = checkAnimationJson(text, source.file);
        for (const std::string& p : problems) std::fprintf(stderr, "varn-xani: %s\n", p.c_str());
        // The 20 must match the default of `most` in checkAnimationJson, which caps the list: a
        // full list of 20 prints "20 or more problems", a single entry "1 problem".
        if (!problems.empty()) return fail("refused: " + std::to_string(problems.size()) + (problems.size() == 20 ? " or more" : "") +
                                           " problem" + (problems.size() == 1 ? "" : "s") + "; nothing written");
    }
    std::unique_ptr<an::AniData> data = loadAnimation(source, error);
    if (!data) return fail(error);

    std::vector<unsigned char> binary;
    std::string json;
    an::ParserType_e to = from == an::PARSER_JSON ? an::PARSER_XANI : an::PARSER_JSON;
    bool encoded = to == an::PARSER_XANI ? an::WriteXani(*data, binary, error) : an::WriteJson(*data, json, error);
    if (!encoded) return fail(source.file + ": cannot be converted: " + error);
    // bytes points into binary or json, so neither may be changed before writeOne has finished.
    const void* bytes = to == an::PARSER_XANI ? static_cast<const void*>(binary.data()) : json.data();
    size_t size = to == an::PARSER_XANI ? binary.size() : json.size();

    std::unique_ptr<an::AniData> back = readBack(to, bytes, size);
    std::string difference;
    if (!back) return fail(source.file + ": the converted form does not read back; nothing written");
    // A difference stops json2xani, but xani2json only prints a note and goes on to write the
    // file.
    if (!an::SameAniData(*data, *back, &difference)) {
        if (to == an::PARSER_XANI)
            return fail(source.file + ": the binary form reads back differently (" + difference + "); nothing written");
        // The JSON form has no key for some values that only matter when
        // their flag is set; say what was dropped.
        std::fprintf(stderr, "varn-xani: note: the JSON form cannot hold every value of %s; first dropped: %s\n",
                     source.file.c_str(), difference.c_str());
    }
    if (!varn_output::writeOne(out, {source.file}, gForce, bytes, size, &error))
        return fail(error + "; nothing written");
    if (!gQuiet)
        std::printf("%s -> %s (%zu bytes)\n", source.file.c_str(), out.c_str(), size);
    return 0;
}

int show(const char* input, bool stats) {
    Source source;
    std::string error;
    // Unlike convert, this takes either format; a folder holding both files gives actor.xani.
    if (!resolveSource(input, an::PARSER_XANI, false, source, error)) return fail(error);
    std::unique_ptr<an::AniData> data = loadAnimation(source, error);
    if (!data) return fail(error);
    std::ostringstream text;
    if (stats) {
        std::string bytes;
        // The contents serve only for the file size that writeStats takes.
        readWholeFile(source.file, bytes);
        text << "file                 " << source.file << '\n';
        writeStats(text, *data, bytes.size());
    } else {
        text << "file " << source.file << '\n';
        writeDump(text, *data);
    }
    std::cout << text.str();
    return std::cout.good() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (varn_tools::answeredHelpOrVersion(argc, argv, "varn-xani", kUsage)) return 0;
    // The options may stand anywhere; the rest are the positional arguments
    // (-o FOLDER is the output folder's).
    std::vector<char*> args;
    char* dashO = nullptr;
    // Starts at 0 so that the program name becomes args[0] and the later indexes match those of a
    // plain argv.
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && std::strcmp(argv[i], "--force") == 0) gForce = true;
        else if (i > 0 && std::strcmp(argv[i], "--quiet") == 0) gQuiet = true;
        else if (i > 0 && std::strcmp(argv[i], "-o") == 0) {
            // Refuses an -o with no folder after it, and a second -o.
            if (i + 1 >= argc || dashO) return usage();
            dashO = argv[++i];
        } else if (i > 0 && argv[i][0] == '-' && argv[i][1] != '\0') {
            // A lone "-" does not come here; it counts as a positional argument.
            std::fprintf(stderr, "varn-xani: unknown option %s\n", argv[i]);
            return usage();
        } else {
            args.push_back(argv[i]);
        }
    }
    if (dashO) {
        // Exactly program, command and input may stand beside -o. The folder then becomes the
        // fourth argument, so "json2xani in -o out" ends up the same as "json2xani in out", while
        // giving both forms is bad usage.
        if (args.size() != 3) return usage();
        args.push_back(dashO);
    }
    argc = static_cast<int>(args.size());
    argv = args.data();
    // Guards the reads of argv[1] and argv[2] below.
    if (argc < 3) return usage();
    std::string command = argv[1];
    const char* outFolder = argc > 3 ? argv[3] : nullptr;
    if (command == "json2xani" && argc <= 4) return convert(an::PARSER_JSON, argv[2], outFolder);
    if (command == "xani2json" && argc <= 4) return convert(an::PARSER_XANI, argv[2], outFolder);
    // The exact count makes an output folder, given either way, bad usage for dump and stats.
    if (command == "dump" && argc == 3) return show(argv[2], false);
    if (command == "stats" && argc == 3) return show(argv[2], true);
    return usage();
}
