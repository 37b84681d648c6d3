#pragma once
// Byte-string helpers used to build and take apart frame, resource and
// version names. Everything works on bytes: case changes and character
// classes are ASCII's, bytes from 0x80 up pass through unchanged, and the
// process locale plays no part.
#include <string>
#include <vector>

class CStringUtil {
public:
    // Removes spaces, tabs and carriage returns at the right end (when
    // `right`), then at the left end (when `left`). Line feeds stay: a
    // trailing "\n" stops the right-hand trim.
    static void trim(std::string& str, bool left = true, bool right = true);

    static void toLowerCase(std::string& str);
    static void toUpperCase(std::string& str);

    // True when `pattern` is not empty and equals the first (last) bytes of
    // `str`. With `lowerCase` only `str` is lower-cased before comparing, so
    // a pattern holding capitals never matches then.
    static bool startsWith(const std::string& str, const std::string& pattern, bool lowerCase = true);
    static bool endsWith(const std::string& str, const std::string& pattern, bool lowerCase = true);

    // Backslashes become slashes; with `trailing` a missing final slash is
    // added (an empty path becomes "/").
    static void standardisePath(std::string& path, bool trailing = true);

    // "a\\b/c.png" gives the file name "c.png" and the folder "a/b/" (both
    // with slashes); a bare name gives itself and an empty folder.
    static void splitFilename(const std::string& qualifiedName, std::string& outBasename, std::string& outPath);
    // Splits at the last '.': "a.b.png" gives "a.b" and "png"; no dot gives
    // the whole name and an empty extension.
    static void splitBaseFilename(const std::string& fullName, std::string& outBasename, std::string& outExtension);
    // splitFilename, then splitBaseFilename on the file name.
    static void splitFullFilename(const std::string& qualifiedName, std::string& outBasename,
                                  std::string& outExtension, std::string& outPath);

    // Wildcard match where '*' stands for any run of bytes. Greedy with one
    // back-track point (the last '*'), so it is linear in the text but not a
    // full glob: "abc*" does not match "abc" and "*" does not match "".
    static bool match(const std::string& str, const std::string& pattern, bool caseSensitive = true);

    // Splits at any byte of `delims`. Runs of delimiters count as one and
    // leading or trailing ones add nothing; "" gives one empty string, a text
    // of delimiters only gives none. With `maxSplits` non-zero, after that
    // many passes the rest of the text is added whole (a pass that only
    // skipped a leading delimiter counts too).
    static std::vector<std::string> split(const std::string& str, const std::string& delims = "\t\n ",
                                          unsigned int maxSplits = 0);
};
