// CStringConverter: formatting and parsing numbers, booleans and lists.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <locale>
#include <string>
#include <vector>

#include "utilities/StringConverter.h"

using C = CStringConverter;

// long is 8 bytes on 64-bit Linux and 4 on the 32-bit ARM device.
constexpr bool kWideLong = sizeof(long) == 8;

// The literal's type picks the overload, and the second argument changes meaning with it: for
// integers it is the width, for floats the precision, with the width third. So 1.5f with 2, 6 and
// '*' gives "***1.5". Precision counts significant digits in the general format (3.14159f at 3
// gives "3.14") but decimals under std::ios::fixed (1.5f at 2 gives "1.50").
TEST(StringConverter, ToStringOfNumbersWithWidthFillAndFlags) {
    struct Case {
        std::string got, want;
    } cases[] = {
        {C::toString(7, 3, '0'), "007"},
        {C::toString(7), "7"},
        {C::toString(-7, 4), "  -7"},
        {C::toString(1234, 2, '0'), "1234"},  // width is a minimum
        {C::toString(7, 3, '*', std::ios::left), "7**"},
        {C::toString(255, 0, ' ', std::ios::hex), "ff"},
        {C::toString(255, 4, '0', std::ios::hex | std::ios::uppercase), "00FF"},
        {C::toString(8, 0, ' ', std::ios::oct), "10"},
        {C::toString(42u, 4, '.'), "..42"},
        {C::toString(4294967295u), "4294967295"},
        {C::toString(-5L, 3, '0'), "0-5"},  // fill goes left of the sign unless std::ios::internal
        {C::toString(-5L, 3, '0', std::ios::internal), "-05"},
        {C::toString(ULONG_MAX), kWideLong ? "18446744073709551615" : "4294967295"},
        {C::toString(1.5f), "1.5"},  // general format drops the trailing zeros
        {C::toString(1.5f, 6), "1.5"},
        {C::toString(3.14159f, 3), "3.14"},
        {C::toString(1.5f, 2, 6, '*'), "***1.5"},
        {C::toString(1.5f, 2, 0, ' ', std::ios::fixed), "1.50"},
        {C::toString(1.5f, 2, 6, '0', std::ios::fixed), "001.50"},
        {C::toString(1.5f, 1, 6, ' ', std::ios::fixed | std::ios::left), "1.5   "},
        {C::toString(1234567.0f), "1.23457e+06"},
        {C::toString(true), "true"},
        {C::toString(false), "false"},
        {C::toString(true, true), "yes"},
        {C::toString(false, true), "no"},
        {C::toString(std::vector<std::string>{}), ""},
        {C::toString(std::vector<std::string>{"a"}), "a"},
        {C::toString(std::vector<std::string>{"a", "", "b c"}), "a  b c"},
    };
    // The conversions already ran while the table was being built, so a failure is traced by its
    // zero-based case number.
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) EXPECT_EQ(cases[i].got, cases[i].want) << "case " << i;
}

TEST(StringConverter, ParsesReadLikeAStream) {
    struct Case {
        std::string text;
        int i;
        // A negative text wraps modulo 2^32 here: -3 becomes 4294967296 - 3 = 4294967293. Text
        // beyond the range is held at UINT_MAX instead.
        unsigned u;
        long long l;  // what parseLong must give, held wide enough for either width
        unsigned long long ul;
    } cases[] = {
        {"12", 12, 12, 12, 12},
        {"12abc", 12, 12, 12, 12},
        {" -3", -3, 4294967293u, -3, ULONG_MAX - 2},  // an unsigned read negates like strtoul
        {"\t\n+8", 8, 8, 8, 8},
        {"abc", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
        {"0x1F", 0, 0, 0, 0},  // decimal only
        {"2147483648", INT_MAX, 2147483648u, kWideLong ? 2147483648LL : LONG_MAX, 2147483648u},
        {"-2147483649", INT_MIN, 2147483647u, kWideLong ? -2147483649LL : LONG_MIN,
         kWideLong ? 18446744071562067967ULL : 2147483647u},  // wraps, like " -3"
        {"99999999999999999999", INT_MAX, UINT_MAX, LONG_MAX, ULONG_MAX},
        {"- 3", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Parsing stops at the first byte that does not fit, so "12abc" gives 12 and "0x1F" gives
        // 0. Text without leading digits also gives 0, which a caller cannot tell from a real
        // zero; numbers out of range give the nearest limit.
        EXPECT_EQ(C::parseInt(c.text), c.i) << '"' << c.text << '"';
        EXPECT_EQ(C::parseUnsignedInt(c.text), c.u) << '"' << c.text << '"';
        EXPECT_EQ(C::parseLong(c.text), c.l) << '"' << c.text << '"';
        EXPECT_EQ(C::parseUnsignedLong(c.text), c.ul) << '"' << c.text << '"';
    }
}

TEST(StringConverter, ParseRealAndIsNumber) {
    struct Case {
        std::string text;
        float value;
        bool number;
    } cases[] = {
        {"12", 12.0f, true},
        {"1e5", 1e5f, true},
        {"  2.5", 2.5f, true},
        {"-0.25", -0.25f, true},
        {"12 ", 12.0f, false},  // trailing bytes are not part of a number
        {"12abc", 12.0f, false},
        {"", 0.0f, false},
        {"abc", 0.0f, false},
        {".5", 0.5f, true},
        {"1e60", FLT_MAX, false},  // out of range: the limit, and not a number
    };
    for (const Case& c : cases) {
        // parseReal accepts a numeric prefix while isNumber wants the whole text used up, so
        // "12abc" reads as 12 yet is no number. Leading spaces are allowed by both, trailing ones
        // fail isNumber.
        EXPECT_FLOAT_EQ(C::parseReal(c.text), c.value) << '"' << c.text << '"';
        EXPECT_EQ(C::isNumber(c.text), c.number) << '"' << c.text << '"';
    }
}

namespace {
// Decimal comma and digit grouping, as a German locale has them.
struct CommaPunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The byte value 3, not the character '3', means groups of three digits that repeat: 1234567
    // would print as 1.234.567 under this facet.
    std::string do_grouping() const override { return "\3"; }
};
}  // namespace

TEST(StringConverter, NumbersIgnoreTheGlobalLocale) {
    // The locale takes ownership of the new facet and deletes it with its last user. global()
    // returns the locale it replaces, which is kept for the restore at the end.
    std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
    EXPECT_EQ(C::toString(2.5f), "2.5");
    EXPECT_EQ(C::toString(1234567), "1234567");
    EXPECT_FLOAT_EQ(C::parseReal("2.5"), 2.5f);
    // With the grouping above, "1.234" could be read as 1234. In the classic locale the dot ends
    // the integer, leaving 1.
    EXPECT_EQ(C::parseInt("1.234"), 1);
    EXPECT_TRUE(C::isNumber("2.5"));
    // The checks above are non-fatal, so this line is reached even when one fails. An ASSERT would
    // return early and leave the comma locale in place for later tests.
    std::locale::global(previous);
}

TEST(StringConverter, ParseBoolLooksAtTheStartInAnyCase) {
    struct Case {
        std::string text;
        bool value;
    } cases[] = {
        {"true", true}, {"TRUE", true}, {"Yesterday", true}, {"yes", true}, {"1", true},
        {"10", true},   {"0", false},   {"no", false},       {"", false},   {"false", false},
        {" true", false}, {"tru", false},
    };
    // A text is true when it begins with "true", "yes" or "1", so "Yesterday" and "10" count.
    // Leading space is not skipped, and whatever does not match is false, the empty text included.
    for (const Case& c : cases) EXPECT_EQ(C::parseBool(c.text), c.value) << '"' << c.text << '"';
}

TEST(StringConverter, ParseStringVectorSplitsAtTabLineFeedAndSpace) {
    // Runs of separators count as one and those at the ends add nothing. Joining with toString is
    // thus not reversible: {"a", "", "b c"} becomes "a  b c", which splits into a, b and c.
    EXPECT_EQ(C::parseStringVector(" a\tb\n\nc  d "), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(C::parseStringVector("a,b"), (std::vector<std::string>{"a,b"}));
    // The empty text gives one empty string, so a caller cannot detect it by testing the vector
    // for emptiness.
    EXPECT_EQ(C::parseStringVector(""), (std::vector<std::string>{""}));
}
