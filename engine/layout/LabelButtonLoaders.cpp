/*
 * Applies typed layout properties to labels and push buttons. Each handler casts the node, matches
 * the property name and either calls a setter and answers true, or passes the untouched arguments
 * to its base loader. The loaders hold no state between properties: where one setter takes several
 * values, as for the stroke and the shadow, the handler reads the others back from the label.
 * Problems go through report, which takes the line from the reader at that moment, so it must be
 * called while the property is being handled.
 */
#include "engine/layout/LabelButtonLoaders.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/label/FontAtlas.h"
#include "engine/label/LabelBMFont.h"
#include "engine/label/LabelTTF.h"
#include "engine/layout/LayoutReader.h"
#include "engine/ui/ControlButton.h"
#include "engine/ui/Scale9Sprite.h"

namespace engine {
namespace {

// The loaders' constructors are protected, so each create() does the new itself and passes the
// pointer here for autorelease. A caller that wants to keep the loader must hold a reference of
// its own.
template <class T>
T* made(T* loader) {
    loader->autorelease();
    return loader;
}

// Puts the property name in front of the reason, so callers pass only what is wrong with the
// value.
void report(LayoutReader* reader, const std::string& name, const std::string& reason) {
    reader->reportError(reader->currentLine(), "property '" + name + "': " + reason);
}

// %g drops trailing zeros, so 12.5 reads "12.5" in a message where std::to_string would give
// "12.500000". snprintf keeps the text within the buffer.
std::string number(float value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

// Reports a TrueType font the label could not read (it falls back to the
// default font, or keeps the one it had).
void checkFont(LabelTTF* label, const std::string& name, const std::string& requested, LayoutReader* reader) {
    // An empty name asks for no particular font, so there is nothing to compare.
    if (requested.empty()) return;
    const FontAtlas* atlas = label->getFontAtlas();
    // Setting a font name gives no result to test here, so failure is read from the label
    // afterwards: it kept another name, has no atlas, or its atlas is the fallback. The check
    // therefore has to come after the name is set.
    if (label->getFontName() != requested || !atlas || atlas->isFallback()) {
        report(reader, name, "cannot read the font '" + requested + "' (the default font is used)");
    }
}

// Answers whether the caller may apply the size. Written as value > 0, the test also refuses NaN,
// which compares false with everything.
bool positiveSize(const std::string& name, float value, LayoutReader* reader) {
    if (value > 0) return true;
    report(reader, name, "the font size must be positive, not " + number(value));
    return false;
}

}  // namespace

// --- what both label kinds have ---------------------------------------------------------------

bool LabelLoader::onHandlePropTypeString(Node* node, Node* parent, const std::string& name, const std::string& value,
                                         LayoutReader* reader) {
    // The cast to the common base serves both label kinds. It gives null for a null node or one of
    // another type, and such a node goes on to NodeLoader rather than being changed here.
    auto* label = dynamic_cast<LabelBase*>(node);
    if (!label || name != "string") return NodeLoader::onHandlePropTypeString(node, parent, name, value, reader);
    label->setString(value);
    return true;
}

bool LabelLoader::onHandlePropTypeSize(Node* node, Node* parent, const std::string& name, Size value,
                                       LayoutReader* reader) {
    auto* label = dynamic_cast<LabelBase*>(node);
    if (!label || name != "dimensions") return NodeLoader::onHandlePropTypeSize(node, parent, name, value, reader);
    label->setDimensions(value);
    return true;
}

bool LabelLoader::onHandlePropTypeIntegerLabeled(Node* node, Node* parent, const std::string& name, int value,
                                                 LayoutReader* reader) {
    auto* label = dynamic_cast<LabelBase*>(node);
    // Decides once which of the two alignments is meant; the range message and the choice of
    // setter below both depend on it.
    const bool horizontal = name == "horizontalAlignment";
    if (!label || (!horizontal && name != "verticalAlignment")) {
        return NodeLoader::onHandlePropTypeIntegerLabeled(node, parent, name, value, reader);
    }
    // Both alignment enums run from 0 to 2, so one test guards both casts. A value of 3 is
    // reported and the label keeps the alignment it had; the answer is still true, because the
    // property was recognised.
    if (value < 0 || value > 2) {
        report(reader, name, std::to_string(value) +
                                 (horizontal ? " is not 0 (left), 1 (center) or 2 (right)"
                                             : " is not 0 (top), 1 (center) or 2 (bottom)"));
    } else if (horizontal) {
        label->setHorizontalAlignment(static_cast<TextHAlignment>(value));
    } else {
        label->setVerticalAlignment(static_cast<TextVAlignment>(value));
    }
    return true;
}

// --- TrueType labels -------------------------------------------------------------------------

LabelTTFLoader* LabelTTFLoader::create() { return made(new LabelTTFLoader()); }

// Starts with no text and no font name at size 12. That size stays in force if the layout gives
// none or gives one that is refused.
Node* LabelTTFLoader::createNode(Node*, LayoutReader*) { return LabelTTF::create("", "", 12); }

bool LabelTTFLoader::onHandlePropTypeFont(Node* node, Node* parent, const std::string& name, const std::string& value,
                                          LayoutReader* reader) {
    auto* label = dynamic_cast<LabelTTF*>(node);
    if (!label || name != "fontName") return NodeLoader::onHandlePropTypeFont(node, parent, name, value, reader);
    // The name is set first because checkFont judges what the label ended up with, not the name
    // itself.
    label->setFontName(value);
    checkFont(label, name, value, reader);
    return true;
}

bool LabelTTFLoader::onHandlePropTypeFloatScale(Node* node, Node* parent, const std::string& name, float value,
                                                LayoutReader* reader) {
    auto* label = dynamic_cast<LabelTTF*>(node);
    if (label && name == "fontSize") {
        // A refused size has already been reported by positiveSize, so the label keeps its size
        // and the property still counts as handled.
        if (positiveSize(name, value, reader)) label->setFontSize(value);
        return true;
    }
    if (label && name == "strokeSize") {
        // enableStroke takes colour and size together, so the colour is read back from the label:
        // a strokeColor handled earlier survives the arrival of strokeSize. A size of 0 or less
        // turns the outline off.
        if (value > 0) label->enableStroke(label->getStrokeColor(), value);
        else label->disableStroke();
        return true;
    }
    return NodeLoader::onHandlePropTypeFloatScale(node, parent, name, value, reader);
}

bool LabelTTFLoader::onHandlePropTypeFloat(Node* node, Node* parent, const std::string& name, float value,
                                           LayoutReader* reader) {
    auto* label = dynamic_cast<LabelTTF*>(node);
    if (!label || (name != "shadowOpacity" && name != "shadowBlur")) {
        return NodeLoader::onHandlePropTypeFloat(node, parent, name, value, reader);
    }
    // enableShadow takes all three values at once, so the two not being set are read back, or take
    // their starting values while the shadow is off. For example, shadowBlur 3 gives offset 0 0,
    // opacity 1, blur 3; a following shadowOpacity 0.5 keeps the offset and the blur.
    const bool on = label->isShadowEnabled();
    const Size offset = on ? label->getShadowOffset() : Size();
    float opacity = on ? label->getShadowOpacity() : 1;
    float blur = on ? label->getShadowBlur() : 0;
    if (name == "shadowOpacity") {
        // Returns before enableShadow, so a bad opacity neither turns the shadow on nor alters one
        // that is already there.
        if (value < 0 || value > 1) {
            report(reader, name, number(value) + " is outside 0 … 1");
            return true;
        }
        opacity = value;
    } else {
        blur = value;
    }
    label->enableShadow(offset, opacity, blur);
    return true;
}

bool LabelTTFLoader::onHandlePropTypeColor3(Node* node, Node* parent, const std::string& name, Color3B value,
                                            LayoutReader* reader) {
    auto* label = dynamic_cast<LabelTTF*>(node);
    // Unlike the stroke colour, the fill colour has a setter of its own, so nothing needs to be
    // read back.
    if (label && name == "fillColor") {
        label->setFontFillColor(value);
        return true;
    }
    if (label && name == "strokeColor") {
        // Kept while the size is 0, so the two may come in either order.
        label->enableStroke(value, label->getStrokeSize());
        return true;
    }
    return NodeLoader::onHandlePropTypeColor3(node, parent, name, value, reader);
}

bool LabelTTFLoader::onHandlePropTypePoint(Node* node, Node* parent, const std::string& name, Vec2 value,
                                           LayoutReader* reader) {
    auto* label = dynamic_cast<LabelTTF*>(node);
    if (!label || name != "shadowOffset") return NodeLoader::onHandlePropTypePoint(node, parent, name, value, reader);
    const bool on = label->isShadowEnabled();
    // The point's x and y become the width and height of the shadow offset. Opacity and blur are
    // kept as in onHandlePropTypeFloat, so the three shadow properties may come in any order.
    label->enableShadow(Size(value.x, value.y), on ? label->getShadowOpacity() : 1, on ? label->getShadowBlur() : 0);
    return true;
}

// --- bitmap-font labels ----------------------------------------------------------------------

LabelBMFontLoader* LabelBMFontLoader::create() { return made(new LabelBMFontLoader()); }

// The label is created without a font file; the "fntFile" property supplies it.
Node* LabelBMFontLoader::createNode(Node*, LayoutReader*) { return LabelBMFont::create(); }

bool LabelBMFontLoader::onHandlePropTypeFont(Node* node, Node* parent, const std::string& name,
                                             const std::string& value, LayoutReader* reader) {
    auto* label = dynamic_cast<LabelBMFont*>(node);
    if (!label || name != "fntFile") return NodeLoader::onHandlePropTypeFont(node, parent, name, value, reader);
    // setFntFile tells whether it succeeded, so this needs no look at the label afterwards as the
    // TrueType font does.
    if (!label->setFntFile(value)) report(reader, name, "cannot read the bitmap font '" + value + "'");
    return true;
}

bool LabelBMFontLoader::onHandlePropTypeFloatScale(Node* node, Node* parent, const std::string& name, float value,
                                                   LayoutReader* reader) {
    auto* label = dynamic_cast<LabelBMFont*>(node);
    if (!label || name != "width") return NodeLoader::onHandlePropTypeFloatScale(node, parent, name, value, reader);
    label->setWidth(value);
    return true;
}

// --- push buttons ----------------------------------------------------------------------------

namespace {

// A property name made of `prefix` and a state's name ("titleHighlighted").
bool stateProperty(const std::string& name, const char* prefix, ControlState* state) {
    // These spellings are the second half of the property names and are matched with case, so
    // "titlenormal" is not a title property.
    static const struct { const char* name; ControlState state; } kStates[] = {
        {"Normal", kControlStateNormal},
        {"Highlighted", kControlStateHighlighted},
        {"Disabled", kControlStateDisabled},
        {"Selected", kControlStateSelected},
    };
    const size_t n = std::strlen(prefix);
    // compare limits itself to the characters the name has, so a name shorter than the prefix
    // simply differs. Once this test is passed, n is within the name and the compare in the loop
    // can't throw.
    if (name.compare(0, n, prefix) != 0) return false;
    for (const auto& s : kStates) {
        // The whole remainder must match. "titleColorNormal" tried with the prefix "title" leaves
        // "ColorNormal", which is no state, so the shorter prefix doesn't take the colour
        // properties.
        if (name.compare(n, std::string::npos, s.name) == 0) {
            *state = s.state;
            return true;
        }
    }
    return false;
}

// Writes the event only when the name matches exactly; otherwise the caller's value stays
// untouched and the false answer sends the property to the base loader.
bool controlEvent(const std::string& name, ControlEvent* event) {
    static const struct { const char* name; ControlEvent event; } kEvents[] = {
        {"touchDown", kControlEventTouchDown},
        {"touchDragInside", kControlEventTouchDragInside},
        {"touchDragOutside", kControlEventTouchDragOutside},
        {"touchDragEnter", kControlEventTouchDragEnter},
        {"touchDragExit", kControlEventTouchDragExit},
        {"touchUpInside", kControlEventTouchUpInside},
        {"touchUpOutside", kControlEventTouchUpOutside},
        {"touchCancel", kControlEventTouchCancel},
        {"valueChanged", kControlEventValueChanged},
    };
    for (const auto& e : kEvents) {
        if (name == e.name) {
            *event = e.event;
            return true;
        }
    }
    return false;
}

}  // namespace

ControlButtonLoader* ControlButtonLoader::create() { return made(new ControlButtonLoader()); }

// The button starts without title or background; the per-state properties below fill them in.
Node* ControlButtonLoader::createNode(Node*, LayoutReader*) { return ControlButton::create(); }

bool ControlButtonLoader::onHandlePropTypeString(Node* node, Node* parent, const std::string& name,
                                                 const std::string& value, LayoutReader* reader) {
    auto* button = dynamic_cast<ControlButton*>(node);
    ControlState state = kControlStateNormal;
    // The node is tested first, so the name is parsed only for a real button. Whatever doesn't
    // parse goes to LayerLoader, not NodeLoader, because the button is loaded as a layer.
    if (!button || !stateProperty(name, "title", &state)) {
        return LayerLoader::onHandlePropTypeString(node, parent, name, value, reader);
    }
    button->setTitleForState(value, state);
    return true;
}

bool ControlButtonLoader::onHandlePropTypeColor3(Node* node, Node* parent, const std::string& name, Color3B value,
                                                 LayoutReader* reader) {
    auto* button = dynamic_cast<ControlButton*>(node);
    ControlState state = kControlStateNormal;
    // Uses the longer prefix, so only "titleColor" followed by a state name lands here.
    if (!button || !stateProperty(name, "titleColor", &state)) {
        return LayerLoader::onHandlePropTypeColor3(node, parent, name, value, reader);
    }
    button->setTitleColorForState(value, state);
    return true;
}

bool ControlButtonLoader::onHandlePropTypeSpriteFrame(Node* node, Node* parent, const std::string& name,
                                                      SpriteFrame* value, LayoutReader* reader) {
    auto* button = dynamic_cast<ControlButton*>(node);
    ControlState state = kControlStateNormal;
    if (!button || !stateProperty(name, "background", &state)) {
        return LayerLoader::onHandlePropTypeSpriteFrame(node, parent, name, value, reader);
    }
    // A new nine-slice sprite is built for each background property, so two states given the same
    // frame don't share a node. When none can be made, the setter is skipped and the state's
    // background is left as it was.
    if (Scale9Sprite* background = Scale9Sprite::createWithSpriteFrame(value)) {
        button->setBackgroundSpriteForState(background, state);
    } else {
        report(reader, name, "the sprite frame has no texture");
    }
    return true;
}

bool ControlButtonLoader::onHandlePropTypeFont(Node* node, Node* parent, const std::string& name,
                                               const std::string& value, LayoutReader* reader) {
    auto* button = dynamic_cast<ControlButton*>(node);
    if (!button || name != "titleFont") return LayerLoader::onHandlePropTypeFont(node, parent, name, value, reader);
    button->setTitleFontName(value);
    // The font is checked on the title label, which may be absent; then there is nothing to
    // inspect and no report is made.
    if (LabelTTF* title = button->getTitleLabel()) checkFont(title, name, value, reader);
    return true;
}

bool ControlButtonLoader::onHandlePropTypeFloatScale(Node* node, Node* parent, const std::string& name, float value,
                                                     LayoutReader* reader) {
    auto* button = dynamic_cast<ControlButton*>(node);
    if (!button || name != "titleFontSize") {
        return LayerLoader::onHandlePropTypeFloatScale(node, parent, name, value, reader);
    }
    // Same rule as for the label's font size: a value that isn't positive is reported and the
    // button keeps its size.
    if (positiveSize(name, value, reader)) button->setTitleFontSize(value);
    return true;
}

bool ControlButtonLoader::onHandlePropTypeSize(Node* node, Node* parent, const std::string& name, Size value,
                                               LayoutReader* reader) {
    auto* button = dynamic_cast<ControlButton*>(node);
    if (!button || name != "preferredSize") return LayerLoader::onHandlePropTypeSize(node, parent, name, value, reader);
    button->setPreferredSize(value);
    return true;
}

bool ControlButtonLoader::onHandlePropTypePoint(Node* node, Node* parent, const std::string& name, Vec2 value,
                                                LayoutReader* reader) {
    auto* button = dynamic_cast<ControlButton*>(node);
    if (!button || name != "margins") return LayerLoader::onHandlePropTypePoint(node, parent, name, value, reader);
    // The point is only a carrier for two numbers: x is the horizontal margin, y the vertical one.
    button->setMargins(value.x, value.y);
    return true;
}

bool ControlButtonLoader::onHandlePropTypeCheck(Node* node, Node* parent, const std::string& name, bool value,
                                                LayoutReader* reader) {
    // A button with some other check property drops out of this block and reaches LayerLoader
    // below, just like a node that is no button.
    if (auto* button = dynamic_cast<ControlButton*>(node)) {
        if (name == "enabled") { button->setEnabled(value); return true; }
        if (name == "selected") { button->setSelected(value); return true; }
        if (name == "zoomOnTouchDown") { button->setZoomOnTouchDown(value); return true; }
    }
    return LayerLoader::onHandlePropTypeCheck(node, parent, name, value, reader);
}

bool ControlButtonLoader::onHandlePropTypeCallback(Node* node, Node* parent, const std::string& name,
                                                   const LayoutCallback& value, LayoutReader* reader) {
    auto* button = dynamic_cast<ControlButton*>(node);
    ControlEvent event = kControlEventTouchUpInside;
    if (!button || !controlEvent(name, &event)) {
        return LayerLoader::onHandlePropTypeCallback(node, parent, name, value, reader);
    }
    // The lambda keeps its own copy of the callback, since value is only a reference to the
    // caller's object and the event comes later. The event argument is dropped; the callback
    // receives just the sender.
    button->addHandler(event, [value](Control* sender, ControlEvent) { value(sender); });
    return true;
}

// The names given here are those under which the library knows the loaders. Each loader arrives
// autoreleased, so the library has to hold a reference to keep it.
void registerLabelButtonLoaders(NodeLoaderLibrary* library) {
    library->registerNodeLoader("LabelTTF", LabelTTFLoader::create());
    library->registerNodeLoader("LabelBMFont", LabelBMFontLoader::create());
    library->registerNodeLoader("ControlButton", ControlButtonLoader::create());
}

}  // namespace engine
