#pragma once
// The application's settings: keys of protected files and packages, the HTTP
// initial-vector mask, time-outs, server addresses, table paths and switches.
// They are read once at start-up from a settings file shipped with the
// application and may be overridden per run; no secret lives in source code.
//
// File format: one "key = value" per line; '#' starts a comment line; blank
// lines are ignored; later lines win. Byte values (keys, masks) are written
// in hexadecimal and read with `getBytes`.
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

class Settings {
public:
    static Settings& instance();

    // Merges the file's entries into the current ones; false when the file
    // cannot be read or a line is malformed (the well-formed lines are kept).
    bool loadFile(const std::string& path);
    // Merges "key = value" text (the same format as the file).
    bool loadText(const std::string& text, const std::string& origin = "settings");
    // Applies overrides of the form "key=value" (command line, environment).
    void set(const std::string& key, const std::string& value);
    void clear();

    bool has(const std::string& key) const;
    std::string getString(const std::string& key, const std::string& fallback = "") const;
    long getInt(const std::string& key, long fallback = 0) const;
    double getDouble(const std::string& key, double fallback = 0) const;
    bool getBool(const std::string& key, bool fallback = false) const;
    // Hexadecimal text ("01 23 45 67" or "01234567") as bytes; empty when
    // absent or not valid hexadecimal.
    std::vector<unsigned char> getBytes(const std::string& key) const;

    // Loads the settings file named by the environment variable
    // VARN_SETTINGS when it is set, then the overrides in VARN_SET
    // ("key=value;key=value"). Returns false when a named file is unreadable.
    bool loadFromEnvironment();

private:
    Settings() = default;
    mutable std::mutex mutex_;
    std::map<std::string, std::string> values_;
};

}  // namespace engine
