#pragma once
// Numbers, booleans and string lists to text and back, through the standard
// streams with the classic ("C") locale, whatever the process locale is.
#include <ios>
#include <string>
#include <vector>

class CStringConverter {
public:
    // The value as a stream writes it with this precision, width and fill;
    // non-zero `flags` are added (std::ios::fixed, std::ios::left, ...).
    // Without flags the general format applies: 1.5 gives "1.5".
    static std::string toString(float val, unsigned short precision = 6, unsigned short width = 0,
                                char fill = ' ', std::ios::fmtflags flags = std::ios::fmtflags(0));
    // Decimal text padded to `width` with `fill`, on the left unless the
    // flags say otherwise; a base flag (std::ios::hex, std::ios::oct)
    // replaces the decimal base.
    static std::string toString(int val, unsigned short width = 0, char fill = ' ',
                                std::ios::fmtflags flags = std::ios::fmtflags(0));
    static std::string toString(unsigned int val, unsigned short width = 0, char fill = ' ',
                                std::ios::fmtflags flags = std::ios::fmtflags(0));
    static std::string toString(unsigned long val, unsigned short width = 0, char fill = ' ',
                                std::ios::fmtflags flags = std::ios::fmtflags(0));
    static std::string toString(long val, unsigned short width = 0, char fill = ' ',
                                std::ios::fmtflags flags = std::ios::fmtflags(0));
    // "yes"/"no" with `yesNo`, else "true"/"false".
    static std::string toString(bool val, bool yesNo = false);
    // The elements joined by single spaces.
    static std::string toString(const std::vector<std::string>& val);

    // Reads like a stream: leading white space is skipped, reading stops at
    // the first byte that does not fit ("12abc" gives 12), a text that does
    // not begin with a number gives 0, and a value out of range gives the
    // type's limit.
    static float parseReal(const std::string& val);
    static int parseInt(const std::string& val);
    static unsigned int parseUnsignedInt(const std::string& val);
    static long parseLong(const std::string& val);
    static unsigned long parseUnsignedLong(const std::string& val);
    // True when the text starts with "true", "yes" or "1", in any case.
    static bool parseBool(const std::string& val);
    // CStringUtil::split(val, "\t\n ", 0).
    static std::vector<std::string> parseStringVector(const std::string& val);
    // True when the whole text (leading white space allowed, trailing not)
    // reads as a floating-point number.
    static bool isNumber(const std::string& val);
};
