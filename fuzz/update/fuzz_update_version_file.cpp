// libFuzzer target: the local version file's parser on any bytes (no NUL
// at the end). What it reads must be what the file says (every attribute
// against its text) and read the same again when written back as a version
// file of its own.

#include <tinyxml2.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "VersionFuzzChecks.h"
#include "update/VersionConfig.h"

namespace {

bool same(const VersionConfig& a, const VersionConfig& b) {
    return a.platform == b.platform && a.pub == b.pub && a.sub == b.sub && a.major == b.major && a.minor == b.minor &&
           a.tiny == b.tiny && a.anysdk == b.anysdk && a.third_platform_sdk == b.third_platform_sdk && a.fbi == b.fbi;
}

// The record as a version file of its own.
std::string written(const VersionConfig& c) {
    tinyxml2::XMLDocument doc;
    tinyxml2::XMLElement* conf = doc.NewElement("conf");
    doc.InsertEndChild(conf);
    update_fuzz::setCommonAttributes(conf, c);
    conf->SetAttribute("sub", c.sub.c_str());
    conf->SetAttribute("anysdk", c.anysdk);
    conf->SetAttribute("third_platform_sdk", c.third_platform_sdk);
    conf->SetAttribute("fbi", c.fbi);
    return update_fuzz::printed(doc);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    VersionConfig first;
    const bool ok = parseVersionConfig(reinterpret_cast<const char*>(data), size, &first);
    if (!ok) {
        if (!same(first, VersionConfig())) std::abort();  // failures leave the record empty
        return 0;
    }
    const std::string text = written(first);
    VersionConfig again;
    if (!parseVersionConfig(text.data(), text.size(), &again) || !same(first, again)) std::abort();

    tinyxml2::XMLDocument doc;
    if (doc.Parse(reinterpret_cast<const char*>(data), size) != tinyxml2::XML_SUCCESS) std::abort();
    using namespace update_fuzz;
    const tinyxml2::XMLElement* conf = doc.FirstChildElement("conf");
    if (!conf || !numberAsWritten(conf, "major", first.major) || !numberAsWritten(conf, "minor", first.minor) ||
        !numberAsWritten(conf, "tiny", first.tiny) || !textAsWritten(conf, "platform", first.platform) ||
        !textAsWritten(conf, "pub", first.pub) || !textAsWritten(conf, "sub", first.sub) ||
        !flagAsWritten(conf, "anysdk", first.anysdk) ||
        !flagAsWritten(conf, "third_platform_sdk", first.third_platform_sdk) || !flagAsWritten(conf, "fbi", first.fbi))
        std::abort();
    (void)versionCode(first.major, first.minor, first.tiny);
    return 0;
}
