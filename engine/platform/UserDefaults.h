#pragma once
// Small persistent values ("app-version-key", "current-version-code", ...),
// kept in "UserDefault.xml" under the writable path. Every change is written
// through at once, so a value set survives a crash or a kill.
#include <map>
#include <mutex>
#include <string>

namespace engine {

class UserDefaults {
public:
    static UserDefaults& instance();

    int getIntegerForKey(const std::string& key, int fallback = 0);
    void setIntegerForKey(const std::string& key, int value);
    std::string getStringForKey(const std::string& key, const std::string& fallback = "");
    void setStringForKey(const std::string& key, const std::string& value);
    bool getBoolForKey(const std::string& key, bool fallback = false);
    void setBoolForKey(const std::string& key, bool value);
    double getDoubleForKey(const std::string& key, double fallback = 0);
    void setDoubleForKey(const std::string& key, double value);
    void deleteValueForKey(const std::string& key);

    // Writes the store now (changes are already written; kept for callers
    // that want the guarantee spelled out).
    bool flush();
    // Forgets what is in memory so the next read loads the file again (a new
    // writable path, or a test that plays a second process).
    void reload();
    std::string filePath() const;

private:
    UserDefaults() = default;
    void loadLocked();
    bool saveLocked();
    bool lookupLocked(const std::string& key, std::string* value);
    void storeLocked(const std::string& key, const std::string& value);

    std::mutex mutex_;
    bool loaded_ = false;
    std::map<std::string, std::string> values_;
};

}  // namespace engine
