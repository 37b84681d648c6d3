// CStringUtil: trimming, case, prefixes and suffixes, paths, wildcard
// matching and splitting, as tables of cases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "utilities/StringUtil.h"

using Strings = std::vector<std::string>;

TEST(StringUtil, TrimRemovesSpaceTabAndCarriageReturnButNotLineFeed) {
    struct Case {
        std::string in;
        bool left, right;
        std::string out;
    } cases[] = {
        {" \tx \r\n", true, true, "x \r\n"},  // the final line feed stops the right-hand trim
        {" \tx \r", true, true, "x"},
        {" \tx \r", true, false, "x \r"},
        {" \tx \r", false, true, " \tx"},
        {" \t\r", true, true, ""},
        {" \t\r", false, true, ""},
        {"", true, true, ""},
        {"\xa0x\xa0", true, true, "\xa0x\xa0"},  // bytes from 0x80 up are not space
    };
    for (const Case& c : cases) {
        std::string s = c.in;
        CStringUtil::trim(s, c.left, c.right);
        EXPECT_EQ(s, c.out) << '"' << c.in << "\" left=" << c.left << " right=" << c.right;
    }
}

TEST(StringUtil, CaseChangesAreAsciiOnly) {
    std::string s = "AbZ\xc4\xe4-09";
    CStringUtil::toLowerCase(s);
    EXPECT_EQ(s, "abz\xc4\xe4-09");
    CStringUtil::toUpperCase(s);
    EXPECT_EQ(s, "ABZ\xc4\xe4-09");
}

TEST(StringUtil, StartsWithAndEndsWithLowerCaseOnlyTheText) {
    struct Case {
        std::string text, pattern;
        bool lowerCase, starts, ends;
    } cases[] = {
        {"Hello", "he", true, true, false},
        {"Hello", "He", true, false, false},  // the pattern is never lower-cased
        {"Hello", "He", false, true, false},
        {"Hello", "", true, false, false},
        {"Hello", "", false, false, false},
        {"Hello", "LO", false, false, false},
        {"HellO", "lo", true, false, true},
        {"Hello", "lo", false, false, true},
        {"Hello", "Hello", false, true, true},
        {"Hi", "Hi!", false, false, false},  // pattern longer than the text
        {"", "a", true, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CStringUtil::startsWith(c.text, c.pattern, c.lowerCase), c.starts)
            << c.text << " / " << c.pattern << " lowerCase=" << c.lowerCase;
        EXPECT_EQ(CStringUtil::endsWith(c.text, c.pattern, c.lowerCase), c.ends)
            << c.text << " / " << c.pattern << " lowerCase=" << c.lowerCase;
    }
}

TEST(StringUtil, StandardisePathTurnsBackslashesAndAddsTheTrailingSlash) {
    struct Case {
        std::string in;
        bool trailing;
        std::string out;
    } cases[] = {
        {"a\\b\\c", true, "a/b/c/"},
        {"a\\b\\c", false, "a/b/c"},
        {"a/b/", true, "a/b/"},
        {"a\\", true, "a/"},
        {"", true, "/"},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        std::string s = c.in;
        CStringUtil::standardisePath(s, c.trailing);
        EXPECT_EQ(s, c.out) << c.in << " trailing=" << c.trailing;
    }
}

TEST(StringUtil, SplitFilenameFunctions) {
    struct Case {
        std::string qualified, file, folder, base, ext;
    } cases[] = {
        {"ani\\hero\\actor.xani", "actor.xani", "ani/hero/", "actor", "xani"},
        {"ani/hero/actor.xani", "actor.xani", "ani/hero/", "actor", "xani"},
        {"actor.xani", "actor.xani", "", "actor", "xani"},
        {"a.b.png", "a.b.png", "", "a.b", "png"},  // the last dot
        {"dir/name.", "name.", "dir/", "name", ""},
        {"dir.v2/name", "name", "dir.v2/", "name", ""},  // a dot in the folder is not an extension
        {"dir/", "", "dir/", "", ""},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases) {
        std::string file = "?", folder = "?";
        CStringUtil::splitFilename(c.qualified, file, folder);
        EXPECT_EQ(file, c.file) << c.qualified;
        EXPECT_EQ(folder, c.folder) << c.qualified;

        std::string base = "?", ext = "?";
        folder = "?";
        CStringUtil::splitFullFilename(c.qualified, base, ext, folder);
        EXPECT_EQ(base, c.base) << c.qualified;
        EXPECT_EQ(ext, c.ext) << c.qualified;
        EXPECT_EQ(folder, c.folder) << c.qualified;
    }
    // On its own, splitBaseFilename looks for the last dot anywhere.
    std::string base, ext;
    CStringUtil::splitBaseFilename("dir.v2/name", base, ext);
    EXPECT_EQ(base, "dir");
    EXPECT_EQ(ext, "v2/name");
    CStringUtil::splitBaseFilename("noext", base, ext);
    EXPECT_EQ(base, "noext");
    EXPECT_EQ(ext, "");
}

TEST(StringUtil, WildcardMatch) {
    struct Case {
        std::string text, pattern;
        bool caseSensitive, matches;
    } cases[] = {
        {"a.png", "*.png", true, true},
        {"hero/run_01.png", "*.png", true, true},
        {"a.png.bak", "*.png", true, false},
        {"a.PNG", "*.png", true, false},
        {"a.PNG", "*.png", false, true},
        {"A.png", "a*", false, true},
        {"abbc", "a*c", true, true},
        {"ac", "a*c", true, true},
        {"abcd", "a*c", true, false},
        {"abc", "abc*", true, false},  // the pattern still holds its '*' when the text ends
        {"abcd", "abc*", true, true},
        {"", "*", true, false},  // a lone '*' does not match the empty text
        {"anything", "*", true, true},
        {"", "", true, true},
        {"abc", "abc", true, true},
        {"abc", "abd", true, false},
        {"abc", "ab", true, false},
        {"ab", "abc", true, false},
        {"aab", "*ab", true, true},     // one back-track to the '*'
        {"xaxb", "*a*b", true, true},
        {"aaab", "*aab", true, false},  // a retry starts at the mismatch, not one byte after the last try
        {"a*c", "a*c", true, true},     // no escape: '*' in the text is a plain byte
    };
    for (const Case& c : cases)
        EXPECT_EQ(CStringUtil::match(c.text, c.pattern, c.caseSensitive), c.matches)
            << '"' << c.text << "\" ~ \"" << c.pattern << "\" caseSensitive=" << c.caseSensitive;
}

TEST(StringUtil, Split) {
    struct Case {
        std::string text, delims;
        unsigned maxSplits;
        Strings out;
    } cases[] = {
        {"a  b", " ", 0, {"a", "b"}},  // a run of delimiters counts as one
        {"a b c", " ", 1, {"a", "b c"}},
        {"a b c", " ", 2, {"a", "b", "c"}},
        {"a b c", " ", 5, {"a", "b", "c"}},
        {" a b ", " ", 0, {"a", "b"}},  // leading and trailing delimiters add nothing
        {"\t\n a\t\nb \n", "\t\n ", 0, {"a", "b"}},
        {"", " ", 0, {""}},  // the empty text gives one empty string
        {"   ", " ", 0, {}},
        {"   ", " ", 1, {}},
        {" a b c", " ", 1, {"a b c"}},  // skipping the leading delimiter was the one pass
        {" a b c", " ", 2, {"a", "b c"}},
        {"a b  ", " ", 1, {"a", "b  "}},  // the rest is taken whole
        {"pkg:data.pkg:ui/a.png", ":", 0, {"pkg", "data.pkg", "ui/a.png"}},
        {"pkg::a::b", ":", 0, {"pkg", "a", "b"}},
        {"a,b;c", ",;", 0, {"a", "b", "c"}},
        {"abc", "", 0, {"abc"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CStringUtil::split(c.text, c.delims, c.maxSplits), c.out)
            << '"' << c.text << "\" maxSplits=" << c.maxSplits;
    EXPECT_EQ(CStringUtil::split("x y\tz\nw"), (Strings{"x", "y", "z", "w"}));  // default delimiters
}
