/*
 * Checks how the JSON reader turns documents into AniData, using the "hero" folder for whole files
 * and short generated documents for single rules. The helpers wrap a frame or node list in an
 * otherwise valid document, so a result depends on the piece under test. Later tests cover
 * refusal: missing or mistyped members, bad syntax and nodes nested too deeply. The last test
 * calls the JSON value accessors directly, without a parser.
 */
#include <gtest/gtest.h>

#include <string>

#include "AniTestSupport.h"
#include "ani/AniJsonValues.h"

using namespace ani_test;

namespace {

// A document around one action whose one track holds the given frames.
std::string withFrames(const std::string& frames) {
    // The track is keyed "n", the name of the only node, and "ani_sub" is present though empty,
    // because the reader refuses a document without it.
    return R"({"ver":"1.0","fps":24,"type":"ani","arm":{"name":"t","nodes":[{"name":"n"}]},
              "ani":{"actions":{"a":{"name":"a","fr":10,"data":{"n":[)" +
           frames + R"(]}}}},"ani_sub":{}})";
}

// Returns the frame by value, and a default one after a failed load, so the calling test can go
// on. The AniData is gone by then, yet callers read subName, so that string has to outlive it.
an::AniFrameData frameOf(const std::string& frame) {
    auto data = loadJsonText(withFrames(frame));
    EXPECT_TRUE(data) << frame;
    if (!data) return an::AniFrameData();
    return data->GetActions()[0].tracks[0].frames[0];
}

// The single action has no "data", which the reader accepts, so only the nodes decide the outcome.
std::string withNodes(const std::string& nodes) {
    return R"({"ver":"1.0","fps":24,"type":"ani","arm":{"name":"t","nodes":[)" + nodes +
           R"(]},"ani":{"actions":{"a":{"name":"a","fr":1}}},"ani_sub":{}})";
}

}  // namespace

TEST(JsonReader, ReadsTheHeaderAndTheTree) {
    auto data = loadFolder(an::PARSER_JSON, dataDir("hero"));
    ASSERT_TRUE(data);
    EXPECT_STREQ(data->Name(), "hero");
    EXPECT_STREQ(data->Version(), "1.0");
    EXPECT_STREQ(data->Type(), "ani");
    EXPECT_EQ(data->FPS(), 24);
    // The empty node object is left out and not counted.
    EXPECT_EQ(data->NodeCount(), 7);
    ASSERT_EQ(data->GetNodes().size(), 4u);
    const an::AniNodeData& body = data->GetNodes()[0];
    EXPECT_STREQ(body.name, "body");
    EXPECT_STREQ(body.img, "hero_body.png");
    EXPECT_EQ(body.y, -10.0f);
    EXPECT_EQ(body.x, 10.5f);
    EXPECT_EQ(body.zOrder, 2);
    ASSERT_EQ(body.children.size(), 2u);
    EXPECT_EQ(body.children[0].children.size(), 1u);
    EXPECT_FALSE(body.children[0].children[0].visible);
    const an::AniNodeData& glow = data->GetNodes()[1];
    EXPECT_STREQ(glow.name, "eff_glow");
    EXPECT_EQ(glow.effectAnchorX, 0.25f);
    EXPECT_EQ(glow.effectAnchorY, 0.75f);
    EXPECT_EQ(glow.effectX, 5.0f);
    EXPECT_EQ(glow.effectY, -6.0f);
    EXPECT_EQ(glow.effectWidth, 64.0f);
    EXPECT_EQ(glow.effectHeight, 32.0f);
    EXPECT_EQ(data->GetNodes()[2].type, 2);
    // "shadow": no "img" (null), "type": null gives 1, a string number converts.
    const an::AniNodeData& shadow = data->GetNodes()[3];
    EXPECT_EQ(shadow.img, nullptr);
    EXPECT_EQ(shadow.type, 1);
    EXPECT_EQ(shadow.x, 12.5f);
    EXPECT_EQ(shadow.y, 0.0f);
}

TEST(JsonReader, ReadsActionsTracksAndSubActions) {
    auto data = loadFolder(an::PARSER_JSON, dataDir("hero"));
    ASSERT_TRUE(data);
    ASSERT_EQ(data->GetActions().size(), 3u);
    EXPECT_EQ(data->ActionFrameCount(), 8);
    EXPECT_EQ(data->SubActionFrameCount(), 2);
    // Follows from the counts above: 7 nodes at 92 plus 8 action frames and 2 sub-action frames at
    // 96, which is 1604.
    EXPECT_EQ(data->Mem(), 7 * 92 + 8 * 96 + 2 * 96);
    const an::AniActionInfo* run = data->GetAction("run");
    ASSERT_TRUE(run);
    EXPECT_EQ(run->length, 12);
    ASSERT_EQ(run->tracks.size(), 4u);
    // "ghost": [] is an empty track with no name.
    EXPECT_STREQ(run->tracks[3].name, "");
    EXPECT_TRUE(run->tracks[3].frames.empty());
    EXPECT_TRUE(data->GetAction("idle")->tracks.empty());
    ASSERT_TRUE(data->GetSubAction("spark"));
    EXPECT_EQ(data->GetSubAction("spark")->tracks[0].frames.size(), 2u);
    // Actions and sub-actions are looked up separately, so the name of an action finds nothing
    // here.
    EXPECT_EQ(data->GetSubAction("run"), nullptr);
}

// In the paired keys only one sets the flag: "x" marks a position and "y" alone does not, though
// its value is still stored. The same holds for "cX" and "cY", and for "kX" and "kY".
TEST(JsonReader, FrameKeysSetValuesAndFlags) {
    struct Case {
        const char* frame;
        uint32_t flags;
    } cases[] = {
        {R"({"fi":3,"y":10})", 0},
        {R"({"fi":3,"x":1})", an::FLAG_POSITION},
        {R"({"cY":2})", 0},
        {R"({"cX":2})", an::FLAG_SCALE},
        {R"({"r":1})", an::FLAG_ROTATION},
        {R"({"kY":1})", 0},
        {R"({"kX":1})", an::FLAG_SKEW},
        {R"({"a":50})", 0},
        {R"({"cm":1})", an::FLAG_COLOR},
        {R"({"sub":"s"})", an::FLAG_SUB},
        {R"({"tt":0})", an::FLAG_NO_TWEEN},
        {R"({"ff":2})", an::FLAG_SUB_PARAMS},
        {R"({"fn":2,"lp":1})", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(frameOf(c.frame).flags, c.flags) << c.frame;

    an::AniFrameData onlyY = frameOf(R"({"fi":3,"y":10})");
    // The sign of y is flipped on reading: 10 in the file becomes -10.
    EXPECT_EQ(onlyY.y, -10.0f);
    EXPECT_EQ(onlyY.frameIndex, 3);
    EXPECT_TRUE(onlyY.tween);
    EXPECT_STREQ(onlyY.subName, "");

    // The mere presence of "tt" turns tweening off; neither its value nor its type matters.
    an::AniFrameData noTween = frameOf(R"({"tt":"anything"})");
    EXPECT_FALSE(noTween.tween);

    an::AniFrameData sub = frameOf(R"({"sub":"spark","ff":1,"fn":4,"lp":2,"v":1})");
    EXPECT_STREQ(sub.subName, "spark");
    EXPECT_EQ(sub.subFirstFrame, 1);
    EXPECT_EQ(sub.subFrameCount, 4);
    EXPECT_EQ(sub.subPlayMode, 2);
    EXPECT_TRUE(sub.visible);
    // A play mode of 2 is kept above, but 3 and -1 both fall back to 0.
    EXPECT_EQ(frameOf(R"({"lp":3})").subPlayMode, 0);
    EXPECT_EQ(frameOf(R"({"lp":-1})").subPlayMode, 0);
}

TEST(JsonReader, ColourModeZeroResetsTheColourInDocumentOrder) {
    an::AniFrameData plain = frameOf(R"({"fi":5,"cm":0})");
    EXPECT_EQ(plain.colorMode, 0);
    EXPECT_EQ(plain.flags, an::FLAG_COLOR);
    EXPECT_EQ(plain.redPercent, 100);
    EXPECT_EQ(plain.greenPercent, 100);
    EXPECT_EQ(plain.bluePercent, 100);
    EXPECT_EQ(plain.redOffset, 0);
    EXPECT_EQ(plain.greenOffset, 0);
    EXPECT_EQ(plain.blueOffset, 0);
    EXPECT_EQ(plain.alphaOffset, 0);
    EXPECT_EQ(plain.alphaPercent, 0);  // "a" is not touched by the reset

    // Keys take effect in the order they are written: "cm":0 wipes the earlier "rd" and "ra",
    // while the later "g" stays at 30.
    an::AniFrameData order = frameOf(R"({"rd":20,"ra":9,"cm":0,"g":30})");
    EXPECT_EQ(order.redPercent, 100);
    EXPECT_EQ(order.redOffset, 0);
    EXPECT_EQ(order.greenPercent, 30);

    an::AniFrameData full = frameOf(R"({"cm":1,"rd":50,"g":60,"b":70,"ra":5,"ga":6,"ba":7,"aa":8,"a":90})");
    EXPECT_EQ(full.colorMode, 1);
    EXPECT_EQ(full.redPercent, 50);
    EXPECT_EQ(full.greenPercent, 60);
    EXPECT_EQ(full.bluePercent, 70);
    EXPECT_EQ(full.redOffset, 5);
    EXPECT_EQ(full.greenOffset, 6);
    EXPECT_EQ(full.blueOffset, 7);
    EXPECT_EQ(full.alphaOffset, 8);
    EXPECT_EQ(full.alphaPercent, 90);
}

// A key with a value of the wrong type is not an error. Each one falls back to its own default: 0
// for index and position, 1 for scale, 100 for percentages.
TEST(JsonReader, NonNumbersGiveEachKeysDefault) {
    an::AniFrameData f = frameOf(R"({"fi":true,"x":null,"cX":false,"cY":[],"a":{},"rd":null,"ra":null,"aa":true})");
    EXPECT_EQ(f.frameIndex, 0);
    EXPECT_EQ(f.x, 0.0f);
    EXPECT_EQ(f.scaleX, 1.0f);
    EXPECT_EQ(f.scaleY, 1.0f);
    EXPECT_EQ(f.alphaPercent, 100);
    EXPECT_EQ(f.redPercent, 100);
    // Offsets also default to 100 here, unlike the 0 that a colour reset gives them.
    EXPECT_EQ(f.redOffset, 100);
    EXPECT_EQ(f.alphaOffset, 100);
    // Strings convert; doubles truncate; values no 32-bit integer or float
    // can hold fall back to the default.
    an::AniFrameData g = frameOf(R"({"fi":"7.9","x":"2.5","a":"55","rd":60.9,"g":3000000000,"b":1e300,"cX":1e300})");
    // The string is first read as 7.9 and then cut to 7, not rounded to 8.
    EXPECT_EQ(g.frameIndex, 7);
    EXPECT_EQ(g.x, 2.5f);
    EXPECT_EQ(g.alphaPercent, 55);
    EXPECT_EQ(g.redPercent, 60);
    // 3000000000 is above 2147483647, the largest 32-bit signed value.
    EXPECT_EQ(g.greenPercent, 100);
    EXPECT_EQ(g.bluePercent, 100);
    EXPECT_EQ(g.scaleX, 1.0f);
}

TEST(JsonReader, NodesWithoutMembersAreLeftOut) {
    // The reader looks for the key "chilren" in just this spelling, so test documents must use it
    // for nested nodes.
    auto data = loadJsonText(withNodes(R"({}, {"name":"a","chilren":[{}, {"name":"b"}, 5]}, [], {"id":1})"));
    ASSERT_TRUE(data);
    // Counts "a", its child "b" and the node with only an "id"; the empty objects, the number and
    // the array are dropped.
    EXPECT_EQ(data->NodeCount(), 3);
    ASSERT_EQ(data->GetNodes().size(), 2u);
    ASSERT_EQ(data->GetNodes()[0].children.size(), 1u);
    EXPECT_STREQ(data->GetNodes()[0].children[0].name, "b");
    // A node with members but no name gets the empty name.
    EXPECT_STREQ(data->GetNodes()[1].name, "");
    // Only empty objects: no node, so the file is refused.
    EXPECT_FALSE(loadJsonText(withNodes("{}, {}")));
}

TEST(JsonReader, SubActionsMayBeEmptyButNotAbsent) {
    std::string doc = withFrames(R"({"fi":0})");
    EXPECT_TRUE(loadJsonText(doc));
    // Cuts the text from the last "ani_sub" member to its end and closes the root again, so the
    // result is still valid JSON.
    std::string noSub = doc.substr(0, doc.rfind(",\"ani_sub\"")) + "}";
    EXPECT_FALSE(loadJsonText(noSub));
}

TEST(JsonReader, MalformedOrIncompleteFilesAreRefused) {
    const char* good = R"({"ver":"1.0","fps":24,"type":"ani","arm":{"name":"t","nodes":[{"name":"n"}]},
        "ani":{"actions":{"a":{"name":"a","fr":1,"data":{"n":[{"fi":0}]}}}},"ani_sub":{}})";
    // The unchanged document must load, or the refusals below would prove nothing about the edits.
    ASSERT_TRUE(loadJsonText(good));
    struct Case {
        const char* what;
        std::string from, to;
    } cases[] = {
        {"not JSON", "{\"ver\"", "{ver"},
        {"trailing garbage", "\"ani_sub\":{}}", "\"ani_sub\":{}}x"},
        {"no ver", "\"ver\":\"1.0\",", ""},
        {"ver a number", "\"ver\":\"1.0\"", "\"ver\":1.0"},
        {"fps a string", "\"fps\":24", "\"fps\":\"24\""},
        {"fps too large", "\"fps\":24", "\"fps\":1e20"},
        {"no type", "\"type\":\"ani\",", ""},
        {"no arm", "\"arm\":{\"name\":\"t\",\"nodes\":[{\"name\":\"n\"}]},", ""},
        {"nodes not an array", "\"nodes\":[{\"name\":\"n\"}]", "\"nodes\":{\"name\":\"n\"}"},
        {"no actions", "\"actions\":{\"a\":{\"name\":\"a\",\"fr\":1,\"data\":{\"n\":[{\"fi\":0}]}}}", "\"actions\":{}"},
        {"no ani", "\"ani\":", "\"other\":"},
        {"action without name", "\"name\":\"a\",\"fr\"", "\"fr\""},
        {"action name a number", "\"name\":\"a\",\"fr\"", "\"name\":1,\"fr\""},
        {"action fr a string", "\"fr\":1", "\"fr\":\"1\""},
        {"action not an object", "\"a\":{\"name\":\"a\",\"fr\":1,\"data\":{\"n\":[{\"fi\":0}]}}", "\"a\":3"},
        {"sub not a string", "{\"fi\":0}", "{\"fi\":0,\"sub\":3}"},
        {"frame not an object", "[{\"fi\":0}]", "[7]"},
        {"root an array", "{\"ver\"", "[{\"ver\""},
    };
    for (const Case& c : cases) {
        std::string doc = good;
        size_t at = doc.find(c.from);
        // Catches a case whose search text no longer occurs in the document; without a match there
        // would be nothing to replace.
        ASSERT_NE(at, std::string::npos) << c.what;
        doc.replace(at, c.from.size(), c.to);
        // This case only adds the opening bracket; closing it here keeps the JSON valid, so the
        // refusal is due to the root's type.
        if (std::string(c.what) == "root an array") doc += "]";
        EXPECT_FALSE(loadJsonText(doc)) << c.what;
    }
    EXPECT_FALSE(loadJsonText(""));
}

TEST(JsonReader, DeepNestingIsRefusedWithoutExhaustingTheStack) {
    // Well-formed and 100,000 levels deep: parsed without recursion, then refused.
    std::string deepArrays = std::string(100000, '[') + std::string(100000, ']');
    // Refused because the root is an array and not an object.
    EXPECT_FALSE(loadJsonText(deepArrays));
    std::string deepMember = withNodes(R"({"name":"n","extra":)" + deepArrays + "}");
    // The same depth inside a member the reader does not use is accepted, so the depth limit is on
    // nodes, not on JSON nesting.
    EXPECT_TRUE(loadJsonText(deepMember));
    std::string chain;
    // Builds a chain of nested nodes five longer than kMaxNodeDepth, before the leaf is added.
    for (int i = 0; i < an::kMaxNodeDepth + 5; ++i) chain += R"({"name":"n","chilren":[)";
    chain += R"({"name":"leaf"})";
    for (int i = 0; i < an::kMaxNodeDepth + 5; ++i) chain += "]}";
    EXPECT_FALSE(loadJsonText(withNodes(chain)));
    std::string shallow;
    for (int i = 0; i < 10; ++i) shallow += R"({"name":"n","chilren":[)";
    shallow += R"({"name":"leaf"})";
    for (int i = 0; i < 10; ++i) shallow += "]}";
    auto data = loadJsonText(withNodes(shallow));
    ASSERT_TRUE(data);
    // Ten nested nodes and the leaf.
    EXPECT_EQ(data->NodeCount(), 11);
}

TEST(JsonReader, AMissingFileFailsParser) {
    an::AniParserJson parser;
    EXPECT_FALSE(parser.Parser("no_such_folder_anywhere"));
    EXPECT_FALSE(parser.Parser(nullptr));
    std::vector<an::AniNodeData> nodes;
    std::vector<an::AniActionInfo> actions;
    // After a failed read the getters still answer: no nodes gives 0, while both action lists
    // report -1.
    EXPECT_EQ(parser.FillNodes(nodes), 0);
    EXPECT_EQ(parser.FillActions(actions), -1);
    EXPECT_EQ(parser.FillSubActions(actions), -1);
    EXPECT_STREQ(parser.GetName(), "");
    EXPECT_EQ(parser.FPS(), 0);
}

// The accessors the effect description reader shares.
TEST(JsonAccessors, MissingMembersGiveTheDefaultAndStringsConvert) {
    rapidjson::Document doc;
    doc.Parse(R"({"i":7,"d":2.75,"s":"3.5","t":"text","b":true,"n":null})");
    ASSERT_FALSE(doc.HasParseError());
    EXPECT_EQ(an::JsonGetInt(doc, "i", -1), 7);
    // Integers are cut towards zero, so 2.75 gives 2 and the string "3.5" gives 3.
    EXPECT_EQ(an::JsonGetInt(doc, "d", -1), 2);
    EXPECT_EQ(an::JsonGetInt(doc, "s", -1), 3);
    EXPECT_EQ(an::JsonGetInt(doc, "missing", -1), -1);
    // A boolean does not count as a number, so the default comes back.
    EXPECT_EQ(an::JsonGetInt(doc, "b", -1), -1);
    EXPECT_EQ(an::JsonGetFloat(doc, "d", -1), 2.75f);
    EXPECT_EQ(an::JsonGetFloat(doc, "s", -1), 3.5f);
    EXPECT_EQ(an::JsonGetFloat(doc, "i", -1), 7.0f);
    EXPECT_EQ(an::JsonGetFloat(doc, "n", -1), -1.0f);
    EXPECT_STREQ(an::JsonGetString(doc, "t", "dflt"), "text");
    // Conversion goes one way: strings turn into numbers, but a number is not turned into a
    // string.
    EXPECT_STREQ(an::JsonGetString(doc, "i", "dflt"), "dflt");
    EXPECT_STREQ(an::JsonGetString(doc, "missing", "dflt"), "dflt");
    EXPECT_EQ(an::JsonMember(doc["i"], "x"), nullptr);  // not an object
}
