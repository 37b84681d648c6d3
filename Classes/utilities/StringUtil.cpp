/*
 * Trims, compares, matches and splits byte strings without using the locale. The case-insensitive
 * comparisons lower-case copies, so their inputs stay as they are, whereas trim, the case changes
 * and standardisePath edit the caller's string in place. The path splitters build on each other:
 * folders are cut off first, then the extension.
 */
#include "utilities/StringUtil.h"

namespace {

const char kTrimSet[] = " \t\r";

// Bytes from 0x80 up lie outside both letter ranges whether char is signed or not, so multi-byte
// text is not damaged.
char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string withSlashes(const std::string& path) {
    std::string out = path;
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

}  // namespace

void CStringUtil::trim(std::string& str, bool left, bool right) {
    // npos + 1 wraps to 0, so a text made only of trim bytes empties.
    if (right) str.erase(str.find_last_not_of(kTrimSet) + 1);
    // On a text of trim bytes only, the search gives npos and erase(0, npos) removes everything,
    // so trimming just the left side empties it too.
    if (left) str.erase(0, str.find_first_not_of(kTrimSet));
}

void CStringUtil::toLowerCase(std::string& str) {
    for (char& c : str) c = asciiLower(c);
}

void CStringUtil::toUpperCase(std::string& str) {
    for (char& c : str) c = asciiUpper(c);
}

bool CStringUtil::startsWith(const std::string& str, const std::string& pattern, bool lowerCase) {
    // The length test must come first: in endsWith() the unsigned subtraction would otherwise wrap
    // round, and substr() would throw.
    if (pattern.empty() || str.size() < pattern.size()) return false;
    std::string head = str.substr(0, pattern.size());
    if (lowerCase) toLowerCase(head);
    return head == pattern;
}

bool CStringUtil::endsWith(const std::string& str, const std::string& pattern, bool lowerCase) {
    if (pattern.empty() || str.size() < pattern.size()) return false;
    std::string tail = str.substr(str.size() - pattern.size());
    if (lowerCase) toLowerCase(tail);
    return tail == pattern;
}

void CStringUtil::standardisePath(std::string& path, bool trailing) {
    path = withSlashes(path);
    if (trailing && (path.empty() || path.back() != '/')) path += '/';
}

void CStringUtil::splitFilename(const std::string& qualifiedName, std::string& outBasename,
                                std::string& outPath) {
    std::string path = withSlashes(qualifiedName);
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        outPath.clear();
        // Without a slash after the conversion, the name held no backslash either, so the original
        // can be returned unchanged.
        outBasename = qualifiedName;
    } else {
        outBasename = path.substr(slash + 1);
        outPath = path.substr(0, slash + 1);
    }
}

// ".png" gives an empty name and "png"; "name." gives "name" and an empty extension.
void CStringUtil::splitBaseFilename(const std::string& fullName, std::string& outBasename,
                                    std::string& outExtension) {
    size_t dot = fullName.find_last_of('.');
    if (dot == std::string::npos) {
        outExtension.clear();
        outBasename = fullName;
    } else {
        // The extension is taken first, so a caller may pass the same string as `fullName` and
        // `outBasename`.
        outExtension = fullName.substr(dot + 1);
        outBasename = fullName.substr(0, dot);
    }
}

void CStringUtil::splitFullFilename(const std::string& qualifiedName, std::string& outBasename,
                                    std::string& outExtension, std::string& outPath) {
    std::string fileName;
    // The folder has to come off first, or a dot in it could be taken for the extension: "a.b/c"
    // would split into "a" and "b/c".
    splitFilename(qualifiedName, fileName, outPath);
    splitBaseFilename(fileName, outBasename, outExtension);
}

// Walks text and pattern together. For "aab" against "*ab", the star stops at the first 'a', 'b'
// then fails against the second 'a', and the retry from the star matches "ab" there. Text already
// passed is not read again, so "*aab" does not match "aaab".
bool CStringUtil::match(const std::string& str, const std::string& pattern, bool caseSensitive) {
    std::string text = str;
    std::string pat = pattern;
    if (!caseSensitive) {
        toLowerCase(text);
        toLowerCase(pat);
    }
    size_t t = 0;
    size_t p = 0;
    size_t star = std::string::npos;  // the one back-track point
    while (t < text.size()) {
        // Text is left but the pattern is used up; this also keeps pat[p] below within range.
        if (p == pat.size()) return false;
        if (pat[p] == '*') {
            star = p;
            ++p;
            // A final star takes the rest of the text. This is reached only while text is left,
            // which is why the star needs at least one byte.
            if (p == pat.size()) {
                t = text.size();
            } else {
                while (t < text.size() && text[t] != pat[p]) ++t;
            }
        } else if (pat[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != std::string::npos) {
            // Retry from the '*' at the current text position.
            p = star;
            // Safe to clear because p is back on the '*', and the next pass records it again.
            star = std::string::npos;
        } else {
            return false;
        }
    }
    return t == text.size() && p == pat.size();
}

// "a,b,c" split at "," with maxSplits 1 adds "a" in the first pass, then reaches the limit and
// adds "b,c" whole. That makes at most maxSplits + 1 parts, the number reserved here.
std::vector<std::string> CStringUtil::split(const std::string& str, const std::string& delims,
                                            unsigned int maxSplits) {
    std::vector<std::string> out;
    out.reserve(maxSplits ? maxSplits + 1 : 10);
    unsigned int numSplits = 0;
    size_t start = 0;
    size_t pos;
    do {
        pos = str.find_first_of(delims, start);
        // Can be true only in the first pass, since the end of each pass moves `start` past any
        // further delimiters.
        if (pos == start) {
            // A delimiter right at the start: nothing to add.
            start = pos + 1;
        } else if (pos == std::string::npos || (maxSplits && numSplits == maxSplits)) {
            out.push_back(str.substr(start));
            break;
        } else {
            out.push_back(str.substr(start, pos - start));
            start = pos + 1;
        }
        // After a final delimiter `start` equals the length of the text; the search then gives
        // npos and the loop ends without adding an empty part.
        start = str.find_first_not_of(delims, start);
        ++numSplits;
        // Only delimiters left: trailing delimiters add nothing.
        if (start == std::string::npos) break;
    } while (pos != std::string::npos);
    return out;
}
