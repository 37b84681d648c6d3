/*
 * Streams an animation through rapidjson's pretty writer, in one pass and without building a
 * document first. WriteJson lays out the outer objects, and JsonEncoder writes the nodes, actions
 * and key frames inside them. An unwritable float does not stop the pass: the encoder remembers
 * the first one and carries on, and WriteJson asks for it at the end. The order of keys inside a
 * frame is part of the result, since some keys change what an absent one means.
 */
#include "content/ani/AniWriterJson.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <set>

#include "ani/AniJsonValues.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

namespace an {

namespace {

using Writer = rapidjson::PrettyWriter<rapidjson::StringBuffer>;

const char* text(const char* s) { return s ? s : ""; }

class JsonEncoder {
public:
    explicit JsonEncoder(Writer& w) : w_(w) {}

    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }

    void Key(const char* key) { w_.Key(key); }
    void Int(const char* key, int32_t value) {
        w_.Key(key);
        w_.Int(value);
    }
    void String(const char* key, const char* value) {
        w_.Key(key);
        w_.String(text(value));
    }
    // The shortest text that reads back as the same float.
    void Float(const char* key, float value) {
        w_.Key(key);
        // Writes 0 in place of the number so that the key still has a value and the writer's
        // nesting stays valid; WriteJson later drops the whole text. The first error is kept, with
        // the place last given to Where.
        if (!std::isfinite(value)) {
            if (error_.empty()) error_ = std::string("value of \"") + key + "\" in " + where_ + " is not a finite number";
            w_.Int(0);
            return;
        }
        if (value == 0 && std::signbit(value)) {
            w_.RawValue("-0.0", 4, rapidjson::kNumberType);  // "-0" would read back as the integer 0
            return;
        }
        char buf[40];
        // Three bytes are held back for the ".0" that may be added below and for the closing zero
        // that strtod needs.
        auto result = std::to_chars(buf, buf + sizeof buf - 3, value);
        // A whole number beyond 32 bits written without a point or an
        // exponent is an integer to a reader, and readers give such
        // integers their default: keep it a decimal number.
        if (std::fabs(value) >= 2147483648.0f &&
            std::find_if(buf, result.ptr, [](char c) { return c == '.' || c == 'e' || c == 'E'; }) == result.ptr) {
            *result.ptr++ = '.';
            *result.ptr++ = '0';
        }
        *result.ptr = 0;
        // Read back the way the reader does, to be sure the short text is exact.
        if (JsonToFloat(rapidjson::Value(std::strtod(buf, nullptr)), 0.0f) == value) {
            w_.RawValue(buf, static_cast<size_t>(result.ptr - buf), rapidjson::kNumberType);
        } else {
            // The float widened to a double is exact, so its longer text is the fallback when the
            // short one does not survive the reader's conversion.
            w_.Double(value);
        }
    }
    void Where(std::string where) { where_ = std::move(where); }

    // Writes the node's own floats before it recurses, because each child replaces the place text
    // used in error messages. A null img writes no key, while an empty one writes "".
    void Node(const AniNodeData& node) {
        Where(std::string("node \"") + text(node.name) + "\"");
        w_.StartObject();
        String("name", node.name);
        if (node.img) String("img", node.img);
        Int("v", node.visible ? 1 : 0);
        Int("type", node.type);
        Float("x", node.x);
        // A y of +0 is written as "-0.0", which the reader's own negation turns back into +0.
        Float("y", -node.y);
        Int("z", node.zOrder);
        Float("r", node.rotation);
        Float("pX", node.anchorX);
        Float("pY", node.anchorY);
        Float("pX2", node.effectAnchorX);
        Float("pY2", node.effectAnchorY);
        Float("cX", node.scaleX);
        Float("cY", node.scaleY);
        Float("kX", node.rotationX);
        Float("kY", node.rotationY);
        Float("tX", node.effectX);
        // Subtracting from 0 instead of negating gives +0 for a zero of either sign, so a zero
        // here is written without a minus.
        Float("tY", 0 - node.effectY);
        Float("w", node.effectWidth);
        Float("h", node.effectHeight);
        if (!node.children.empty()) {
            Key("chilren");
            w_.StartArray();
            for (const AniNodeData& child : node.children) Node(child);
            w_.EndArray();
        }
        w_.EndObject();
    }

    // Keys are written only where the reader would otherwise end up with a
    // different value; the order matters ("cm" resets the colour keys).
    void Frame(const AniFrameData& f) {
        w_.StartObject();
        Int("fi", f.frameIndex);
        if (f.visible) Int("v", 1);
        // The first key of a group follows its flag and is written even when the value is 0. The
        // second one (y, cY, kY) follows its value instead.
        if (f.flags & FLAG_POSITION) Float("x", f.x);
        if (f.flags & FLAG_SCALE) Float("cX", f.scaleX);
        if (f.flags & FLAG_ROTATION) Float("r", f.rotation);
        if (f.flags & FLAG_SKEW) Float("kX", f.rotationX);
        // What the reader takes for an absent red, green or blue percentage: 100 after a "cm" of
        // 0, otherwise 0. So with colour mode 0 a redPercent of 100 is left out and 0 is written;
        // with another mode, or without the colour flag, it is the other way round. Alpha is
        // compared with 0 in both cases.
        int32_t percentDefault = 0;
        if (f.flags & FLAG_COLOR) {
            Int("cm", f.colorMode);
            if (f.colorMode == 0) percentDefault = 100;
        }
        if (f.y != 0 || std::signbit(f.y)) Float("y", -f.y);  // absent reads as +0
        if (f.scaleY != 0) Float("cY", f.scaleY);
        if (f.rotationY != 0) Float("kY", f.rotationY);
        if (f.alphaPercent != 0) Int("a", f.alphaPercent);
        if (f.redPercent != percentDefault) Int("rd", f.redPercent);
        if (f.greenPercent != percentDefault) Int("g", f.greenPercent);
        if (f.bluePercent != percentDefault) Int("b", f.bluePercent);
        if (f.redOffset != 0) Int("ra", f.redOffset);
        if (f.greenOffset != 0) Int("ga", f.greenOffset);
        if (f.blueOffset != 0) Int("ba", f.blueOffset);
        if (f.alphaOffset != 0) Int("aa", f.alphaOffset);
        if (f.flags & FLAG_SUB) String("sub", f.subName);
        // Comes from the flag alone; frame.tween is not consulted.
        if (f.flags & FLAG_NO_TWEEN) Int("tt", 1);
        if (f.flags & FLAG_SUB_PARAMS) Int("ff", f.subFirstFrame);
        if (f.subFrameCount != 0) Int("fn", f.subFrameCount);
        if (f.subPlayMode != 0) Int("lp", f.subPlayMode);
        w_.EndObject();
    }

    void Actions(const std::vector<AniActionInfo>& actions) {
        w_.StartObject();
        std::set<std::string> keys;
        for (size_t i = 0; i < actions.size(); ++i) {
            const AniActionInfo& action = actions[i];
            // Member names are not read back; keep them unique all the same.
            std::string key = text(action.name);
            // A second "idle" at index 3 gets the key "idle#3"; its real name still goes into the
            // "name" member below.
            if (!keys.insert(key).second) key += "#" + std::to_string(i);
            keys.insert(key);
            w_.Key(key.c_str(), static_cast<rapidjson::SizeType>(key.size()));
            w_.StartObject();
            String("name", action.name);
            Int("fr", action.length);
            Key("data");
            w_.StartObject();
            for (const AniActionNode& track : action.tracks) {
                Where(std::string("action \"") + text(action.name) + "\" track \"" + text(track.name) + "\"");
                // The track's name is written nowhere but in this key.
                Key(text(track.name));
                w_.StartArray();
                for (const AniFrameData& frame : track.frames) Frame(frame);
                w_.EndArray();
            }
            w_.EndObject();
            w_.EndObject();
        }
        w_.EndObject();
    }

private:
    Writer& w_;
    std::string where_;
    std::string error_;
};

}  // namespace

// `out` is filled at the very end, so it is empty after any failure.
bool WriteJson(const AniData& data, std::string& out, std::string& error) {
    out.clear();
    error.clear();
    if (data.GetActions().empty()) {
        error = "the JSON form needs at least one action (its reader refuses an animation without)";
        return false;
    }
    rapidjson::StringBuffer buffer;
    Writer w(buffer);
    w.SetIndent(' ', 1);
    JsonEncoder enc(w);
    w.StartObject();
    enc.String("ver", data.Version());
    enc.Int("fps", data.FPS());
    enc.String("type", data.Type());
    enc.Key("arm");
    w.StartObject();
    enc.String("name", data.Name());
    enc.Key("nodes");
    w.StartArray();
    for (const AniNodeData& node : data.GetNodes()) enc.Node(node);
    w.EndArray();
    w.EndObject();
    enc.Key("ani");
    w.StartObject();
    enc.Key("actions");
    enc.Actions(data.GetActions());
    w.EndObject();
    enc.Key("ani_sub");
    // Sub-actions sit directly under "ani_sub", without the inner "actions" level that "ani" has.
    // With none, an empty object is written.
    enc.Actions(data.GetSubActions());
    w.EndObject();
    if (enc.failed()) {
        error = enc.error();
        return false;
    }
    out.assign(buffer.GetString(), buffer.GetSize());
    return true;
}

}  // namespace an
