#pragma once
// The scripts' registry of further package archives, by file name. Files are
// asked for by plain name (every archive searched in ascending name order) or
// by package reference "pkg:<package>:<file>". Main thread only.
#include <map>
#include <memory>
#include <string>

#include "pack/ResPackArchive.h"

class CResPackManager {
public:
    static CResPackManager* sharedResPackManager();
    static void Release();

    bool RegisterResPackage(const char* name);
    std::string GetFileData(const char* name, unsigned long& size);
    std::string GetFileExistedInResPkgName(const char* name);
    bool isFileExist(const char* name);

    // Splits a package reference into its package and file parts; false for
    // a plain name.
    static bool ParsePackageReference(const std::string& name, std::string& package, std::string& file);

private:
    CResPackManager() = default;
    std::map<std::string, std::unique_ptr<ResPackArchive>> packages_;
};
