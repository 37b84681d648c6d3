// Script surface of the text labels (TrueType and bitmap font).
#include "engine/label/LabelBMFont.h"
#include "engine/label/LabelTTF.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

namespace {

TextHAlignment hAlignment(int value) { return TextHAlignment(std::clamp(value, 0, 2)); }
TextVAlignment vAlignment(int value) { return TextVAlignment(std::clamp(value, 0, 2)); }

}  // namespace

void bindLabels(lua_State* L) {
    Module m(L);
    m.constant("kCCTextAlignmentLeft", 0.0).constant("kCCTextAlignmentCenter", 1).constant("kCCTextAlignmentRight", 2);
    m.constant("kCCVerticalTextAlignmentTop", 0.0)
        .constant("kCCVerticalTextAlignmentCenter", 1)
        .constant("kCCVerticalTextAlignmentBottom", 2);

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

    m.klass<LabelTTF>("LabelTTF").base<LabelBase>()
        .fn("create", [](const std::string& text, const std::string& font, float size) {
            return LabelTTF::create(text, font, size);
        })
        .fn("create", [](const std::string& text, const std::string& font, float size, const Size& dimensions,
                         int hAlign, std::optional<int> vAlign) {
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

    m.klass<LabelBMFont>("LabelBMFont").base<LabelBase>()
        .fn("create", [](const std::string& text, const std::string& fnt) { return LabelBMFont::create(text, fnt); })
        .fn("create", [](const std::string& text, const std::string& fnt, float width, std::optional<int> align) {
            return LabelBMFont::create(text, fnt, width, hAlignment(align.value_or(0)));
        })
        .fn("setFntFile", &LabelBMFont::setFntFile)
        .fn("getFntFile", &LabelBMFont::getFntFile)
        .fn("setWidth", &LabelBMFont::setWidth)
        .method("setAlignment", [](LabelBMFont* self, int a) { self->setAlignment(hAlignment(a)); });
}

}  // namespace engine::script
