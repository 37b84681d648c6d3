/*
 * Checks the JSON text of an animation and returns one message per problem, each with the byte
 * offset and key path of the value at fault. The text is parsed twice: OffsetRecorder notes where
 * values lie, then a DOM is built for Checker to walk. Both sides build the same separator-joined
 * path for a value, and that path is the only link between a DOM value and its offset. The walk
 * has a fixed order: nodes and sub-action names are collected first, because the key frames
 * checked afterwards refer to them by name.
 */
#include "AniCheck.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <unordered_map>

#include <rapidjson/document.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

namespace varn_xani {

namespace {

using rapidjson::Value;

// A control character instead of a dot, because keys may well contain dots and shown() has to
// split the path again.
constexpr char kSeparator = '\x1f';  // between the parts of a recorded path

// Where every value of the text starts: its path (keys and indices joined
// by kSeparator) to a byte offset, found by a SAX pass over the same text.
class OffsetRecorder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, OffsetRecorder> {
public:
    // Must be the very stream the reader consumes, as its position supplies the offsets; only a
    // reference is kept, so the stream has to outlive the recorder.
    explicit OffsetRecorder(rapidjson::MemoryStream& stream) : stream_(stream) {}
    std::unordered_map<std::string, size_t> offsets;

    bool Default() {
        enter(stream_.Tell());
        return true;
    }
    bool String(const char*, rapidjson::SizeType, bool) { return Default(); }
    // The iterative parser reports a container before it takes the bracket.
    bool StartObject() {
        // enter() goes first: it sets path_ to the path of this container, which the new Level
        // then keeps as the prefix for its children.
        enter(stream_.Tell());
        stack_.push_back(Level{false, 0, std::string(), path_});
        return true;
    }
    bool Key(const char* text, rapidjson::SizeType length, bool) {
        stack_.back().key.assign(text, length);
        const size_t end = stream_.Tell();
        // The reader has just passed the closing quote, so going back over the text and two quotes
        // reaches the opening one: in {"fps":30} the position is 6 and the length 3, which gives
        // 1. The test keeps the unsigned subtraction from wrapping.
        keyOffset_ = end >= length + 2 ? end - length - 2 : 0;
        return true;
    }
    bool EndObject(rapidjson::SizeType) { return leave(); }
    bool StartArray() {
        enter(stream_.Tell());
        stack_.push_back(Level{true, 0, std::string(), path_});
        return true;
    }
    bool EndArray(rapidjson::SizeType) { return leave(); }

private:
    // One open container. Arrays use index, the number of the next element; objects use key, the
    // member name last seen; path is the container's own.
    struct Level {
        bool array;
        size_t index;
        std::string key;
        std::string path;
    };
    // A value begins: its path is recorded with the offset of its key (a
    // member) or of itself (an array element).
    void enter(size_t at) {
        // Nothing is open, so this is the root value, recorded under the empty path.
        if (stack_.empty()) {
            path_.clear();
            offsets[path_] = at;
            return;
        }
        Level& level = stack_.back();
        // The index is advanced as it is used, so the elements of "nodes" in "arm" end in 0, 1, 2
        // after the parts arm and nodes.
        path_ = level.path + kSeparator + (level.array ? std::to_string(level.index++) : level.key);
        offsets[path_] = level.array ? at : keyOffset_;
    }
    bool leave() {
        // Has to be read before the pop, which destroys the Level.
        path_ = stack_.back().path;
        stack_.pop_back();
        return true;
    }
    rapidjson::MemoryStream& stream_;
    std::vector<Level> stack_;
    std::string path_;
    // Set by Key() and used by the enter() that follows for its value; keys nested in that value
    // may overwrite it afterwards.
    size_t keyOffset_ = 0;
};

// Int and Float also accept text that reads as a number; Text accepts strings only.
enum class Kind { Int, Float, Text };

struct Field {
    const char* key;
    Kind kind;
};

// Keys checked for type in each node. A missing key is no problem, and a key not listed here is
// not looked at.
const Field kNodeFields[] = {{"name", Kind::Text}, {"img", Kind::Text}, {"v", Kind::Int},    {"type", Kind::Int},
                             {"x", Kind::Float},   {"y", Kind::Float},  {"z", Kind::Int},    {"r", Kind::Float},
                             {"pX", Kind::Float},  {"pY", Kind::Float}, {"pX2", Kind::Float}, {"pY2", Kind::Float},
                             {"cX", Kind::Float},  {"cY", Kind::Float}, {"kX", Kind::Float},  {"kY", Kind::Float},
                             {"tX", Kind::Float},  {"tY", Kind::Float}, {"w", Kind::Float},   {"h", Kind::Float}};
// The same for each key frame; "fi" and "sub" get further checks in checkFrame().
const Field kFrameFields[] = {{"v", Kind::Int},   {"fi", Kind::Int},   {"x", Kind::Float},  {"y", Kind::Float},
                              {"cX", Kind::Float}, {"cY", Kind::Float}, {"r", Kind::Float},  {"kX", Kind::Float},
                              {"kY", Kind::Float}, {"a", Kind::Int},    {"cm", Kind::Int},   {"rd", Kind::Int},
                              {"g", Kind::Int},    {"b", Kind::Int},    {"ra", Kind::Int},   {"ga", Kind::Int},
                              {"ba", Kind::Int},   {"aa", Kind::Int},   {"sub", Kind::Text}, {"ff", Kind::Int},
                              {"fn", Kind::Int},   {"lp", Kind::Int}};

// The bounds are exclusive and one beyond the int range because the conversion drops the fraction:
// 2147483647.5 still becomes 2147483647, while 2147483648.0 does not fit.
bool fitsInt(double d) { return std::isfinite(d) && d > -2147483649.0 && d < 2147483648.0; }
// The largest float is 2^128 - 2^104. The limit lies half a step above it: a double below the
// limit still rounds to that float, one at or beyond it rounds to infinity.
bool fitsFloat(double d) { return std::isfinite(d) && std::fabs(d) < std::ldexp(1.0, 128) - std::ldexp(1.0, 103); }

// Empty when the reader takes the value as the number it says; else why not.
std::string numberProblem(const Value& v, Kind kind) {
    if (v.IsInt()) return std::string();
    double d;
    if (v.IsString()) {
        const char* text = v.GetString();
        char* end = nullptr;
        d = std::strtod(text, &end);
        // strtod must have used up the whole string: "12px" stops at the "p", and a string with a
        // zero byte inside stops short of its length. The empty string needs its own test, since
        // there the end equals the start.
        if (v.GetStringLength() == 0 || end != text + v.GetStringLength())
            return std::string("the text \"") + text + "\" is not a number";
    } else if (v.IsInt64() || v.IsUint64()) {
        // 32-bit integers returned at the top, so a whole number that gets here is too large for
        // one.
        return kind == Kind::Int ? "a whole number beyond 32 bits"
                                 : "a whole number beyond 32 bits reads as the default (write it with a decimal point)";
    } else if (v.IsDouble()) {
        d = v.GetDouble();
    } else {
        return v.IsBool() ? "a true/false where a number must be" : v.IsNull() ? "null where a number must be"
                                                                           : "not a number";
    }
    if (kind == Kind::Int && !fitsInt(d)) return "out of the 32-bit integer range";
    if (kind == Kind::Float && !fitsFloat(d)) return "out of the range of a float";
    return std::string();
}

// Drops the fraction, so 3.9 and "3.9" both give 3. Whatever does not fit, or is no number, gives
// 0, so callers that must tell this from a real 0 ask numberProblem() first.
int32_t intValue(const Value& v) {
    if (v.IsInt()) return v.GetInt();
    const double d = v.IsString() ? std::strtod(v.GetString(), nullptr) : v.IsDouble() ? v.GetDouble() : 0;
    return fitsInt(d) ? int32_t(d) : 0;
}

// Made for one text and one run(): the constructor parses, and run() adds to the name sets and the
// problem list without clearing them.
class Checker {
public:
    Checker(const std::string& text, const std::string& file, size_t most) : file_(file), most_(most) {
        rapidjson::MemoryStream stream(text.data(), text.size());
        OffsetRecorder recorder(stream);
        rapidjson::Reader reader;
        // The iterative mode keeps open containers on a heap stack instead of recursing, so deep
        // nesting does not use up the call stack. OffsetRecorder also relies on when this mode
        // reports a container.
        reader.Parse<rapidjson::kParseIterativeFlag>(stream, recorder);
        offsets_.swap(recorder.offsets);
        doc_.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
    }

    std::vector<std::string> run() {
        // A document the reader refuses outright: the loader says why.
        int32_t fps = 0;
        // member() gives null for anything but an object, so this may come before the test for a
        // parse error.
        const Value* fpsValue = member(doc_, "fps");
        if (doc_.HasParseError() || !doc_.IsObject() || !member(doc_, "ver") || !member(doc_, "ver")->IsString() ||
            !member(doc_, "type") || !member(doc_, "type")->IsString() || !fpsValue ||
            !(fpsValue->IsInt() || fpsValue->IsDouble()) || (fps = intValue(*fpsValue)) < 0)
            return problems_;
        // A fractional fps beyond the int range got through the test above because intValue() made
        // it 0; here it is reported.
        checkKind(doc_, "", "fps", Kind::Int);
        const Value* arm = member(doc_, "arm");
        const Value* nodes = arm ? member(*arm, "nodes") : nullptr;
        if (!nodes || !nodes->IsArray()) problem(arm ? path("", "arm") : "", "no array \"arm\".\"nodes\"");
        else checkNodes(*nodes, path(path("", "arm"), "nodes"), 0);
        // sawNode_ keeps nodes without a name from being taken for an empty list.
        if (nodes && nodes->IsArray() && nodeNames_.empty() && !sawNode_) problem(path(path("", "arm"), "nodes"), "no node");
        const Value* subs = member(doc_, "ani_sub");
        if (!subs || !subs->IsObject()) problem(subs ? path("", "ani_sub") : "", "no object \"ani_sub\" (it may be empty)");
        else
            for (auto m = subs->MemberBegin(); m != subs->MemberEnd(); ++m) subNames_.insert(m->name.GetString());
        const Value* ani = member(doc_, "ani");
        const Value* actions = ani ? member(*ani, "actions") : nullptr;
        if (!actions || !actions->IsObject() || actions->MemberCount() == 0)
            problem(actions ? path(path("", "ani"), "actions") : ani ? path("", "ani") : "",
                    "no action in \"ani\".\"actions\"");
        else checkActions(*actions, path(path("", "ani"), "actions"));
        // Sub-actions have the shape of actions, and their frames may name sub-actions in turn;
        // subNames_ is complete by now.
        if (subs && subs->IsObject()) checkActions(*subs, path("", "ani_sub"));
        return problems_;
    }

private:
    static const Value* member(const Value& object, const char* key) {
        if (!object.IsObject()) return nullptr;
        auto m = object.FindMember(key);
        return m == object.MemberEnd() ? nullptr : &m->value;
    }
    // Must join parts exactly as OffsetRecorder::enter() does, leading separator included, or the
    // lookup in problem() finds nothing.
    static std::string path(const std::string& parent, const std::string& part) { return parent + kSeparator + part; }
    // "ani.actions.walk.data.arm[0].fi"
    static std::string shown(const std::string& recorded) {
        std::string out;
        // Starts behind the leading separator. The parts arm, nodes, 0 come out as "arm.nodes[0]";
        // a part made of digits alone is shown as an index.
        size_t start = 1;
        while (start <= recorded.size()) {
            size_t end = recorded.find(kSeparator, start);
            if (end == std::string::npos) end = recorded.size();
            const std::string part = recorded.substr(start, end - start);
            const bool index = !part.empty() && part.find_first_not_of("0123456789") == std::string::npos;
            out += index ? "[" + part + "]" : (out.empty() ? "" : ".") + part;
            start = end + 1;
        }
        return out;
    }
    void problem(const std::string& at, const std::string& reason) {
        // Past the limit the walk goes on but adds nothing, so the list holds the first problems
        // found.
        if (problems_.size() >= most_) return;
        auto found = offsets_.find(at);
        const std::string where = at.empty() ? std::string("the document") : "key \"" + shown(at) + "\"";
        problems_.push_back(file_ + ": at byte " + (found == offsets_.end() ? std::string("?") : std::to_string(found->second)) +
                            ": " + where + ": " + reason);
    }
    // An absent key passes; callers test for the required ones themselves.
    void checkKind(const Value& object, const std::string& at, const char* key, Kind kind) {
        const Value* v = member(object, key);
        if (!v) return;
        if (kind == Kind::Text) {
            if (!v->IsString()) problem(path(at, key), "not a string");
            return;
        }
        const std::string why = numberProblem(*v, kind);
        if (!why.empty()) problem(path(at, key), why);
    }
    void checkNodes(const Value& list, const std::string& at, int depth) {
        size_t i = 0;
        for (const Value& node : list.GetArray()) {
            // Counted before the skip below, so the index stays the element's real position, the
            // one the recorder used.
            const std::string here = path(at, std::to_string(i++));
            if (!node.IsObject() || node.MemberCount() == 0) continue;  // skipped by the reader
            sawNode_ = true;
            for (const Field& f : kNodeFields) checkKind(node, here, f.key, f.kind);
            const Value* name = member(node, "name");
            if (name && name->IsString()) nodeNames_.insert(name->GetString());
            const Value* children = member(node, "chilren");
            // Bounds the recursion. The top list has depth 0, so lists down to depth 64 are read;
            // names below that are not collected.
            if (children && children->IsArray() && depth < 64) checkNodes(*children, path(here, "chilren"), depth + 1);
        }
    }
    void checkActions(const Value& actions, const std::string& at) {
        for (auto a = actions.MemberBegin(); a != actions.MemberEnd(); ++a) {
            const std::string here = path(at, a->name.GetString());
            const Value& action = a->value;
            const Value* name = member(action, "name");
            // An action that is not an object has no members, so it is reported here and again for
            // "fr".
            if (!name || !name->IsString()) problem(name ? path(here, "name") : here, "an action needs a string \"name\"");
            const Value* fr = member(action, "fr");
            // Any negative length means that no usable frame count is known, and checkFrame() then
            // skips its upper limit. One bad "fr" thus does not bring a complaint for every frame.
            int32_t length = -1;
            if (!fr || !(fr->IsInt() || fr->IsDouble())) {
                problem(fr ? path(here, "fr") : here, "an action needs a number \"fr\" (its frame count)");
            } else {
                const std::string why = numberProblem(*fr, Kind::Int);
                if (!why.empty()) problem(path(here, "fr"), why);
                else if ((length = intValue(*fr)) < 0) problem(path(here, "fr"), "a negative frame count");
            }
            const Value* data = member(action, "data");
            if (!data || !data->IsObject()) continue;
            for (auto t = data->MemberBegin(); t != data->MemberEnd(); ++t) {
                const std::string track = path(path(here, "data"), t->name.GetString());
                // Skipped before the name is checked, so an empty track may name an unknown part.
                if (!t->value.IsArray() || t->value.Empty()) continue;
                // Reported once for the track; its frames are still checked.
                if (!nodeNames_.count(t->name.GetString())) problem(track, "no part of this name in \"arm\".\"nodes\"");
                size_t i = 0;
                for (const Value& frame : t->value.GetArray()) checkFrame(frame, path(track, std::to_string(i++)), length);
            }
        }
    }
    void checkFrame(const Value& frame, const std::string& at, int32_t length) {
        if (!frame.IsObject()) {
            problem(at, "a key frame must be an object");
            return;
        }
        for (const Field& f : kFrameFields) checkKind(frame, at, f.key, f.kind);
        const Value* fi = member(frame, "fi");
        // A "fi" that is no number was already reported by the field loop above.
        if (fi && numberProblem(*fi, Kind::Int).empty()) {
            const int32_t index = intValue(*fi);
            // Indices count from 0: with "fr" 10 the last valid frame is 9, and 10 is reported.
            if (index < 0) problem(path(at, "fi"), "a negative frame index");
            else if (length >= 0 && index >= length)
                problem(path(at, "fi"), "frame " + std::to_string(index) + " is past the action's " +
                                            std::to_string(length) + " frames (\"fr\")");
        }
        const Value* sub = member(frame, "sub");
        if (sub && sub->IsString() && !subNames_.count(sub->GetString()))
            problem(path(at, "sub"), std::string("no sub-action \"") + sub->GetString() + "\" in \"ani_sub\"");
    }

    std::string file_;
    size_t most_;
    rapidjson::Document doc_;
    // Taken over from the recorder, which ends with the constructor.
    std::unordered_map<std::string, size_t> offsets_;
    std::set<std::string> nodeNames_, subNames_;
    bool sawNode_ = false;
    std::vector<std::string> problems_;
};

}  // namespace

// An empty result does not prove a good file: a text that fails to parse, or lacks a usable "ver",
// "type" or "fps", also gives an empty list and is left to the loader to explain.
std::vector<std::string> checkAnimationJson(const std::string& text, const std::string& file, size_t most) {
    return Checker(text, file, most).run();
}

}  // namespace varn_xani
