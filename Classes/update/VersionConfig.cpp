/*
 * Turns the two XML documents of the update into plain structs and formats versions as a number, a
 * record or a dotted text. Both parsers go through the same guarded parse step and copy what they
 * need into strings and integers, so their results do not depend on the XML document, which dies
 * on return. Missing attributes become empty strings, zeros or false instead of errors.
 */
#include "update/VersionConfig.h"

#include <tinyxml2.h>

#include <cstdio>

#include "engine/base/Log.h"

// 2.13.5 gives 2000000 + 13000 + 5 = 2013005. The casts come before the multiplication so that
// large values wrap instead of overflowing a signed type: major 4294 still fits, 4295 wraps round
// to 32704.
uint32_t versionCode(int32_t major, int32_t minor, int32_t tiny) {
    return static_cast<uint32_t>(major) * 1000000u + static_cast<uint32_t>(minor) * 1000u +
           static_cast<uint32_t>(tiny);
}

// No separator stands between pub and sub, so "ab" + "c" and "a" + "bc" give the same record.
std::string versionRecord(const VersionInfo& v) {
    return v.platform + ":" + v.pub + v.sub + ":" + std::to_string(v.major) + ":" + std::to_string(v.minor) + ":" +
           std::to_string(v.tiny);
}

std::string versionText(int32_t major, int32_t minor, int32_t tiny) {
    // Three 32-bit numbers take at most 11 characters each with the sign; with two dots and the
    // final NUL that is 36 bytes.
    char text[48];
    std::snprintf(text, sizeof text, "%d.%d.%d", major, minor, tiny);
    return text;
}

namespace {

std::string textAttribute(const tinyxml2::XMLElement* e, const char* name) {
    // Attribute() returns null when the attribute is missing, and a std::string must not be built
    // from null.
    const char* v = e->Attribute(name);
    return v ? v : "";
}

bool parseDocument(tinyxml2::XMLDocument* doc, const char* text, size_t length) {
    return text && length && doc->Parse(text, length) == tinyxml2::XML_SUCCESS;
}

}  // namespace

bool parseVersionConfig(const char* text, size_t length, VersionConfig* out) {
    *out = VersionConfig();
    tinyxml2::XMLDocument doc;
    if (!parseDocument(&doc, text, length)) return false;
    const tinyxml2::XMLElement* conf = doc.FirstChildElement("conf");
    if (!conf) return false;
    out->platform = textAttribute(conf, "platform");
    out->pub = textAttribute(conf, "pub");
    out->sub = textAttribute(conf, "sub");
    out->major = conf->IntAttribute("major", 0);
    out->minor = conf->IntAttribute("minor", 0);
    out->tiny = conf->IntAttribute("tiny", 0);
    out->anysdk = conf->BoolAttribute("anysdk", false);
    out->third_platform_sdk = conf->BoolAttribute("third_platform_sdk", false);
    out->fbi = conf->BoolAttribute("fbi", false);
    return true;
}

std::vector<VersionInfo> parseVersionList(const char* text, size_t length) {
    std::vector<VersionInfo> list;
    tinyxml2::XMLDocument doc;
    if (!parseDocument(&doc, text, length)) return list;
    const tinyxml2::XMLElement* all = doc.FirstChildElement("all");
    if (!all) {
        engine::log("can't find element all!");
        return list;
    }
    // The tag name of an entry is not looked at, and an entry with missing attributes is still
    // added. `sub` is not read, so it stays empty in these entries.
    for (const tinyxml2::XMLElement* e = all->FirstChildElement(); e; e = e->NextSiblingElement()) {
        VersionInfo v;
        v.platform = textAttribute(e, "platform");
        v.pub = textAttribute(e, "pub");
        v.url = textAttribute(e, "url");
        v.major = e->IntAttribute("major", 0);
        v.minor = e->IntAttribute("minor", 0);
        v.tiny = e->IntAttribute("tiny", 0);
        list.push_back(v);
    }
    return list;
}
