#pragma once
// Loaders of the text labels and the push button. Each handles its own
// property names and passes every other one to its base loader (so the
// node's position, colour, opacity, … work as everywhere).
//
// Labels (LabelTTF and LabelBMFont):
//   "string" string, "dimensions" size, "horizontalAlignment" intlabel
//   (0 left, 1 center, 2 right), "verticalAlignment" intlabel (0 top,
//   1 center, 2 bottom).
// LabelTTF also: "fontName" font, "fontSize" floatscale, "fillColor" color,
//   "strokeColor" color and "strokeSize" floatscale (an outline; size 0:
//   none), "shadowOffset" point, "shadowOpacity" float (0 … 1) and
//   "shadowBlur" float (each turns the shadow on; it starts at offset 0 0,
//   opacity 1, blur 0).
// LabelBMFont also: "fntFile" font, "width" floatscale (wrapping width).
// ControlButton (a layer):
//   "title<State>" string, "titleColor<State>" color, "background<State>"
//   frame (a nine-slice background made from the frame), with <State> one
//   of Normal, Highlighted, Disabled, Selected; "titleFont" font,
//   "titleFontSize" floatscale, "preferredSize" size, "margins" point
//   (horizontal, vertical), "zoomOnTouchDown", "enabled", "selected" check;
//   callbacks by control event: "touchDown", "touchDragInside",
//   "touchDragOutside", "touchDragEnter", "touchDragExit", "touchUpInside",
//   "touchUpOutside", "touchCancel", "valueChanged" (the sender is the
//   button).
// A font that cannot be read, or a value outside its list, is reported with
// the property's line; the rest of the node is built.
#include "engine/layout/NodeLoader.h"

namespace engine {

// What both label kinds have: "string", "dimensions" and the alignments.
class LabelLoader : public NodeLoader {
public:
    bool onHandlePropTypeString(Node* node, Node* parent, const std::string& name, const std::string& value,
                                LayoutReader* reader) override;
    bool onHandlePropTypeSize(Node* node, Node* parent, const std::string& name, Size value, LayoutReader* reader) override;
    bool onHandlePropTypeIntegerLabeled(Node* node, Node* parent, const std::string& name, int value,
                                        LayoutReader* reader) override;

protected:
    LabelLoader() = default;
};

class LabelTTFLoader : public LabelLoader {
public:
    static LabelTTFLoader* create();
    Node* createNode(Node* parent, LayoutReader* reader) override;
    bool onHandlePropTypeFont(Node* node, Node* parent, const std::string& name, const std::string& value,
                              LayoutReader* reader) override;
    bool onHandlePropTypeFloatScale(Node* node, Node* parent, const std::string& name, float value,
                                    LayoutReader* reader) override;
    bool onHandlePropTypeFloat(Node* node, Node* parent, const std::string& name, float value, LayoutReader* reader) override;
    bool onHandlePropTypeColor3(Node* node, Node* parent, const std::string& name, Color3B value,
                                LayoutReader* reader) override;
    bool onHandlePropTypePoint(Node* node, Node* parent, const std::string& name, Vec2 value, LayoutReader* reader) override;

protected:
    LabelTTFLoader() = default;
};

class LabelBMFontLoader : public LabelLoader {
public:
    static LabelBMFontLoader* create();
    Node* createNode(Node* parent, LayoutReader* reader) override;
    bool onHandlePropTypeFont(Node* node, Node* parent, const std::string& name, const std::string& value,
                              LayoutReader* reader) override;
    bool onHandlePropTypeFloatScale(Node* node, Node* parent, const std::string& name, float value,
                                    LayoutReader* reader) override;

protected:
    LabelBMFontLoader() = default;
};

class ControlButtonLoader : public LayerLoader {
public:
    static ControlButtonLoader* create();
    Node* createNode(Node* parent, LayoutReader* reader) override;
    bool onHandlePropTypeString(Node* node, Node* parent, const std::string& name, const std::string& value,
                                LayoutReader* reader) override;
    bool onHandlePropTypeColor3(Node* node, Node* parent, const std::string& name, Color3B value,
                                LayoutReader* reader) override;
    bool onHandlePropTypeSpriteFrame(Node* node, Node* parent, const std::string& name, SpriteFrame* value,
                                     LayoutReader* reader) override;
    bool onHandlePropTypeFont(Node* node, Node* parent, const std::string& name, const std::string& value,
                              LayoutReader* reader) override;
    bool onHandlePropTypeFloatScale(Node* node, Node* parent, const std::string& name, float value,
                                    LayoutReader* reader) override;
    bool onHandlePropTypeSize(Node* node, Node* parent, const std::string& name, Size value, LayoutReader* reader) override;
    bool onHandlePropTypePoint(Node* node, Node* parent, const std::string& name, Vec2 value, LayoutReader* reader) override;
    bool onHandlePropTypeCheck(Node* node, Node* parent, const std::string& name, bool value, LayoutReader* reader) override;
    bool onHandlePropTypeCallback(Node* node, Node* parent, const std::string& name, const LayoutCallback& value,
                                  LayoutReader* reader) override;

protected:
    ControlButtonLoader() = default;
};

// Registers the three under "LabelTTF", "LabelBMFont" and "ControlButton".
void registerLabelButtonLoaders(NodeLoaderLibrary* library);

}  // namespace engine
