/*
 * Keeps a registry of opened resource archives, keyed by the name they were registered under, and
 * reads files from them. A request is either a reference with package and file, which goes to that
 * archive, or a plain name, which is looked up in the archives one after another. Archives must be
 * registered before a request; lookups do not open one on demand.
 */
#include "pack/CResPackManager.h"

#include <vector>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "utilities/StringUtil.h"

namespace {
CResPackManager* gRegistry = nullptr;
}  // namespace

CResPackManager* CResPackManager::sharedResPackManager() {
    if (!gRegistry) gRegistry = new CResPackManager();
    return gRegistry;
}

// Deleting the registry drops the opened archives too, so they must be registered again before the
// next use.
void CResPackManager::Release() {
    delete gRegistry;
    gRegistry = nullptr;
}

bool CResPackManager::ParsePackageReference(const std::string& name, std::string& package, std::string& file) {
    // Runs of ':' count as one; leading and trailing ones add nothing.
    std::vector<std::string> parts = CStringUtil::split(name, ":", 0);
    // "pkg:ui:btn.png" gives package "ui" and file "btn.png"; "pkg:ui" has 2 parts and
    // "pkg:ui:a:b" has 4, so both return false with the outputs untouched.
    if (parts.size() != 3 || parts[0] != "pkg") return false;
    package = parts[1];
    file = parts[2];
    return true;
}

bool CResPackManager::RegisterResPackage(const char* name) {
    const std::string key = name ? name : "";
    if (packages_.count(key)) return true;
    auto archive = std::make_unique<ResPackArchive>();
    archive->Open(engine::FileUtils::instance().fullPathForFilename(key));
    if (!archive->IsLoaded()) {
        engine::log("CResPackManager::RegisterResPackage can't Register res package: %s error:%s", key.c_str(),
                    archive->GetLastError().c_str());
        return false;
    }
    // Stored only once loaded, so a name that failed can be tried again.
    packages_[key] = std::move(archive);
    engine::log("CResPackManager::RegisterResPackage Register res package ok! pkg: %s", key.c_str());
    return true;
}

std::string CResPackManager::GetFileExistedInResPkgName(const char* name) {
    const std::string full = name ? name : "";
    std::string package, file;
    if (ParsePackageReference(full, package, file)) {
        auto it = packages_.find(package);
        if (it == packages_.end()) {
            engine::log("CResPackManager::isFileExistedInResPkgs can't load pkg: %s", package.c_str());
            return std::string();
        }
        if (it->second->FindFile(file.c_str())) return package;
    }
    // Also reached when the named package lacks the file; the whole text, "pkg:" prefix included,
    // is then searched for.
    for (auto& entry : packages_)
        if (entry.second->FindFile(full.c_str())) return entry.first;
    return std::string();
}

bool CResPackManager::isFileExist(const char* name) { return !GetFileExistedInResPkgName(name).empty(); }

std::string CResPackManager::GetFileData(const char* name, unsigned long& size) {
    size = 0;
    const std::string full = name ? name : "";
    std::string package, file;
    if (!ParsePackageReference(full, package, file)) {
        package = GetFileExistedInResPkgName(full.c_str());
        if (package.empty()) {
            engine::log("CResPackManager::GetFileDataFromResPkg can't find file in packages, filename: %s", full.c_str());
            return std::string();
        }
        file = full;
    }
    // A full reference comes here without a search, so a file its package lacks is not looked for
    // elsewhere.
    auto it = packages_.find(package);
    if (it == packages_.end()) {
        engine::log("CResPackManager::GetFileDataFromResPkg can't load res_pkg:%s", package.c_str());
        return std::string();
    }
    unsigned int got = 0;
    std::unique_ptr<unsigned char[]> data(it->second->LoadFileToBuffer(file.c_str(), got));
    if (!data) {
        engine::log("CResPackManager::GetFileDataFromResPkg can't load file:%s from res_pkg:%s", file.c_str(),
                    package.c_str());
        return std::string();
    }
    size = got;
    return std::string(reinterpret_cast<const char*>(data.get()), got);
}
