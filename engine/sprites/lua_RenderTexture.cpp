#include "engine/sprites/RenderTexture.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/sprites/Sprite.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"
#include "engine/renderer/gl/lua_RenderArgs.h"

namespace engine::script {

namespace {

// A relative name that stays below the writable path.
bool isPlainRelativeName(const std::string& name) {
    if (name.empty() || name[0] == '/' || name.back() == '/') return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        const std::string part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

bool saveUnderWritablePath(RenderTexture* self, const std::string& name) {
    if (!isPlainRelativeName(name)) {
        log("RenderTexture: saveToFile wants a file name below the writable path, not \"%s\"", name.c_str());
        return false;
    }
    return self->saveToFile(FileUtils::instance().getWritablePath() + name);
}

}  // namespace

/// RenderTexture: a texture that nodes are drawn into.
///   create: (width, height [, pixel format 0..7]).
///   endToLua: ends a begin ("end" is a Lua keyword).
///   saveToFile: takes a file name under the writable folder (as games expect), never a
///     path of its own choosing.
void bindRenderTexture(lua_State* L) {
    Module(L).klass<RenderTexture>("RenderTexture").base<Node>()
        .fn("create", [](int width, int height, std::optional<PixelFormatCode> format) {
            return RenderTexture::create(width, height, format ? format->value : PixelFormat::RGBA8888);
        })
        .fn("begin", &RenderTexture::begin)
        .fn("beginWithClear", &RenderTexture::beginWithClear)
        .method("endToLua", [](RenderTexture* self) { self->end(); })
        .fn("clear", &RenderTexture::clear)
        .method("drawNode", [](RenderTexture* self, Node* node) { if (node) self->drawNode(node); })
        .fn("getSprite", &RenderTexture::getSprite)
        .fn("getTexture", &RenderTexture::getTexture)
        .method("getPixelFormat", [](RenderTexture* self) { return static_cast<int>(self->getPixelFormat()); })
        .method("saveToFile", &saveUnderWritablePath);
}

}  // namespace engine::script
