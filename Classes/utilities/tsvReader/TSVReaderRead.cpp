// The typed reads of TSVReader: each consumes one field of the current line.
#include <cstring>

#include "utilities/tsvReader/FieldScan.h"
#include "utilities/tsvReader/TSVReader.h"

int TSVReader::Read(char& value) {
    const std::string_view* field = nextField();
    if (!field) return 0;
    value = field->empty() ? '\0' : (*field)[0];
    return 1;
}

int TSVReader::Read(bool& value) {
    const std::string_view* field = nextField();
    if (!field) return 0;
    // The comparison is exact: no white space is trimmed, and a spelling such as "tRUE" matches
    // neither list.
    const std::string_view f = *field;
    if (f == "0" || f == "false" || f == "FALSE" || f == "False") {
        value = false;
        return 1;
    }
    if (f == "1" || f == "true" || f == "TRUE" || f == "True") {
        value = true;
        return 1;
    }
    return 0;
}

int TSVReader::Read(int& value, int defaultValue) {
    const std::string_view* field = nextField();
    if (!field) return 0;
    // Looks at the field as written, so " 0x10" and "-0x10" are not hexadecimal: they go to the
    // decimal scan, which stops at the 'x' and gives 0.
    if (fieldIsHex(field->data(), field->size())) {
        uint32_t bits;
        fieldScanHex32(field->data(), field->size(), &bits);
        // So "0xFFFFFFFF" becomes -1, where the decimal scan would saturate.
        std::memcpy(&value, &bits, sizeof value);  // "%x" stores the bit pattern
        return 4;
    }
    int32_t scanned;
    switch (fieldScanInt(field->data(), field->size(), &scanned)) {
        case kFieldScanOk: value = scanned; break;
        case kFieldScanBlank: value = defaultValue; break;
        case kFieldScanNoMatch: break;
    }
    // The field was consumed even if value was left alone, so the result tells that a field was
    // there, not that it held a number.
    return 4;
}

int TSVReader::Read(unsigned int& value) {
    const std::string_view* field = nextField();
    if (!field) return 0;
    uint32_t scanned;
    if (fieldIsHex(field->data(), field->size())) {
        fieldScanHex32(field->data(), field->size(), &scanned);
        value = scanned;
    } else if (fieldScanUInt(field->data(), field->size(), &scanned) == kFieldScanOk) {
        value = scanned;
    }
    // Blank and non-numeric fields end here too, with value unchanged.
    return 4;
}

int TSVReader::Read(long long& value) {
    const std::string_view* field = nextField();
    if (!field) return 0;
    if (fieldIsHex(field->data(), field->size())) {
        uint64_t bits;
        fieldScanHex64(field->data(), field->size(), &bits);
        // Copies the bit pattern: sixteen F digits after the prefix give -1.
        std::memcpy(&value, &bits, sizeof value);
        return 8;
    }
    int64_t scanned;
    if (fieldScanInt64(field->data(), field->size(), &scanned) == kFieldScanOk) value = scanned;
    return 8;
}

int TSVReader::Read(float& value) {
    const std::string_view* field = nextField();
    if (!field) return 0;
    float scanned;
    if (fieldScanFloat(field->data(), field->size(), &scanned) == kFieldScanOk) value = scanned;
    return 4;
}

int TSVReader::Read(std::string& value) {
    const std::string_view* field = nextField();
    if (!field) return 0;
    // clear + append copies without assign's overlap checks: a field never
    // overlaps the caller's string.
    value.clear();
    value.append(field->data(), field->size());
    // An empty field clears value and returns 0, the same result as when no field is left;
    // CheckIndex before the read tells the two apart.
    return static_cast<int>(value.size());
}
