/*
 * Changes the sprites of a node tree and names the kind of a display object. The tree functions
 * hand a small lambda to one shared walk, which leaves out the starting node, so
 * AllSpritesSetColor treats that node itself first. The two shader functions share makeProgram,
 * which reads both texts, creates the program and binds its attribute slots; linking follows once
 * the program has been given to a sprite or batch.
 */
#include "shared/NodeHelpers.h"

#include "engine/label/LabelBMFont.h"
#include "engine/label/LabelTTF.h"
#include "engine/ui/ControlButton.h"

#include "engine/actions/Action.h"
#include "engine/base/Values.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/gl/GLProgram.h"
#include "engine/scene/Node.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteBatchNode.h"

namespace varn {

using engine::Node;
using engine::Sprite;

namespace {

// Forwards to the header's walk, which returns at once on a null node; callers without a null
// check of their own rely on that.
template <class F>
void forEachSpriteBelow(Node* node, const F& change) {
    ForEachSpriteBelow(node, change);
}

bool readShaderFiles(const std::string& vertexFile, const std::string& fragmentFile, std::string* vertex,
                     std::string* fragment) {
    engine::FileUtils& files = engine::FileUtils::instance();
    *vertex = files.getStringFromFile(files.fullPathForFilename(vertexFile));
    *fragment = files.getStringFromFile(files.fullPathForFilename(fragmentFile));
    // An empty text counts as a failure, so no program is created from half a pair.
    return !vertex->empty() && !fragment->empty();
}

// A program from two shader texts with the engine's three attribute slots bound.
engine::GLProgram* makeProgram(const std::string& vertexFile, const std::string& fragmentFile) {
    std::string vertex, fragment;
    if (!readShaderFiles(vertexFile, fragmentFile, &vertex, &fragment)) return nullptr;
    engine::GLProgram* program = engine::GLProgram::createWithSources(vertex, fragment);
    if (!program) return nullptr;
    // In OpenGL a bound attribute location takes effect at the next link, so these three calls
    // must come before the callers' link().
    program->bindAttribLocation(engine::kAttributeNamePosition, 0);
    program->bindAttribLocation(engine::kAttributeNameColor, 1);
    program->bindAttribLocation(engine::kAttributeNameTexCoord, 2);
    return program;
}

}  // namespace

std::string CheckObjectType(engine::Ref* object) {
    // The first cast that succeeds names the object, so a label class that derives from Sprite has
    // to be tested before Sprite.
    if (dynamic_cast<engine::LabelBMFont*>(object)) return "LabelBMFont";
    if (dynamic_cast<engine::LabelTTF*>(object)) return "LabelTTF";
    if (dynamic_cast<Sprite*>(object)) return "Sprite";
    return "TypeError";
}

std::string GetClassType(engine::Ref* object) {
    if (dynamic_cast<engine::LabelBMFont*>(object)) return "LabelBMFont";
    if (dynamic_cast<engine::LabelTTF*>(object)) return "LabelTTF";
    if (dynamic_cast<Sprite*>(object)) return "Sprite";
    if (dynamic_cast<engine::ControlButton*>(object)) return "ControlButton";
    // Spelled with a final s, unlike the result of CheckObjectType; code comparing the text must
    // match the function it called.
    return "TypeErrors";
}

void SetShaderProgramByVertFragFile(Node* node, const std::string& vertexFile, const std::string& fragmentFile) {
    if (!node) return;
    engine::RefPtr<engine::GLProgram> program(makeProgram(vertexFile, fragmentFile));
    if (!program) return;
    if (auto* sprite = dynamic_cast<Sprite*>(node)) {
        sprite->setShaderProgram(program.get());
    } else if (auto* batch = dynamic_cast<engine::SpriteBatchNode*>(node)) {
        batch->setShaderProgram(program.get());
    } else {
        // Any other kind of node leaves here, before the program is linked.
        return;
    }
    program->link();
    program->updateUniforms();
}

void SetShaderToSpriteArray(engine::Array* sprites, const std::string& vertexFile, const std::string& fragmentFile) {
    if (!sprites) return;
    engine::RefPtr<engine::GLProgram> program(makeProgram(vertexFile, fragmentFile));
    if (!program) return;
    for (engine::Ref* object : sprites->objects()) {
        auto* sprite = dynamic_cast<Sprite*>(object);
        // Array entries that are not sprites are passed over and the rest still get the program.
        if (!sprite) continue;
        sprite->setShaderProgram(program.get());
        program->link();
        program->updateUniforms();
    }
}

void SetNodeOpacity(Node* node, int opacity) {
    // Keeps the low eight bits: 256 becomes 0, 300 becomes 44 and -1 becomes 255.
    const uint8_t value = static_cast<uint8_t>(opacity & 0xFF);
    forEachSpriteBelow(node, [value](Sprite* s) {
        if (s->getOpacity() != value) s->setOpacity(value);
    });
}

void AllSpriteChildrenRunAction(engine::Array* copies, Node* node, engine::Action* action) {
    if (!node || !action) return;
    forEachSpriteBelow(node, [copies, action](Sprite* s) {
        // The action passed in is only a template and is not run itself. The clone added to the
        // array is the very one the sprite runs, so the caller can reach it later.
        engine::Action* copy = action->clone();
        s->runAction(copy);
        if (copies) copies->addObject(copy);
    });
}

void AllSpriteChildrenStopAction(Node* node) {
    forEachSpriteBelow(node, [](Sprite* s) { s->stopAllActions(); });
}

void AllSpritesSetColor(Node* node, const engine::Color3B& color) {
    if (!node) return;
    if (auto* self = dynamic_cast<Sprite*>(node)) self->setColor(color);
    forEachSpriteBelow(node, [&color](Sprite* s) { s->setColor(color); });
}

void SetNodeColor(Node* node, const engine::Color4B& multiplier, const engine::Color4F& offsets) {
    const engine::Color3B rgb(multiplier.r, multiplier.g, multiplier.b);
    forEachSpriteBelow(node, [&](Sprite* s) {
        s->setColor(rgb);
        // Set even when the value is unchanged, unlike in SetNodeOpacity.
        s->setOpacity(multiplier.a);
        s->setAdditiveColor(offsets);
    });
}

}  // namespace varn
