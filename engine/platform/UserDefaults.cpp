/*
 * Keeps named values as strings in a map backed by an XML file, and converts them to and from int,
 * bool and double in the public getters and setters. Those take mutex_ and then call the ...Locked
 * helpers, which expect it to be held. The mutex is not recursive, so a helper must not call a
 * method that locks; filePath() takes no lock for that reason. The file is read on first use, and
 * a set rewrites it whole.
 */
#include "engine/platform/UserDefaults.h"

#include <tinyxml2.h>

#include <cstdlib>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

namespace engine {

UserDefaults& UserDefaults::instance() {
    static UserDefaults defaults;
    return defaults;
}

std::string UserDefaults::filePath() const {
    return FileUtils::instance().getWritablePath() + "UserDefault.xml";
}

// loaded_ is set before the file is read, so a missing or unparsable file leaves an empty map and
// is not tried again until reload().
void UserDefaults::loadLocked() {
    if (loaded_) return;
    loaded_ = true;
    values_.clear();
    tinyxml2::XMLDocument doc;
    if (doc.LoadFile(filePath().c_str()) != tinyxml2::XML_SUCCESS) return;
    const tinyxml2::XMLElement* root = doc.FirstChildElement("userDefaultRoot");
    for (const tinyxml2::XMLElement* e = root ? root->FirstChildElement("entry") : nullptr; e;
         e = e->NextSiblingElement("entry")) {
        // An entry without a key is skipped, an empty element is kept as an empty string, and of
        // repeated keys the last one wins.
        if (const char* key = e->Attribute("key")) values_[key] = e->GetText() ? e->GetText() : "";
    }
}

// Writes the whole map, not just the changed key. When the write fails the result is false, but
// values_ still holds the change in memory.
bool UserDefaults::saveLocked() {
    tinyxml2::XMLDocument doc;
    doc.InsertEndChild(doc.NewDeclaration());
    tinyxml2::XMLElement* root = doc.NewElement("userDefaultRoot");
    doc.InsertEndChild(root);
    for (const auto& kv : values_) {
        // Keys go in an attribute: they need not be valid element names.
        tinyxml2::XMLElement* e = doc.NewElement("entry");
        e->SetAttribute("key", kv.first.c_str());
        e->SetText(kv.second.c_str());
        root->InsertEndChild(e);
    }
    tinyxml2::XMLPrinter printer;
    doc.Print(&printer);
    std::string path = filePath();
    FileUtils::createDirectory(FileUtils::instance().getWritablePath());
    // CStrSize() counts the terminating null, which must not end up in the file.
    if (!FileUtils::writeFileAtomically(path, printer.CStr(), static_cast<size_t>(printer.CStrSize() - 1))) {
        log("UserDefaults: cannot write %s", path.c_str());
        return false;
    }
    return true;
}

bool UserDefaults::lookupLocked(const std::string& key, std::string* value) {
    loadLocked();
    auto it = values_.find(key);
    if (it == values_.end()) return false;
    *value = it->second;
    return true;
}

// Loading first matters: saving from a map not yet loaded would replace the file's other values
// with this one key.
void UserDefaults::storeLocked(const std::string& key, const std::string& value) {
    loadLocked();
    values_[key] = value;
    saveLocked();
}

int UserDefaults::getIntegerForKey(const std::string& key, int fallback) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string v;
    // The fallback stands in only for an absent key. Stored text that is no number reads as 0, and
    // "12abc" reads as 12.
    return lookupLocked(key, &v) ? std::atoi(v.c_str()) : fallback;
}

void UserDefaults::setIntegerForKey(const std::string& key, int value) {
    std::lock_guard<std::mutex> lock(mutex_);
    storeLocked(key, std::to_string(value));
}

std::string UserDefaults::getStringForKey(const std::string& key, const std::string& fallback) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string v;
    return lookupLocked(key, &v) ? v : fallback;
}

void UserDefaults::setStringForKey(const std::string& key, const std::string& value) {
    std::lock_guard<std::mutex> lock(mutex_);
    storeLocked(key, value);
}

bool UserDefaults::getBoolForKey(const std::string& key, bool fallback) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string v;
    // Only the exact text "true" counts, so a stored "1" reads as false even when the fallback is
    // true.
    return lookupLocked(key, &v) ? v == "true" : fallback;
}

void UserDefaults::setBoolForKey(const std::string& key, bool value) {
    std::lock_guard<std::mutex> lock(mutex_);
    storeLocked(key, value ? "true" : "false");
}

double UserDefaults::getDoubleForKey(const std::string& key, double fallback) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string v;
    return lookupLocked(key, &v) ? std::strtod(v.c_str(), nullptr) : fallback;
}

void UserDefaults::setDoubleForKey(const std::string& key, double value) {
    std::lock_guard<std::mutex> lock(mutex_);
    char text[64];
    // 17 significant digits are enough for strtod to give back the same double: 0.1 is stored as
    // 0.10000000000000001.
    std::snprintf(text, sizeof text, "%.17g", value);
    storeLocked(key, text);
}

void UserDefaults::deleteValueForKey(const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    loadLocked();
    // erase() returns 0 for an unknown key, and the file is then left alone.
    if (values_.erase(key)) saveLocked();
}

bool UserDefaults::flush() {
    std::lock_guard<std::mutex> lock(mutex_);
    loadLocked();
    return saveLocked();
}

void UserDefaults::reload() {
    std::lock_guard<std::mutex> lock(mutex_);
    // The old values stay in the map until the next loadLocked() clears them.
    loaded_ = false;
}

}  // namespace engine
