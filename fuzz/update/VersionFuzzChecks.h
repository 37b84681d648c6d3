#pragma once
// What the version targets check a parsed record against: the attribute
// texts of the element it came from, read with the C library rather than
// with the parser's own conversions; and the writing of a record back.
#include <tinyxml2.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace update_fuzz {

// The attributes both records share, set on `e` as the files write them.
template <class Record>
void setCommonAttributes(tinyxml2::XMLElement* e, const Record& r) {
    e->SetAttribute("platform", r.platform.c_str());
    e->SetAttribute("pub", r.pub.c_str());
    e->SetAttribute("major", r.major);
    e->SetAttribute("minor", r.minor);
    e->SetAttribute("tiny", r.tiny);
}

inline std::string printed(const tinyxml2::XMLDocument& doc) {
    tinyxml2::XMLPrinter printer;
    doc.Print(&printer);
    return printer.CStr();
}

// A plain decimal attribute ("-12", "7") reads as strtol reads it; an absent
// one as 0. Other texts make no claim.
inline bool numberAsWritten(const tinyxml2::XMLElement* e, const char* name, int32_t parsed) {
    const char* text = e->Attribute(name);
    if (!text) return parsed == 0;
    const char* digits = text[0] == '-' ? text + 1 : text;
    const size_t n = std::strlen(digits);
    if (n == 0 || n > 9 || std::strspn(digits, "0123456789") != n) return true;
    return std::strtol(text, nullptr, 10) == parsed;
}

// "true"/"1" and "false"/"0" read as written; an absent flag is false.
inline bool flagAsWritten(const tinyxml2::XMLElement* e, const char* name, bool parsed) {
    const char* text = e->Attribute(name);
    if (!text) return !parsed;
    if (!std::strcmp(text, "true") || !std::strcmp(text, "1")) return parsed;
    if (!std::strcmp(text, "false") || !std::strcmp(text, "0")) return !parsed;
    return true;
}

// A text attribute reads as written; an absent one as "".
inline bool textAsWritten(const tinyxml2::XMLElement* e, const char* name, const std::string& parsed) {
    const char* text = e->Attribute(name);
    return parsed == (text ? text : "");
}

}  // namespace update_fuzz
