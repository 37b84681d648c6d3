/*
 * Turns a path given by the user into a filled AniData in two steps. resolveSource settles the
 * folder, format and file name, then loadAnimation runs the reader for that format on the folder
 * and fills the data from it through Init. The reader only reports success or failure, so the
 * reasons in the error texts are worked out afterwards by looking at the source file again. The
 * string pool's record of refused texts is shared state: it is cleared before parsing and
 * consulted after Init.
 */
#include "AniLoad.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include "ani/AniParser.h"
#include "ani/xaniStrings/xaniStrs.h"
#include "engine/platform/FileUtils.h"

namespace varn_xani {

namespace {
// stat follows symbolic links, so a link to a regular file passes; a path that cannot be examined
// does not.
bool isFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
bool isDir(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
// The size test comes first because the unsigned subtraction would wrap for a string shorter than
// the tail.
bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}
const char* fileName(an::ParserType_e format) { return format == an::PARSER_XANI ? "actor.xani" : "actor.json"; }
}  // namespace

bool resolveSource(const std::string& path, an::ParserType_e preferred, bool only, Source& out, std::string& error) {
    for (an::ParserType_e format : {an::PARSER_XANI, an::PARSER_JSON}) {
        std::string name = fileName(format);
        // Matching is by name, and only a folder is ruled out, so a missing file still resolves
        // here and is reported later by loadAnimation. A folder that happens to be called
        // actor.xani goes on to the folder search below.
        if ((path == name || endsWith(path, "/" + name)) && !isDir(path)) {
            if (only && format != preferred) {
                error = path + ": expected a file named " + fileName(preferred);
                return false;
            }
            // For "a/actor.xani" the length is 12 and the name 10, so the first 12 - 10 - 1 = 1
            // characters give "a". A bare "actor.xani" means the current folder, and "/actor.xani"
            // leaves an empty string, which the next line turns into the root.
            out.folder = path.size() == name.size() ? std::string(".") : path.substr(0, path.size() - name.size() - 1);
            if (out.folder.empty()) out.folder = "/";
            out.format = format;
            out.file = path;
            return true;
        }
    }
    if (!isDir(path)) {
        error = path + ": no such folder, and not a file named actor.xani or actor.json";
        return false;
    }
    std::string folder = endsWith(path, "/") ? path : path + "/";
    an::ParserType_e other = preferred == an::PARSER_XANI ? an::PARSER_JSON : an::PARSER_XANI;
    // The preferred format is tried first and so wins when both files exist; with only set, the
    // loop ends before the other one.
    for (an::ParserType_e format : {preferred, other}) {
        if (only && format != preferred) break;
        if (isFile(folder + fileName(format))) {
            out.folder = path;
            out.format = format;
            out.file = folder + fileName(format);
            return true;
        }
    }
    error = path + ": holds no " + (only ? std::string(fileName(preferred)) : std::string("actor.xani or actor.json"));
    return false;
}

namespace {

// Why a JSON animation does not open, naming the byte offset or the key.
std::string jsonFailure(const std::string& file) {
    // Parses the file again purely for diagnosis and returns the first problem found, from
    // unreadable through malformed to a missing or mistyped key.
    std::string text;
    if (!readWholeFile(file, text)) return file + ": cannot be read";
    rapidjson::Document doc;
    // The iterative parser keeps its own stack, so deep nesting in the input does not use up the
    // call stack.
    doc.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
    if (doc.HasParseError())
        return file + ": malformed JSON at byte " + std::to_string(doc.GetErrorOffset()) + ": " +
               rapidjson::GetParseError_En(doc.GetParseError());
    if (!doc.IsObject()) return file + ": the document is not a JSON object";
    const struct {
        const char* key;
        bool (rapidjson::Value::*is)() const;
        const char* kind;
    } required[] = {{"ver", &rapidjson::Value::IsString, "a string"},
                    {"type", &rapidjson::Value::IsString, "a string"},
                    {"fps", &rapidjson::Value::IsInt, "a whole number"}};
    for (const auto& r : required) {
        auto member = doc.FindMember(r.key);
        if (member == doc.MemberEnd()) return file + ": the key \"" + r.key + "\" is missing";
        // The parsed document keeps no offsets, so the position is that of the first place the
        // quoted key occurs in the text.
        if (!(member->value.*r.is)())
            return file + ": the key \"" + r.key + "\" at byte " + std::to_string(text.find(std::string("\"") + r.key + "\"")) +
                   " is not " + r.kind;
    }
    // Reached when the three keys are in order and the reader still refused the file.
    return file + ": not an animation file";
}

}  // namespace

std::unique_ptr<an::AniData> loadAnimation(const Source& source, std::string& error) {
    // The parser is released through its own Free() on every way out, not through delete.
    std::unique_ptr<an::AniParser, void (*)(an::AniParser*)> parser(an::AniParser::Create(source.format),
                                                                     [](an::AniParser* p) { p->Free(); });
    // Has to precede the parse, or a refusal left by an earlier load would be blamed on this file.
    an::xaniStrs::ForgetRefused();
    if (!parser->Parser(source.folder.c_str())) {
        if (!isFile(source.file))
            error = source.file + ": cannot be read";
        else if (source.format == an::PARSER_XANI)
            error = source.file + ": not an animation file (shorter than its header, or a section runs past the end)";
        else
            error = jsonFailure(source.file);
        return nullptr;
    }
    std::unique_ptr<an::AniData> data(new an::AniData());
    const bool initialised = data->Init(parser.get());
    // The runtime's string pool holds texts of up to 65,535 bytes; a longer
    // one would silently become "".
    const std::string& refused = an::xaniStrs::FirstRefused();
    // Checked ahead of the Init result: a refused text fails the load even if Init succeeded, and
    // is the reason given if both went wrong.
    if (!refused.empty()) {
        std::string bytes;
        readWholeFile(source.file, bytes);
        // The first 256 bytes are enough to search for. They may be absent from the file as such,
        // for instance when JSON spells a character as an escape, and then the message gives no
        // position.
        const size_t at = bytes.find(refused.substr(0, 256));
        error = source.file + ": refused: a text of " + std::to_string(refused.size()) + " bytes" +
                (at == std::string::npos ? std::string() : " at byte " + std::to_string(at)) +
                " is longer than the 65,535 bytes a text may have";
        return nullptr;
    }
    if (!initialised) {
        error = source.file + ": refused: it has no node" +
                (source.format == an::PARSER_JSON
                     ? std::string(", no \"ani\".\"actions\" or \"ani_sub\", an action without a string \"name\" or a "
                                   "number \"fr\", a key frame that is no object or whose \"sub\" is no string, or "
                                   "nodes nested too deep")
                     : std::string());
        return nullptr;
    }
    return data;
}

bool readWholeFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream content;
    content << in.rdbuf();
    bytes = content.str();
    // An empty file succeeds with empty bytes: inserting nothing sets the fail bit on content, not
    // on in.
    return static_cast<bool>(in) || in.eof();
}

}  // namespace varn_xani
