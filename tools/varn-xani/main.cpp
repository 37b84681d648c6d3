// varn-xani: converts animations between "actor.json" and "actor.xani" and
// shows what a file holds.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "../ToolCommon.h"
#include "AniLoad.h"
#include "AniText.h"
#include "content/ani/AniCompare.h"
#include "ani/AniParserJson.h"
#include "ani/AniParserXani.h"
#include "content/ani/AniWriterJson.h"
#include "content/ani/AniWriterXani.h"
#include "engine/platform/FileUtils.h"

using namespace varn_xani;

namespace {

const char* const kUsage =
    "usage: varn-xani [--force] json2xani <folder|actor.json> [output folder]\n"
    "       varn-xani [--force] xani2json <folder|actor.xani> [output folder]\n"
    "       varn-xani dump <folder|actor.xani|actor.json>\n"
    "       varn-xani stats <folder|actor.xani|actor.json>\n"
    "A conversion keeps an existing output file unless --force is given.\n";

int usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

bool gForce = false;

int fail(const std::string& message) {
    std::fprintf(stderr, "varn-xani: %s\n", message.c_str());
    return 1;
}

std::string outputPath(const Source& source, const char* outFolder, const char* name) {
    std::string folder = outFolder ? outFolder : source.folder;
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder + name;
}

// Reads the written bytes back through the matching reader.
std::unique_ptr<an::AniData> readBack(an::ParserType_e format, const void* bytes, size_t size) {
    bool parsed;
    std::unique_ptr<an::AniParser, void (*)(an::AniParser*)> parser(an::AniParser::Create(format),
                                                                     [](an::AniParser* p) { p->Free(); });
    if (format == an::PARSER_XANI) {
        auto* copy = new unsigned char[size];
        std::memcpy(copy, bytes, size);
        parsed = static_cast<an::AniParserXani*>(parser.get())->ParseBuffer(copy, size);
    } else {
        parsed = static_cast<an::AniParserJson*>(parser.get())->ParseText(static_cast<const char*>(bytes), size);
    }
    std::unique_ptr<an::AniData> data(new an::AniData());
    if (!parsed || !data->Init(parser.get())) return nullptr;
    return data;
}

int convert(an::ParserType_e from, const char* input, const char* outFolder) {
    Source source;
    std::string error;
    if (!resolveSource(input, from, true, source, error)) return fail(error);
    std::unique_ptr<an::AniData> data = loadAnimation(source, error);
    if (!data) return fail(error);

    std::vector<unsigned char> binary;
    std::string json;
    an::ParserType_e to = from == an::PARSER_JSON ? an::PARSER_XANI : an::PARSER_JSON;
    bool encoded = to == an::PARSER_XANI ? an::WriteXani(*data, binary, error) : an::WriteJson(*data, json, error);
    if (!encoded) return fail(source.file + ": cannot be converted: " + error);
    const void* bytes = to == an::PARSER_XANI ? static_cast<const void*>(binary.data()) : json.data();
    size_t size = to == an::PARSER_XANI ? binary.size() : json.size();

    std::unique_ptr<an::AniData> back = readBack(to, bytes, size);
    std::string difference;
    if (!back) return fail(source.file + ": the converted form does not read back; nothing written");
    if (!an::SameAniData(*data, *back, &difference)) {
        if (to == an::PARSER_XANI)
            return fail(source.file + ": the binary form reads back differently (" + difference + "); nothing written");
        // The JSON form has no key for some values that only matter when
        // their flag is set; say what was dropped.
        std::fprintf(stderr, "varn-xani: note: the JSON form cannot hold every value of %s; first dropped: %s\n",
                     source.file.c_str(), difference.c_str());
    }
    std::string out = outputPath(source, outFolder, to == an::PARSER_XANI ? "actor.xani" : "actor.json");
    struct stat existing;
    if (!gForce && ::stat(out.c_str(), &existing) == 0)
        return fail(out + " exists already; nothing written (pass --force to replace it)");
    if (!engine::FileUtils::writeFileAtomically(out, bytes, size))
        return fail(out + ": cannot be written: " + std::strerror(errno));
    std::printf("%s -> %s (%zu bytes)\n", source.file.c_str(), out.c_str(), size);
    return 0;
}

int show(const char* input, bool stats) {
    Source source;
    std::string error;
    if (!resolveSource(input, an::PARSER_XANI, false, source, error)) return fail(error);
    std::unique_ptr<an::AniData> data = loadAnimation(source, error);
    if (!data) return fail(error);
    std::ostringstream text;
    if (stats) {
        std::string bytes;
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
    // --force may stand anywhere; the rest are the positional arguments.
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && std::strcmp(argv[i], "--force") == 0) gForce = true;
        else args.push_back(argv[i]);
    }
    argc = static_cast<int>(args.size());
    argv = args.data();
    if (argc < 3) return usage();
    std::string command = argv[1];
    const char* outFolder = argc > 3 ? argv[3] : nullptr;
    if (command == "json2xani" && argc <= 4) return convert(an::PARSER_JSON, argv[2], outFolder);
    if (command == "xani2json" && argc <= 4) return convert(an::PARSER_XANI, argv[2], outFolder);
    if (command == "dump" && argc == 3) return show(argv[2], false);
    if (command == "stats" && argc == 3) return show(argv[2], true);
    return usage();
}
