// Global script functions around animation sprites and their textures.
#include "ani/CCAniSprite.h"
#include "engine/renderer/gl/GLProgramCache.h"
#include "engine/script/LuaBinding.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "script/luaVarn.h"

namespace varn {
namespace {

// The sprite frame of that name when the frame cache has one, else the image file.
engine::Sprite* LoadTextureFromFile(const std::string& name) {
    if (engine::SpriteFrameCache::instance().getSpriteFrameByName(name))
        return engine::Sprite::createWithSpriteFrameName(name);
    return engine::Sprite::create(name);
}

void ReplaceSpriteTexture(engine::Sprite* target, engine::Sprite* source) {
    if (!target || !source || !source->getTexture()) return;
    target->setTexture(source->getTexture());
    target->setTextureRect(source->getTextureRect());
    target->setTextureRect(source->getTextureRect(), source->isTextureRectRotated(), source->getContentSize());
    target->setRotation(source->getRotation());
    target->setVisible(true);
}

void SetSpriteShaderProgram(engine::Node* node, const std::string& key) {
    auto* sprite = dynamic_cast<engine::Sprite*>(node);
    if (sprite) sprite->setShaderProgram(engine::GLProgramCache::instance().programForKey(key));
}

}  // namespace

void bindAniFunctions(engine::script::Module& m) {
    m.klass<an::CCAniSprite>("CCAniSprite").base<engine::Sprite>();
    m.fn("LoadTextureFromFile", &LoadTextureFromFile)
        .fn("ReplaceSpriteTexture", &ReplaceSpriteTexture)
        .fn("SetSpriteShaderProgram", &SetSpriteShaderProgram)
        .fn("createMySprite", &an::createMySprite);
}

}  // namespace varn
