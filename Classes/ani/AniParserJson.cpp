/*
 * Turns actor.json into animation records in two stages. Parser builds the file name, loads the
 * bytes and hands them to ParseText, which keeps the parsed document in doc_ and sets loaded_ once
 * the required header members pass. The Fill methods then walk that kept document, so they can be
 * called repeatedly and in any order, but yield no records before a successful parse. Names pass
 * through xaniStrs::Get on their way into the records.
 */
#include "ani/AniParserJson.h"

#include <cstring>
#include <memory>
#include <string>

#include "ani/AniJsonValues.h"
#include "ani/xaniStrings/xaniStrs.h"
#include "engine/platform/FileUtils.h"

namespace an {

namespace {

using rapidjson::Value;

bool is(const Value& name, const char* key) {
    return name.GetStringLength() == std::strlen(key) && std::memcmp(name.GetString(), key, name.GetStringLength()) == 0;
}

// A required number: a 32-bit integer, or a double that truncates into one.
bool requiredInt(const Value* value, int32_t& out) {
    // Stricter than JsonToInt: a number written as a string, such as "24", is refused here, while
    // 24.0 gives 24.
    if (!value) return false;
    if (value->IsInt()) {
        out = value->GetInt();
        return true;
    }
    if (!value->IsDouble()) return false;
    double d = value->GetDouble();
    // Truncation goes toward zero, so the open bounds lie one beyond the int32 range: 2147483647.9
    // still gives 2147483647. The negated form also refuses NaN, for which both comparisons are
    // false.
    if (!(d > -2147483649.0 && d < 2147483648.0)) return false;
    out = static_cast<int32_t>(d);
    return true;
}

const char* pooledString(const Value& value) { return xaniStrs::Get(value.IsString() ? value.GetString() : nullptr); }

// Absent members keep the values AniNodeData starts with; a present but unusable one gives 1 for
// "type" and 0 for the other numbers. Members are applied in document order, so the last of two
// equal keys wins. Both y values change sign (10 becomes -10); "tY" subtracts from 0, which turns
// a zero into +0 rather than -0.
void readNode(const Value& object, AniNodeData& node) {
    for (auto m = object.MemberBegin(); m != object.MemberEnd(); ++m) {
        const Value& key = m->name;
        const Value& v = m->value;
        if (is(key, "name")) node.name = pooledString(v);
        else if (is(key, "img")) { if (v.IsString()) node.img = xaniStrs::Get(v.GetString()); }
        else if (is(key, "v")) node.visible = JsonToInt(v, 0) != 0;
        else if (is(key, "type")) node.type = JsonToInt(v, 1);
        else if (is(key, "x")) node.x = JsonToFloat(v, 0);
        else if (is(key, "y")) node.y = -JsonToFloat(v, 0);
        else if (is(key, "z")) node.zOrder = JsonToInt(v, 0);
        else if (is(key, "r")) node.rotation = JsonToFloat(v, 0);
        else if (is(key, "pX")) node.anchorX = JsonToFloat(v, 0);
        else if (is(key, "pY")) node.anchorY = JsonToFloat(v, 0);
        else if (is(key, "pX2")) node.effectAnchorX = JsonToFloat(v, 0);
        else if (is(key, "pY2")) node.effectAnchorY = JsonToFloat(v, 0);
        else if (is(key, "cX")) node.scaleX = JsonToFloat(v, 0);
        else if (is(key, "cY")) node.scaleY = JsonToFloat(v, 0);
        else if (is(key, "kX")) node.rotationX = JsonToFloat(v, 0);
        else if (is(key, "kY")) node.rotationY = JsonToFloat(v, 0);
        else if (is(key, "tX")) node.effectX = JsonToFloat(v, 0);
        else if (is(key, "tY")) node.effectY = 0 - JsonToFloat(v, 0);
        else if (is(key, "w")) node.effectWidth = JsonToFloat(v, 0);
        else if (is(key, "h")) node.effectHeight = JsonToFloat(v, 0);
        // "id" and unknown keys are not read; "chilren" is read by the caller.
    }
}

// Fills `list` from an array of node objects; false when the tree nests
// too deep. Empty objects (and non-objects) are left out and not counted.
bool fillNodeList(const Value& array, std::vector<AniNodeData>& list, int depth, int32_t& read) {
    // The top list has depth 0. The test comes before the array is looked at, so even an empty
    // "chilren" array at depth kMaxNodeDepth fails the whole tree.
    if (depth >= kMaxNodeDepth) return false;
    list.clear();
    // Room for every element up front keeps `node` valid below: the recursion grows node.children,
    // never this list.
    list.reserve(array.Size());
    for (const Value& element : array.GetArray()) {
        if (!element.IsObject() || element.MemberCount() == 0) continue;
        list.emplace_back();
        AniNodeData& node = list.back();
        // Gives nodes without a "name" member the same text as those whose name is not a string.
        node.name = xaniStrs::Get(nullptr);
        readNode(element, node);
        ++read;
        const Value* children = JsonMember(element, "chilren");
        if (children && children->IsArray() && !fillNodeList(*children, node.children, depth + 1, read))
            return false;
    }
    return true;
}

// Flags record which members were present, and only the first of a pair sets one: "x" sets
// FLAG_POSITION, "y" alone does not. A false result makes the caller give up the whole section.
bool readFrame(const Value& object, AniFrameData& frame) {
    if (!object.IsObject()) return false;
    frame = AniFrameData();
    frame.tween = true;
    frame.subName = xaniStrs::Get(nullptr);
    for (auto m = object.MemberBegin(); m != object.MemberEnd(); ++m) {
        const Value& key = m->name;
        const Value& v = m->value;
        if (is(key, "v")) frame.visible = JsonToInt(v, 0) != 0;
        else if (is(key, "fi")) frame.frameIndex = JsonToInt(v, 0);
        else if (is(key, "x")) { frame.x = JsonToFloat(v, 0); frame.flags |= FLAG_POSITION; }
        else if (is(key, "y")) frame.y = -JsonToFloat(v, 0);
        else if (is(key, "cX")) { frame.scaleX = JsonToFloat(v, 1); frame.flags |= FLAG_SCALE; }
        else if (is(key, "cY")) frame.scaleY = JsonToFloat(v, 1);
        else if (is(key, "r")) { frame.rotation = JsonToFloat(v, 0); frame.flags |= FLAG_ROTATION; }
        else if (is(key, "kX")) { frame.rotationX = JsonToFloat(v, 0); frame.flags |= FLAG_SKEW; }
        else if (is(key, "kY")) frame.rotationY = JsonToFloat(v, 0);
        else if (is(key, "a")) frame.alphaPercent = JsonToInt(v, 100);
        else if (is(key, "cm")) {
            frame.colorMode = JsonToInt(v, 0);
            // Mode 0 resets the colours but leaves alphaPercent alone. Member order matters:
            // "rd":50 before "cm":0 ends as 100, after it as 50.
            if (frame.colorMode == 0) {
                frame.redPercent = frame.greenPercent = frame.bluePercent = 100;
                frame.redOffset = frame.greenOffset = frame.blueOffset = frame.alphaOffset = 0;
            }
            frame.flags |= FLAG_COLOR;
        }
        else if (is(key, "rd")) frame.redPercent = JsonToInt(v, 100);
        else if (is(key, "g")) frame.greenPercent = JsonToInt(v, 100);
        else if (is(key, "b")) frame.bluePercent = JsonToInt(v, 100);
        else if (is(key, "ra")) frame.redOffset = JsonToInt(v, 100);
        else if (is(key, "ga")) frame.greenOffset = JsonToInt(v, 100);
        else if (is(key, "ba")) frame.blueOffset = JsonToInt(v, 100);
        else if (is(key, "aa")) frame.alphaOffset = JsonToInt(v, 100);
        else if (is(key, "sub")) {
            if (!v.IsString()) return false;
            frame.subName = xaniStrs::Get(v.GetString());
            frame.flags |= FLAG_SUB;
        }
        else if (is(key, "tt")) { frame.tween = false; frame.flags |= FLAG_NO_TWEEN; }
        else if (is(key, "ff")) { frame.subFirstFrame = JsonToInt(v, 0); frame.flags |= FLAG_SUB_PARAMS; }
        else if (is(key, "fn")) frame.subFrameCount = JsonToInt(v, 0);
        else if (is(key, "lp")) {
            // The -1 fallback lies outside the accepted range, so an unusable value, like a 3,
            // leaves subPlayMode as it was.
            int32_t mode = JsonToInt(v, -1);
            if (mode >= 0 && mode <= 2) frame.subPlayMode = mode;
        }
    }
    return true;
}

// One action object; the number of frames read, or -1 when it is malformed.
int32_t readAction(const Value& object, AniActionInfo& action) {
    const Value* name = JsonMember(object, "name");
    if (!name || !name->IsString() || !requiredInt(JsonMember(object, "fr"), action.length)) return -1;
    action.name = xaniStrs::Get(name->GetString());
    const Value* data = JsonMember(object, "data");
    // An action without track data is valid: it keeps its name and length and counts no frames.
    if (!data || !data->IsObject() || data->MemberCount() == 0) return 0;
    // One track per member, empty ones included, so that i stays in step with the member iterator
    // even when the loop skips one.
    action.tracks.resize(data->MemberCount());
    int32_t frames = 0;
    size_t i = 0;
    for (auto m = data->MemberBegin(); m != data->MemberEnd(); ++m, ++i) {
        AniActionNode& track = action.tracks[i];
        track.name = xaniStrs::Get(nullptr);
        if (!m->value.IsArray() || m->value.Empty()) continue;  // an empty track, skipped by the player
        track.name = xaniStrs::Get(m->name.GetString());
        track.frames.resize(m->value.Size());
        size_t f = 0;
        for (const Value& element : m->value.GetArray())
            if (!readFrame(element, track.frames[f++])) return -1;
        frames += static_cast<int32_t>(track.frames.size());
    }
    return frames;
}

// Stops at the first malformed action. The list then still holds what was filled so far, so
// callers must go by the negative result.
int32_t readActions(const Value& members, std::vector<AniActionInfo>& list) {
    list.resize(members.MemberCount());
    int32_t total = 0;
    size_t i = 0;
    for (auto m = members.MemberBegin(); m != members.MemberEnd(); ++m, ++i) {
        int32_t frames = readAction(m->value, list[i]);
        if (frames < 0) return -1;
        total += frames;
    }
    return total;
}

}  // namespace

void AniParserJson::Clear() {
    doc_ = rapidjson::Document();
    loaded_ = false;
    name_ = type_ = version_ = "";
    fps_ = 0;
}

bool AniParserJson::Parser(const char* path) {
    Clear();
    if (!path) return false;
    std::string file(path);
    if (file.empty() || file.back() != '/') file += '/';
    file += "actor.json";
    size_t size = 0;
    // The bytes are released on return. That works because ParseText uses Parse, not ParseInsitu,
    // so the document holds its own copies of the strings.
    std::unique_ptr<unsigned char[]> bytes(engine::FileUtils::instance().getFileData(file, "r", &size));
    if (!bytes) return false;
    return ParseText(reinterpret_cast<const char*>(bytes.get()), size);
}

bool AniParserJson::ParseText(const char* text, size_t size) {
    Clear();
    if (!text) return false;
    // Iterative parsing: nesting depth cannot exhaust the stack.
    doc_.Parse<rapidjson::kParseIterativeFlag>(text, size);
    // Kept local so that fps_ changes only after every header check has passed.
    int32_t fps = 0;
    // The null fallback makes an absent member and one that is not a string fail alike.
    if (doc_.HasParseError() || !doc_.IsObject() || !JsonGetString(doc_, "ver", nullptr) ||
        !JsonGetString(doc_, "type", nullptr) || !requiredInt(JsonMember(doc_, "fps"), fps)) {
        Clear();
        return false;
    }
    version_ = xaniStrs::Get(JsonGetString(doc_, "ver", nullptr));
    type_ = xaniStrs::Get(JsonGetString(doc_, "type", nullptr));
    fps_ = fps;
    // "arm" is optional here: without it the file still loads, with the name xaniStrs gives for
    // null.
    const Value* arm = JsonMember(doc_, "arm");
    name_ = xaniStrs::Get(arm ? JsonGetString(*arm, "name", nullptr) : nullptr);
    loaded_ = true;
    return true;
}

// A tree that nests too deep leaves no partial result: the list is emptied and 0 returned, the
// same as for a file without nodes.
int32_t AniParserJson::FillNodes(std::vector<AniNodeData>& nodes) {
    nodes.clear();
    const Value* arm = loaded_ ? JsonMember(doc_, "arm") : nullptr;
    const Value* list = arm ? JsonMember(*arm, "nodes") : nullptr;
    if (!list || !list->IsArray()) return 0;
    int32_t read = 0;
    if (!fillNodeList(*list, nodes, 0, read)) {
        nodes.clear();
        return 0;
    }
    return read;
}

// At least one action is required, so a missing or empty "actions" object gives -1.
int32_t AniParserJson::FillActions(std::vector<AniActionInfo>& actions) {
    actions.clear();
    const Value* ani = loaded_ ? JsonMember(doc_, "ani") : nullptr;
    const Value* list = ani ? JsonMember(*ani, "actions") : nullptr;
    if (!list || !list->IsObject() || list->MemberCount() == 0) return -1;
    return readActions(*list, actions);
}

// Unlike "actions", an empty "ani_sub" object is accepted and gives 0; only a missing one or a
// value that is not an object is refused.
int32_t AniParserJson::FillSubActions(std::vector<AniActionInfo>& subActions) {
    subActions.clear();
    const Value* list = loaded_ ? JsonMember(doc_, "ani_sub") : nullptr;
    if (!list || !list->IsObject()) return -1;
    return readActions(*list, subActions);
}

}  // namespace an
