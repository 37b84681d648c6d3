/*
 * Exposes the TrueType label to scripts, on top of what the LabelBase binding offers. Plain
 * properties bind the members directly, while lambdas adapt the calls whose script form differs:
 * optional arguments, alignment numbers and the extra trailing flag.
 */
#include "engine/label/LabelTTF.h"
#include "engine/label/lua_TextAlignment.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// LabelTTF: a label drawn from a TrueType font.
///   create: (text, font, size [, dimensions, horizontal alignment [, vertical alignment]]).
///   enableShadow, enableStroke, setFontFillColor: a trailing "update now" flag is accepted and ignored.
void bindLabelTTF(lua_State* L) {
    // The unnamed optional<bool> parameters take up the trailing flag, which the C++ methods do
    // not have. An omitted blur becomes 0, a sharp shadow.
    Module(L).klass<LabelTTF>("LabelTTF").base<LabelBase>()
        .fn("create", [](const std::string& text, const std::string& font, float size) {
            return LabelTTF::create(text, font, size);
        })
        .fn("create", [](const std::string& text, const std::string& font, float size, const Size& dimensions,
                         int hAlign, std::optional<int> vAlign) {
            // An omitted vertical alignment becomes 0, which is Top, the same default as in the
            // C++ create; the horizontal one is required in this form.
            return LabelTTF::create(text, font, size, dimensions, hAlignment(hAlign), vAlignment(vAlign.value_or(0)));
        })
        .fn("setFontName", &LabelTTF::setFontName)
        .fn("getFontName", &LabelTTF::getFontName)
        .fn("setFontSize", &LabelTTF::setFontSize)
        .fn("getFontSize", &LabelTTF::getFontSize)
        .method("enableShadow", [](LabelTTF* self, const Size& offset, float opacity, std::optional<float> blur,
                                   std::optional<bool>) { self->enableShadow(offset, opacity, blur.value_or(0)); })
        .method("disableShadow", [](LabelTTF* self, std::optional<bool>) { self->disableShadow(); })
        .method("enableStroke", [](LabelTTF* self, const Color3B& color, float size, std::optional<bool>) {
            self->enableStroke(color, size);
        })
        .method("disableStroke", [](LabelTTF* self, std::optional<bool>) { self->disableStroke(); })
        .method("setFontFillColor", [](LabelTTF* self, const Color3B& color, std::optional<bool>) {
            self->setFontFillColor(color);
        })
        .fn("getFontFillColor", &LabelTTF::getFontFillColor);
}

}  // namespace engine::script
