/*
 * Exposes GameAPIServer to Lua. The request methods go through small lambdas that take the Lua
 * function as a Handler and pass only its integer id on, which the service then writes into the
 * request's tag string. The remaining calls take no handler and are bound directly.
 */
#include "api/gameAPI/GameAPI.h"
#include "engine/script/LuaBinding.h"
#include "script/luaVarn.h"

namespace varn {

/// GameAPIServer: the HTTP service's requests (from GameAPI:Get()). Handlers are Lua
/// functions; the service owns each one until its completion releases it.
void bindGameAPIServer(engine::script::Module& m) {
    using S = GameAPIServer;
    using engine::script::Handler;
    // The Ref base gives scripts the reference-counted type the service derives from. The names
    // are what scripts call, so renaming one breaks them.
    m.klass<S>("GameAPIServer")
        .base<engine::Ref>()
        .method("scriptHttpRequest",
                [](S* s, const char* tag, const char* url, Handler h) { s->scriptHttpRequest(tag, url, h.id); })
        .method("scriptHttpRequest_encrypt",
                [](S* s, const char* tag, const char* url, const char* body, const char* key, Handler h) {
                    // No check is needed here: the service refuses a key under 8 bytes and
                    // releases h.id itself.
                    s->scriptHttpRequest_encrypt(tag, url, body, key, h.id);
                })
        .method("scriptHTTPPostRequest", [](S* s, const char* tag, const char* url, const char* data,
                                            Handler h) { s->scriptHTTPPostRequest(tag, url, data, h.id); })
        .method("scriptPushHttpRequest",
                [](S* s, const char* tag, const char* url, Handler h) { s->scriptPushHttpRequest(tag, url, h.id); })
        .method("scriptPushHttpStream",
                [](S* s, const char* tag, const char* url, Handler h) { s->scriptPushHttpStream(tag, url, h.id); })
        .method("scriptHttpRequestImage",
                [](S* s, const char* tag, const char* url, Handler h) { s->scriptHttpRequestImage(tag, url, h.id); })
        .fn("closePushHttp", &S::closePushHttp)
        .fn("setHttpClientDefaultTimeoutForRead", &S::setHttpClientDefaultTimeoutForRead)
        .fn("setHttpClientDefaultTimeoutForConnect", &S::setHttpClientDefaultTimeoutForConnect);
}

}  // namespace varn
