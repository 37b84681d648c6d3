// libFuzzer target: the server's version list parser on any bytes. The
// entries it finds must be what the child elements of "all" say, one each,
// and read back the same when written back as a list; codes and records
// follow their definitions.
#include <tinyxml2.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/base/Log.h"
#include "VersionFuzzChecks.h"
#include "update/VersionConfig.h"

namespace {

bool same(const VersionInfo& a, const VersionInfo& b) {
    return a.platform == b.platform && a.pub == b.pub && a.sub == b.sub && a.url == b.url && a.major == b.major &&
           a.minor == b.minor && a.tiny == b.tiny;
}

std::string written(const std::vector<VersionInfo>& list) {
    tinyxml2::XMLDocument doc;
    tinyxml2::XMLElement* all = doc.NewElement("all");
    doc.InsertEndChild(all);
    for (const VersionInfo& v : list) {
        tinyxml2::XMLElement* e = doc.NewElement("pkg");
        all->InsertEndChild(e);
        update_fuzz::setCommonAttributes(e, v);
        e->SetAttribute("url", v.url.c_str());
    }
    return update_fuzz::printed(doc);
}

// Every entry against the child element of "all" it came from, and one
// entry per child element.
bool entriesAsWritten(const uint8_t* data, size_t size, const std::vector<VersionInfo>& list) {
    using namespace update_fuzz;
    tinyxml2::XMLDocument doc;
    if (!size || doc.Parse(reinterpret_cast<const char*>(data), size) != tinyxml2::XML_SUCCESS) return list.empty();
    const tinyxml2::XMLElement* all = doc.FirstChildElement("all");
    size_t i = 0;
    for (const tinyxml2::XMLElement* e = all ? all->FirstChildElement() : nullptr; e; e = e->NextSiblingElement(), ++i) {
        if (i >= list.size()) return false;
        const VersionInfo& v = list[i];
        if (!textAsWritten(e, "platform", v.platform) || !textAsWritten(e, "pub", v.pub) ||
            !textAsWritten(e, "url", v.url) || !numberAsWritten(e, "major", v.major) ||
            !numberAsWritten(e, "minor", v.minor) || !numberAsWritten(e, "tiny", v.tiny))
            return false;
    }
    return i == list.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        engine::setLogSink([](const std::string&) {});
        return true;
    }();
    (void)quiet;
    const std::vector<VersionInfo> list = parseVersionList(reinterpret_cast<const char*>(data), size);
    if (!entriesAsWritten(data, size, list)) std::abort();
    for (const VersionInfo& v : list) {
        const uint64_t wide = uint64_t(uint32_t(v.major)) * 1000000u + uint64_t(uint32_t(v.minor)) * 1000u +
                              uint64_t(uint32_t(v.tiny));
        if (versionCode(v) != uint32_t(wide)) std::abort();
        const std::string expected = v.platform + ":" + v.pub + v.sub + ":" + std::to_string(v.major) + ":" +
                                     std::to_string(v.minor) + ":" + std::to_string(v.tiny);
        if (versionRecord(v) != expected) std::abort();
    }
    if (list.empty()) return 0;
    const std::string text = written(list);
    const std::vector<VersionInfo> again = parseVersionList(text.data(), text.size());
    if (again.size() != list.size()) std::abort();
    for (size_t i = 0; i < list.size(); ++i)
        if (!same(list[i], again[i])) std::abort();
    return 0;
}
