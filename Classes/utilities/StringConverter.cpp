/*
 * Formats and parses values through a fresh string stream per call, so no width, fill or error
 * state carries over from one conversion to the next. The integer overloads share one formatting
 * template and the number parsers share one reading template. The parsers do not report failure; a
 * caller who has to tell "0" from bad text needs isNumber() as well.
 */
#include "utilities/StringConverter.h"

#include <locale>
#include <sstream>

#include "utilities/StringUtil.h"

namespace {

// Adds the caller's flags. The base field is replaced rather than added:
// a stream starts out decimal, and "dec | hex" would still print decimal.
void applyFlags(std::ios_base& stream, std::ios::fmtflags flags) {
    if (!flags) return;
    std::ios::fmtflags base = flags & std::ios::basefield;
    if (base) stream.setf(base, std::ios::basefield);
    // Adds the remaining flags by or-ing them in. With hex | showbase, the line above switches the
    // base and this one adds the prefix, so 255 prints as "0xff".
    stream.setf(flags & ~std::ios::basefield);
}

// The width is a minimum and never cuts: 7 with width 3 and fill '0' gives "007", while 1234 stays
// "1234". The padding goes before the sign, so -7 gives "0-7" unless std::ios::internal is passed,
// which gives "-07".
template <typename T>
std::string formatInteger(T val, unsigned short width, char fill, std::ios::fmtflags flags) {
    std::ostringstream stream;
    // A new stream takes the global locale, which could insert digit grouping such as "1,234".
    stream.imbue(std::locale::classic());
    stream.width(width);
    stream.fill(fill);
    applyFlags(stream, flags);
    stream << val;
    return stream.str();
}

// Reads decimal only: "010" gives 10, and "0x1F" gives 0 because reading stops at the 'x'.
template <typename T>
T parseNumber(const std::string& val) {
    std::istringstream stream(val);
    stream.imbue(std::locale::classic());
    T ret = 0;
    stream >> ret;  // on failure the stream stores 0, or the limit when out of range
    return ret;
}

}  // namespace

std::string CStringConverter::toString(float val, unsigned short precision, unsigned short width, char fill,
                                       std::ios::fmtflags flags) {
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    // Without std::ios::fixed this counts significant digits, not decimals: 3.14159 with precision
    // 3 gives "3.14", with fixed "3.142". At the default 6, 1234567 comes out as "1.23457e+06".
    stream.precision(precision);
    stream.width(width);
    stream.fill(fill);
    applyFlags(stream, flags);
    stream << val;
    return stream.str();
}

std::string CStringConverter::toString(int val, unsigned short width, char fill, std::ios::fmtflags flags) {
    return formatInteger(val, width, fill, flags);
}

std::string CStringConverter::toString(unsigned int val, unsigned short width, char fill,
                                       std::ios::fmtflags flags) {
    return formatInteger(val, width, fill, flags);
}

std::string CStringConverter::toString(unsigned long val, unsigned short width, char fill,
                                       std::ios::fmtflags flags) {
    return formatInteger(val, width, fill, flags);
}

std::string CStringConverter::toString(long val, unsigned short width, char fill, std::ios::fmtflags flags) {
    return formatInteger(val, width, fill, flags);
}

std::string CStringConverter::toString(bool val, bool yesNo) {
    if (yesNo) return val ? "yes" : "no";
    return val ? "true" : "false";
}

// Not fully reversible by parseStringVector(): {"a", "", "b"} becomes "a", two spaces and "b",
// which splits back into just "a" and "b".
std::string CStringConverter::toString(const std::vector<std::string>& val) {
    std::string out;
    for (size_t i = 0; i < val.size(); ++i) {
        if (i) out += ' ';
        out += val[i];
    }
    return out;
}

float CStringConverter::parseReal(const std::string& val) { return parseNumber<float>(val); }
int CStringConverter::parseInt(const std::string& val) { return parseNumber<int>(val); }
unsigned int CStringConverter::parseUnsignedInt(const std::string& val) { return parseNumber<unsigned int>(val); }
long CStringConverter::parseLong(const std::string& val) { return parseNumber<long>(val); }
unsigned long CStringConverter::parseUnsignedLong(const std::string& val) {
    return parseNumber<unsigned long>(val);
}

// Only the beginning counts, so "10" is true as well, while " true" with a leading space is false.
bool CStringConverter::parseBool(const std::string& val) {
    return CStringUtil::startsWith(val, "true") || CStringUtil::startsWith(val, "yes") ||
           CStringUtil::startsWith(val, "1");
}

std::vector<std::string> CStringConverter::parseStringVector(const std::string& val) {
    return CStringUtil::split(val, "\t\n ", 0);
}

bool CStringConverter::isNumber(const std::string& val) {
    std::istringstream stream(val);
    stream.imbue(std::locale::classic());
    float number;
    stream >> number;
    // Reading must succeed and also have run into the end of the text. "12abc" stops at 'a' and
    // "1.5 " at the space, so neither reaches the end; "1e99" fails because it is too large for a
    // float.
    return !stream.fail() && stream.eof();
}
