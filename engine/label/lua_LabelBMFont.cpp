/*
 * Exposes the bitmap font label to scripts, on top of what the LabelBase binding offers. Most
 * entries bind a member directly; lambdas stand in where an alignment number must first become an
 * enum value.
 */
#include "engine/label/LabelBMFont.h"
#include "engine/label/lua_TextAlignment.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// LabelBMFont: a label drawn from a bitmap font (.fnt).
///   create: (text, fnt file [, width [, alignment]]).
void bindLabelBMFont(lua_State* L) {
    Module(L).klass<LabelBMFont>("LabelBMFont").base<LabelBase>()
        .fn("create", [](const std::string& text, const std::string& fnt) { return LabelBMFont::create(text, fnt); })
        .fn("create", [](const std::string& text, const std::string& fnt, float width, std::optional<int> align) {
            // An omitted alignment counts as 0, Left; a 7 would be clamped to 2, Right.
            return LabelBMFont::create(text, fnt, width, hAlignment(align.value_or(0)));
        })
        .fn("setFntFile", &LabelBMFont::setFntFile)
        .fn("getFntFile", &LabelBMFont::getFntFile)
        .fn("setWidth", &LabelBMFont::setWidth)
        .method("setAlignment", [](LabelBMFont* self, int a) { self->setAlignment(hAlignment(a)); });
}

}  // namespace engine::script
