#pragma once
// The layout-file format: a readable, line-based text that describes a node
// tree and its timelines. The reader (LayoutReader) builds nodes from it;
// the checker tool prints it. Format version 1:
//
//   layout 1                                  first line that is not blank or a comment
//   # comment (also after a value, outside quotes)
//   node CLASS [as ID]                        a node; ID names it for timelines
//     prop NAME KIND VALUE...                 a typed property (kinds below)
//     custom NAME int|float|check|string V    a custom value kept for scripts
//     assign owner|root NAME                  member-variable assignment
//     node ...                                children, in order
//   end
//   sequence NAME length SECONDS [autoplay] [next NAME]
//     track ID PROPERTY                       PROPERTY: position scale rotation opacity color visible frame
//       key TIME VALUE... [EASING [RATE]]     EASING: linear (default) instant in out inout
//     end
//     callbacks
//       key TIME owner|root NAME
//     end
//     sounds
//       key TIME "FILE" [PITCH PAN GAIN]
//     end
//   end
//
// Property kinds and their values (strings in double quotes, with \" \\ \n):
//   int N | intlabel N | float F | floatscale F [abs|scaled] | check true|false
//   point X Y | position X Y [abs|percent] | size W H [abs|percent]
//   scale X Y [abs|scaled] | degrees F | color R G B | opacity N | blend SRC DST
//   frame "SHEET" "NAME" | texture "FILE" | string "TEXT" | font "NAME"
//   layout "FILE" | callback owner|root NAME
// Timeline values: position X Y, scale X Y, rotation DEG, opacity N,
// color R G B, visible true|false, frame "SHEET" "NAME".
//
// Parsing never stops at a bad line: the line is reported (file, line and
// reason) and skipped; what is structurally sound is kept.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine::layout {

constexpr int kFormatVersion = 1;
// Bounds a file cannot exceed (deeper or larger input is reported and cut).
constexpr int kMaxNodeDepth = 64;
constexpr size_t kMaxNodes = 100000;
constexpr size_t kMaxFileBytes = 16u << 20;

enum class PropKind {
    Integer, IntegerLabeled, Float, FloatScale, Check, Point, Position, Size, Scale, Degrees,
    Color, Opacity, Blend, SpriteFrame, Texture, String, Font, LayoutFile, Callback,
};
const char* kindName(PropKind kind);

// How a position, size, float or scale is measured.
enum class Unit { Absolute, Percent, Scaled };

enum class CallbackTarget { Owner, Root };

struct PropValue {
    PropKind kind = PropKind::Integer;
    float numbers[3] = {0, 0, 0};
    std::string text[2];  // frame sheet and name; strings, files, callback names
    bool check = false;
    Unit unit = Unit::Absolute;
    CallbackTarget target = CallbackTarget::Owner;
};

struct PropDecl {
    std::string name;
    PropValue value;
    int line = 0;
};

struct CustomDecl {
    std::string name;
    PropValue value;  // kind Integer, Float, Check or String
    int line = 0;
};

struct AssignDecl {
    CallbackTarget target = CallbackTarget::Owner;
    std::string name;
    int line = 0;
};

struct NodeDecl {
    std::string className;
    std::string id;
    int line = 0;
    std::vector<PropDecl> props;
    std::vector<CustomDecl> customs;
    std::vector<AssignDecl> assigns;
    std::vector<std::unique_ptr<NodeDecl>> children;
};

enum class TrackProperty { Position, Scale, Rotation, Opacity, Color, Visible, Frame };
const char* trackPropertyName(TrackProperty property);

enum class Easing { Linear, Instant, In, Out, InOut };

struct Keyframe {
    float time = 0;
    float values[3] = {0, 0, 0};
    bool check = false;
    std::string sheet, frame;
    Easing easing = Easing::Linear;
    float rate = 2;
    int line = 0;
};

struct TrackDecl {
    std::string nodeId;
    TrackProperty property = TrackProperty::Position;
    std::vector<Keyframe> keys;  // in time order
    int line = 0;
};

struct CallbackKey {
    float time = 0;
    CallbackTarget target = CallbackTarget::Owner;
    std::string name;
    int line = 0;
};

struct SoundKey {
    float time = 0;
    std::string file;
    float pitch = 1, pan = 0, gain = 1;
    int line = 0;
};

struct SequenceDecl {
    std::string name;
    float duration = 0;
    bool autoplay = false;
    std::string next;  // chained sequence, empty for none
    std::vector<TrackDecl> tracks;
    std::vector<CallbackKey> callbacks;  // in time order
    std::vector<SoundKey> sounds;        // in time order
    int line = 0;
};

struct Document {
    int version = 0;
    std::unique_ptr<NodeDecl> root;  // null when the file has no sound root node
    std::vector<SequenceDecl> sequences;
    size_t nodeCount = 0;
};

struct Diagnostic {
    int line = 0;  // 0: the file as a whole
    std::string message;
};

// Parses `text`; problems go to `diagnostics` (in line order).
Document parseDocument(const std::string& text, std::vector<Diagnostic>* diagnostics);

// Easing of a key frame's segment: progress 0 … 1 → eased progress.
float applyEasing(Easing easing, float rate, float t);

// Splits a line into tokens (quoted strings unquoted); false with a reason
// for an unterminated string. Comments (#) end the line outside quotes.
bool tokenizeLine(const std::string& line, std::vector<std::string>* tokens, std::string* error);

}  // namespace engine::layout
