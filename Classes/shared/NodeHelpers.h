#pragma once
// Free functions that apply one change to a whole node tree (colour,
// opacity, shader, actions) or name the kind of display object a script
// holds.
//
// "Below a node" means every descendant, not the node itself, visited depth
// first in child order: for each child its own descendants first, then the
// child. Only sprites are changed. A null node does nothing.
#include <cstdint>
#include <string>

#include "engine/scene/Node.h"
#include "engine/sprites/Sprite.h"

#include "engine/base/Geometry.h"

namespace engine {
class Action;
class Array;
class Node;
class Ref;
}  // namespace engine

namespace varn {

// Calls `f` on every sprite below `node`, children's subtrees first.
template <class F>
void ForEachSpriteBelow(engine::Node* node, const F& f) {
    if (!node) return;
    for (engine::Node* child : node->getChildren()) {
        ForEachSpriteBelow(child, f);
        if (auto* sprite = dynamic_cast<engine::Sprite*>(child)) f(sprite);
    }
}

// The engine's class name of the first kind the object is, tested in the
// order bitmap-font label ("LabelBMFont"), TrueType label ("LabelTTF"),
// sprite ("Sprite"); "TypeError" for anything else and for null.
std::string CheckObjectType(engine::Ref* object);
// The same test over bitmap-font label, TrueType label, sprite and control
// button ("ControlButton"), with "TypeErrors" for anything else (null too).
std::string GetClassType(engine::Ref* object);

// Reads both shader files, builds a program from them and makes it the
// program of the node (a sprite or a sprite batch); nothing when either
// file is missing or the program does not build.
void SetShaderProgramByVertFragFile(engine::Node* node, const std::string& vertexFile,
                                    const std::string& fragmentFile);
// One program from the two files, given to every sprite of the array (each
// sprite links it and updates its uniforms).
void SetShaderToSpriteArray(engine::Array* sprites, const std::string& vertexFile, const std::string& fragmentFile);

// Every sprite below the node whose opacity differs gets opacity & 0xFF.
void SetNodeOpacity(engine::Node* node, int opacity);
// Every sprite below the node runs its own copy of the action; each copy is
// also appended to `copies` when it is given.
void AllSpriteChildrenRunAction(engine::Array* copies, engine::Node* node, engine::Action* action);
void AllSpriteChildrenStopAction(engine::Node* node);
// The node itself when it is a sprite, and every sprite below it.
void AllSpritesSetColor(engine::Node* node, const engine::Color3B& color);
// Every sprite below the node takes colour (r, g, b), opacity a and the
// additive colour offsets.
void SetNodeColor(engine::Node* node, const engine::Color4B& multiplier, const engine::Color4F& offsets);

}  // namespace varn
