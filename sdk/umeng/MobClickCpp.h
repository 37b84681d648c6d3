#pragma once
// The analytics SDK's event functions. This build is the desktop stand-in:
// each call is appended as one readable line to the log file the host
// names (setDesktopLogFile); without one the calls are accepted and
// dropped.
#include <map>
#include <string>

namespace umeng {

class MobClickCpp {
public:
    static void setLogEnabled(bool enabled);
    static void event(const char* eventId, const char* label = nullptr);
    static void event(const char* eventId, std::map<std::string, std::string>* attributes, int counter = 0);
    static void beginLogPageView(const char* pageName);
    static void endLogPageView(const char* pageName);
    static void setUserLevel(int level);
    static void startLevel(const char* level);
    static void finishLevel(const char* level);
    static void failLevel(const char* level);
    static void use(const char* item, int amount, double price);
    static void bonus(double coin, int source);
    static void bonus(const char* item, int amount, double price, int source);

    // --- desktop stand-in ------------------------------------------------------
    static void setDesktopLogFile(const std::string& path);
    static const std::string& desktopLogFile();
};

}  // namespace umeng
