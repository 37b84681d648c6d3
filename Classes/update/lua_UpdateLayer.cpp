#include "engine/script/LuaBinding.h"
#include "script/luaVarn.h"
#include "update/UpdateLayer.h"

namespace varn {

/// UpdateLayer: the resource update driver (a layer), with the class-wide time-out setters
/// on the class table and their getters on instances. Handlers given to the asynchronous
/// calls belong to the layer.
void bindUpdateLayer(engine::script::Module& m) {
    using engine::script::Handler;
    using U = UpdateLayer;
    m.klass<U>("UpdateLayer")
        .base<engine::Layer>()
        .fn("create", [](const char* baseUrl, const char* listName) { return U::create(baseUrl, listName); })
        .fn("setConnectionTimeout", &U::setConnectionTimeout)
        .method("getConnectionTimeout", [](U*) { return U::getConnectionTimeout(); })
        .fn("setTimeoutForRead", &U::setTimeoutForRead)
        .method("getTimeoutForRead", [](U*) { return U::getTimeoutForRead(); })
        .fn("setDownloadTimeoutForRead", &U::setDownloadTimeoutForRead)
        .method("getDownloadTimeoutForRead", [](U*) { return U::getDownloadTimeoutForRead(); })
        .fn("reset", &U::reset)
        .fn("deleteVersion", &U::deleteVersion)
        .fn("startUpdate", &U::startUpdate)
        .fn("checkNewVersion", &U::checkNewVersion)
        .method("checkNewVersionAsync", [](U* u, Handler h) { u->checkNewVersionAsync(h.id); })
        .fn("getPackageSize", &U::getPackageSize)
        .fn("getPackageNum", &U::getPackageNum)
        .method("getPackageSizeAsync", [](U* u, Handler h) { u->getPackageSizeAsync(h.id); })
        .fn("getCurVersion", &U::getCurVersion)
        .fn("getNewVersion", &U::getNewVersion);
}

}  // namespace varn
