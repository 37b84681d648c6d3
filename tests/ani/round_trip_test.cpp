/*
 * Sends animations through the JSON and binary forms in both directions and checks that nothing
 * changes on the way. A reader turns a folder, text or bytes into data, a writer turns the data
 * into the other form, and after reading that back SameAniData compares the two and names the
 * first difference it reports. For the stored fixtures the binary output must also match the file
 * byte for byte. Documents that a form cannot hold must make its writer return false with an error
 * text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AniTestSupport.h"
#include "content/ani/AniCompare.h"
#include "content/ani/AniWriterJson.h"
#include "content/ani/AniWriterXani.h"
#include "ani/XaniLayout.h"
#include "support/TestSupport.h"

using namespace ani_test;

namespace {
// Each name is a data folder that must hold both actor.json and actor.xani. The two are compared
// with each other, so a change to the JSON needs the binary made again.
const char* kFixtures[] = {"hero", "twins"};
}

// The same animation through the JSON reader and through json2xani + the
// binary reader: same records, and the same pooled pointers for equal texts.
TEST(RoundTrip, JsonAndItsBinaryFormLoadTheSame) {
    for (const char* name : kFixtures) {
        auto fromJson = loadFolder(an::PARSER_JSON, dataDir(name));
        ASSERT_TRUE(fromJson) << name;
        std::vector<unsigned char> binary;
        std::string error;
        ASSERT_TRUE(an::WriteXani(*fromJson, binary, error)) << error;
        auto fromBinary = loadXaniBytes(binary);
        ASSERT_TRUE(fromBinary) << name;
        std::string difference;
        EXPECT_TRUE(an::SameAniData(*fromJson, *fromBinary, &difference, true)) << name << ": " << difference;

        // The committed actor.xani was made by the tool from actor.json.
        auto committed = loadFolder(an::PARSER_XANI, dataDir(name));
        ASSERT_TRUE(committed) << name;
        EXPECT_TRUE(an::SameAniData(*fromJson, *committed, &difference, true)) << name << ": " << difference;
        // Stricter than comparing records: a writer that changed the order or filling of bytes
        // would fail here even if the result still loaded the same.
        EXPECT_EQ(varn_test::readFile(dataDir(name) + "/actor.xani"),
                  std::string(binary.begin(), binary.end()))
            << name;
    }
}

TEST(RoundTrip, BinaryToJsonAndBackKeepsEverything) {
    for (const char* name : kFixtures) {
        auto fromBinary = loadFolder(an::PARSER_XANI, dataDir(name));
        ASSERT_TRUE(fromBinary) << name;
        std::string json, error, difference;
        ASSERT_TRUE(an::WriteJson(*fromBinary, json, error)) << error;
        auto back = loadJsonText(json);
        ASSERT_TRUE(back) << name;
        EXPECT_TRUE(an::SameAniData(*fromBinary, *back, &difference, true)) << name << ": " << difference;
        // Writing the data that came back from JSON must give the original bytes, so the text form
        // may not lose even the last bit of a float.
        std::vector<unsigned char> again;
        ASSERT_TRUE(an::WriteXani(*back, again, error)) << error;
        EXPECT_EQ(varn_test::readFile(dataDir(name) + "/actor.xani"), std::string(again.begin(), again.end()));
    }
}

TEST(RoundTrip, OddFloatsAndTextsSurviveJson) {
    std::string doc = R"({"ver":"1.1","fps":60,"type":"com","arm":{"name":"odd \"q\" \\ é","nodes":[
        {"name":"n\u0001","img":"","x":0.1,"y":-0.0,"r":1e-40,"cX":3.4028234e38,"tY":0}]},
        "ani":{"actions":{"a":{"name":"a","fr":-3,"data":{"n\u0001":[{"fi":-2,"x":0.3,"y":0.7,"cX":-0.0,"kY":7,
        "cm":0,"b":5,"aa":-4,"fn":9,"lp":1}]}}}},"ani_sub":{}})";
    auto first = loadJsonText(doc);
    ASSERT_TRUE(first);
    std::string json, error, difference;
    ASSERT_TRUE(an::WriteJson(*first, json, error)) << error;
    auto second = loadJsonText(json);
    ASSERT_TRUE(second) << json;
    EXPECT_TRUE(an::SameAniData(*first, *second, &difference, true)) << difference;
    std::vector<unsigned char> binary;
    ASSERT_TRUE(an::WriteXani(*first, binary, error)) << error;
    auto third = loadXaniBytes(binary);
    ASSERT_TRUE(third);
    EXPECT_TRUE(an::SameAniData(*first, *third, &difference, true)) << difference;
}

TEST(RoundTrip, WritersRefuseWhatTheirFormCannotHold) {
    struct Case {
        const char* what;
        std::string from, to;
        bool json;  // the JSON writer refuses; otherwise the binary writer
    } cases[] = {
        {"version over 7 bytes", "\"ver\":\"1.0\"", "\"ver\":\"1.0.0.0.0\"", false},
        {"type the version does not imply", "\"type\":\"ani\"", "\"type\":\"com\"", false},
        {"fps over 16 bits", "\"fps\":24", "\"fps\":70000", false},
        {"negative fps", "\"fps\":24", "\"fps\":-1", false},
    };
    // A smallest document that both writers accept. Each case changes one piece of it, and its
    // "from" text must occur here exactly: if find() failed, replace() would throw.
    const std::string good = R"({"ver":"1.0","fps":24,"type":"ani","arm":{"name":"t","nodes":[{"name":"n"}]},
        "ani":{"actions":{"a":{"name":"a","fr":1}}},"ani_sub":{}})";
    for (const Case& c : cases) {
        std::string doc = good;
        doc.replace(doc.find(c.from), c.from.size(), c.to);
        // The JSON reader takes all four cases, so the refusal comes from the writer. "1.0.0.0.0"
        // has 9 characters against 7, and 70000 is over 65535.
        auto data = loadJsonText(doc);
        ASSERT_TRUE(data) << c.what;
        std::vector<unsigned char> binary;
        std::string error;
        EXPECT_FALSE(an::WriteXani(*data, binary, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        // A refused write leaves no partial output.
        EXPECT_TRUE(binary.empty()) << c.what;
    }
    // 65,536 key frames in one track do not fit the 16-bit count.
    std::string frames = "{\"fi\":0}";
    // One frame stands already and the loop adds 65,535, which makes 65,536, one more than the
    // count can hold.
    for (int i = 1; i < 65536; ++i) frames += ",{}";
    std::string big = good;
    // The 7 characters replaced include the action's closing brace, so the new text closes the
    // track, the data and the action itself.
    big.replace(big.find("\"fr\":1}"), 7, "\"fr\":1,\"data\":{\"n\":[" + frames + "]}}");
    auto data = loadJsonText(big);
    ASSERT_TRUE(data);
    std::vector<unsigned char> binary;
    std::string error;
    EXPECT_FALSE(an::WriteXani(*data, binary, error));
    EXPECT_NE(error.find("65535"), std::string::npos) << error;

    // The JSON form needs an action and finite numbers.
    std::vector<unsigned char> file;
    ASSERT_TRUE(an::WriteXani(*loadJsonText(good), file, error));
    // Offset 121. The document has one action, so clearing this single byte makes the count zero.
    const size_t actionCount = 32 + 8 + 81;
    file[actionCount] = 0;  // no action counted
    auto noAction = loadXaniBytes(file);
    ASSERT_TRUE(noAction);
    std::string json;
    EXPECT_FALSE(an::WriteJson(*noAction, json, error));
    // Written afresh, because the earlier bytes were patched.
    ASSERT_TRUE(an::WriteXani(*loadJsonText(good), file, error));
    // JSON text has no way to spell NaN, so it is put straight into the binary form. The reader
    // lets it through and the JSON writer must refuse it.
    an::xani::writeU32(file.data() + 32 + 8 + 13, 0x7FC00000u);  // node x = NaN
    auto nan = loadXaniBytes(file);
    ASSERT_TRUE(nan);
    EXPECT_FALSE(an::WriteJson(*nan, json, error));
    EXPECT_NE(error.find("finite"), std::string::npos) << error;
}
