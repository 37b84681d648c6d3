/*
 * Registers the alignment constants and the methods shared by the label classes, whose own
 * bindings name LabelBase as their base. Alignments cross to scripts as plain numbers: setters
 * clamp them into the enums, getters cast them back.
 */
#include "engine/label/lua_TextAlignment.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// LabelBase: a node that shows a text; the alignments are globals
/// (kCCTextAlignment*, kCCVerticalTextAlignment*), a value outside 0..2 is clamped.
///   getStringLength: the number of glyphs (UTF-8 characters).
void bindLabelBase(lua_State* L) {
    Module m(L);
    // A literal 0 also converts to a pointer and 0.0 does not, so 0.0 cannot select an overload
    // that takes one.
    m.constant("kCCTextAlignmentLeft", 0.0).constant("kCCTextAlignmentCenter", 1).constant("kCCTextAlignmentRight", 2);
    m.constant("kCCVerticalTextAlignmentTop", 0.0)
        .constant("kCCVerticalTextAlignmentCenter", 1)
        .constant("kCCVerticalTextAlignmentBottom", 2);
    // The getters return the raw enum values, so these must stay equal to the constants above for
    // scripts to compare them.
    m.klass<LabelBase>("LabelBase").base<Node>()
        .fn("setString", &LabelBase::setString)
        .fn("getString", &LabelBase::getString)
        .fn("setDimensions", &LabelBase::setDimensions)
        .fn("getDimensions", &LabelBase::getDimensions)
        .method("setHorizontalAlignment", [](LabelBase* self, int a) { self->setHorizontalAlignment(hAlignment(a)); })
        .method("getHorizontalAlignment", [](LabelBase* self) { return int(self->getHorizontalAlignment()); })
        .method("setVerticalAlignment", [](LabelBase* self, int a) { self->setVerticalAlignment(vAlignment(a)); })
        .method("getVerticalAlignment", [](LabelBase* self) { return int(self->getVerticalAlignment()); })
        .method("getStringLength", [](LabelBase* self) { return double(self->glyphCount()); })
        .method("getLineCount", [](LabelBase* self) { return double(self->lineCount()); });
}

}  // namespace engine::script
