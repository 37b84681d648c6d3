#include <utility>

#include "engine/script/LuaBinding.h"
#include "pack/CResPackManager.h"
#include "script/luaVarn.h"

namespace varn {

/// CResPackManager: the registry of resource archives (a singleton, like CAPackageManager).
///   GetFileData: (name, size placeholder) → the contents cut at their first NUL byte (the
///     binding convention) and the full size in bytes.
void bindCResPackManager(engine::script::Module& m) {
    using R = CResPackManager;
    m.klass<R>("CResPackManager")
        .instance(&R::sharedResPackManager)
        .fn("sharedResPackManager", &R::sharedResPackManager)
        .fn("Release", &R::Release)
        .method("RegisterResPackage", [](R* r, const char* name) { return r->RegisterResPackage(name); })
        .method("GetFileData",
                [](R* r, const char* name, double /*size placeholder*/) {
                    unsigned long size = 0;
                    std::string data = r->GetFileData(name, size);
                    return std::make_pair(std::move(data), size);
                })
        .method("isFileExist", [](R* r, const char* name) { return r->isFileExist(name); })
        .method("GetFileExistedInResPkgName", [](R* r, const char* name) { return r->GetFileExistedInResPkgName(name); });
}

}  // namespace varn
