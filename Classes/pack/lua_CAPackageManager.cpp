#include <utility>

#include "engine/script/LuaBinding.h"
#include "pack/CAPackageManager.h"
#include "script/luaVarn.h"

namespace varn {

/// CAPackageManager: the files of the game's protected package (a singleton that scripts
/// may Release() while keeping their handles: a handle's methods act on the instance of
/// the moment).
///   GetFileData: (name, size placeholder) → the contents cut at their first NUL byte (the
///     binding convention) and the full size in bytes.
void bindCAPackageManager(engine::script::Module& m) {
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
}

}  // namespace varn
