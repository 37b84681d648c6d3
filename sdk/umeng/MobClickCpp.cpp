/*
 * Formats analytics calls as text, such as use(sword, 2, 1.5), and hands the line to write, which
 * does all the output. The log switch and the file path are shared by the whole process. Both
 * setters change them under gMutex, and write holds the same mutex while it prints, so lines from
 * several threads do not mix. The two outputs are independent: stderr follows the switch, the file
 * follows the path.
 */
#include "umeng/MobClickCpp.h"

#include <cstdio>
#include <ctime>
#include <mutex>

namespace umeng {
namespace {

std::mutex gMutex;
std::string gLogFile;
bool gLogEnabled = false;

// Null becomes an empty string, since building a std::string from a null pointer is undefined.
std::string text(const char* s) { return s ? s : ""; }
// %g keeps six significant digits and drops trailing zeros: 2.50 gives 2.5, 1234567 gives
// 1.23457e+06.
std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

void write(const std::string& call) {
    std::lock_guard<std::mutex> lock(gMutex);
    if (gLogEnabled) std::fprintf(stderr, "[umeng] %s\n", call.c_str());
    if (gLogFile.empty()) return;
    // Opened and closed for each line, so a line is handed to the system before the call returns.
    // If opening fails, the line is dropped.
    FILE* f = std::fopen(gLogFile.c_str(), "a");
    if (!f) return;
    char stamp[32] = "";
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    if (gmtime_r(&now, &utc)) std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    std::fprintf(f, "%s umeng %s\n", stamp, call.c_str());
    std::fclose(f);
}

}  // namespace

void MobClickCpp::setLogEnabled(bool enabled) {
    {
        // Released before write, which locks the same non-recursive mutex.
        std::lock_guard<std::mutex> lock(gMutex);
        gLogEnabled = enabled;
    }
    write(std::string("setLogEnabled(") + (enabled ? "true" : "false") + ")");
}

void MobClickCpp::event(const char* eventId, const char* label) {
    write("event(" + text(eventId) + (label ? ", " + text(label) : "") + ")");
}

void MobClickCpp::event(const char* eventId, std::map<std::string, std::string>* attributes, int counter) {
    std::string map = "{";
    if (attributes) {
        for (const auto& entry : *attributes) {
            // A size above 1 means an entry already follows the brace, giving {a=1, b=2} in key
            // order; null attributes give {}.
            if (map.size() > 1) map += ", ";
            map += entry.first + "=" + entry.second;
        }
    }
    write("event(" + text(eventId) + ", " + map + "}, " + std::to_string(counter) + ")");
}

void MobClickCpp::beginLogPageView(const char* pageName) { write("beginLogPageView(" + text(pageName) + ")"); }
void MobClickCpp::endLogPageView(const char* pageName) { write("endLogPageView(" + text(pageName) + ")"); }
void MobClickCpp::setUserLevel(int level) { write("setUserLevel(" + std::to_string(level) + ")"); }
void MobClickCpp::startLevel(const char* level) { write("startLevel(" + text(level) + ")"); }
void MobClickCpp::finishLevel(const char* level) { write("finishLevel(" + text(level) + ")"); }
void MobClickCpp::failLevel(const char* level) { write("failLevel(" + text(level) + ")"); }

void MobClickCpp::use(const char* item, int amount, double price) {
    write("use(" + text(item) + ", " + std::to_string(amount) + ", " + number(price) + ")");
}

void MobClickCpp::bonus(double coin, int source) {
    write("bonus(" + number(coin) + ", " + std::to_string(source) + ")");
}

void MobClickCpp::bonus(const char* item, int amount, double price, int source) {
    write("bonus(" + text(item) + ", " + std::to_string(amount) + ", " + number(price) + ", " +
          std::to_string(source) + ")");
}

void MobClickCpp::setDesktopLogFile(const std::string& path) {
    std::lock_guard<std::mutex> lock(gMutex);
    gLogFile = path;
}

const std::string& MobClickCpp::desktopLogFile() { return gLogFile; }

}  // namespace umeng
