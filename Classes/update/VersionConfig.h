#pragma once
// The records of the resource update: the local version configuration (the
// "version" file shipped with the resources and replaced by updates), one
// package entry of the server's version list, version codes and the version
// record stored under "current-version-code".
#include <cstdint>
#include <string>
#include <vector>

struct VersionConfig {
    std::string platform;
    std::string pub;  // publishing channel
    std::string sub;  // sub-channel
    int32_t major = 0;
    int32_t minor = 0;
    int32_t tiny = 0;
    bool anysdk = false;
    bool third_platform_sdk = false;
    bool fbi = false;
};

struct VersionInfo {
    std::string platform;
    std::string pub;
    std::string sub;
    std::string url;  // package path below the server base URL
    int32_t major = 0;
    int32_t minor = 0;
    int32_t tiny = 0;
};

// major × 1000000 + minor × 1000 + tiny in unsigned 32-bit arithmetic, so
// a minor or tiny of 1000 and more runs into the next field (1.0.1000 is
// 1.1.0), as the server's lists expect.
uint32_t versionCode(int32_t major, int32_t minor, int32_t tiny);
inline uint32_t versionCode(const VersionInfo& v) { return versionCode(v.major, v.minor, v.tiny); }

// platform + ":" + pub + sub + ":" + major + ":" + minor + ":" + tiny.
std::string versionRecord(const VersionInfo& v);

// "%d.%d.%d".
std::string versionText(int32_t major, int32_t minor, int32_t tiny);

// Parsers of the two XML documents. Both accept any bytes (no NUL needed
// at the end); they never read past `length`.
//
// The element "conf" of a version file; false (and `out` left empty) when
// the text does not parse or has no such element.
bool parseVersionConfig(const char* text, size_t length, VersionConfig* out);
// The entries of a version list (root "all", every child element one
// package), in document order; none when the text does not parse or has no
// "all" (logged "can't find element all!").
std::vector<VersionInfo> parseVersionList(const char* text, size_t length);
