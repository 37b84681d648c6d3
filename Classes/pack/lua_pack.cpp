// Script surface of the package manager and the archive registry. File
// contents come back as a string cut at its first NUL byte (the binding
// convention) followed by the full size in bytes; the second argument of
// GetFileData is only a placeholder for that size. Both are singletons that
// scripts may Release() while keeping their handles: a handle's methods act
// on the instance of the moment.
#include <utility>

#include "engine/script/LuaBinding.h"
#include "pack/CAPackageManager.h"
#include "pack/CResPackManager.h"
#include "script/luaVarn.h"

namespace varn {

void bindPackages(engine::script::Module& m) {
    using P = CAPackageManager;
    m.klass<P>("CAPackageManager")
        .instance(&P::sharedAPackageManager)
        .fn("sharedAPackageManager", &P::sharedAPackageManager)
        .fn("Release", &P::Release)
        .method("GetFileData",
                [](P* p, const char* name, double /*size placeholder*/) {
                    unsigned long size = 0;
                    std::string data = p->GetFileData(name, size);
                    return std::make_pair(std::move(data), size);
                })
        .method("isFileExist", [](P* p, const char* name) { return p->isFileExist(name); });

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
