/*
 * Checks the binary animation reader, mostly against files built in memory byte by byte. ProbeFile
 * lays out a 32-byte header, then node, action, sub-action and string sections; tests overwrite
 * single fields of the finished bytes and load the result. Their offsets are sums of record sizes:
 * 81 bytes for a node, 12 for an action head, 6 for a track head and 89 for a frame. A change to
 * the layout must change ProbeFile and these sums together. Other tests load the hero fixture or
 * record which file names the readers ask for.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "AniTestSupport.h"
#include "content/ani/AniCompare.h"
#include "content/ani/AniWriterXani.h"
#include "ani/XaniLayout.h"
#include "engine/platform/FileUtils.h"
#include "support/TestSupport.h"

using namespace ani_test;

namespace {

// A hand-made file laid out field by field, with distinct values in every
// slot so that a misplaced offset shows.
struct ProbeFile {
    // The file as built so far. Positions such as 28 or nodes + 4 count from its first byte.
    Bytes b;
    std::string strings{'\0'};  // "" at reference 0, as the writer does
    std::map<std::string, uint32_t> refs{{"", 0}};

    // Gives the byte offset of a text in the string data and adds the text on first use; a
    // repeated text shares its first copy. The empty text takes byte 0, so "probe" gets 1 and the
    // next new text gets 1 + 6 = 7. The order of first use fixes the string section, which has to
    // match the writer's order for the byte comparison to hold.
    uint32_t ref(const std::string& s) {
        auto found = refs.find(s);
        if (found != refs.end()) return found->second;
        uint32_t r = static_cast<uint32_t>(strings.size());
        strings += s;
        strings += '\0';
        refs[s] = r;
        return r;
    }
    // Writes one node of 81 bytes: 13 up to the type, fifteen 4-byte slots to 73, effectHeight to
    // 77 and the child count to 81. Tests reach the child count at offset 77. Seed 1 gives 1.25
    // for the first slot and 4.75 for the fifteenth; quarters are exact in a float, so the checks
    // can compare with ==.
    void node(const std::string& name, const std::string& img, int seed, uint32_t children) {
        b.u32(ref(name)).u32(ref(img)).u8(1).i32(seed);
        for (int i = 1; i <= 15; ++i) {
            if (i == 7) b.i32(seed * 100 + i);  // zOrder sits among the floats
            else b.f32(static_cast<float>(seed) + i / 4.0f);
        }
        b.f32(static_cast<float>(seed) + 0.125f);  // effectHeight
        b.u32(children);
    }
    // Writes one frame of 89 bytes. Bit 0 of bits is visible and bit 1 is tween. With seed 5 the
    // floats run from 5.125 to 5.875, the colour fields from 50 to 58 and the sub-action fields
    // from 6 to 8, so two swapped fields cannot give the expected values.
    void frame(int seed, const std::string& sub, uint8_t bits) {
        uint32_t subRef = ref(sub);
        b.u8(bits).i32(seed);
        for (int i = 1; i <= 7; ++i) b.f32(static_cast<float>(seed) + i / 8.0f);
        for (int i = 0; i < 9; ++i) b.i32(seed * 10 + i);
        b.u32(subRef).i32(seed + 1).i32(seed + 2).i32(seed + 3).u32(0x5A);
    }

    // Appends to b, so it can be called once per ProbeFile; a second call would put another file
    // behind the first. Sizes that are not known yet are written as 0 and patched when their
    // section is complete.
    std::vector<unsigned char> build() {
        // The lengths are given because the version field holds NULs, at which a plain C string
        // would end: three characters and five NULs fill its 8 bytes.
        b.text("XANI", 4).text("1.0\0\0\0\0\0", 8);
        // Magic and version take 12 bytes, the name 4, the frame rate 2 and the filler 10, which
        // puts the string section's offset at byte 28 and the end of the header at 32.
        b.u32(ref("probe")).u16(0xABCD).zeros(10);
        b.u32(0);  // string section offset, patched below
        // node section: root { c1 { g1 }, c2 }
        size_t nodes = b.size();
        b.u32(1).u32(0);
        // Nodes are stored in pre-order with no links between them. The child count is what tells
        // the reader how many of the following subtrees belong to a node.
        node("root", "root.png", 1, 2);
        node("c1", "c1.png", 2, 1);
        node("g1", "g1.png", 3, 0);
        node("c2", "c2.png", 4, 0);
        // The byte count leaves out the 8 bytes of the two counts themselves, so four nodes give 4
        // x 81 = 324.
        b.putU32(nodes + 4, static_cast<uint32_t>(b.size() - nodes - 8));
        // actions: "act" with a track of 1 frame and a track of 0 frames; "empty" with no track
        size_t actions = b.size();
        b.u32(2).u32(0);
        // An action head is its name, length and track count; each track then has its name, a
        // 16-bit frame count and its frames. The empty track and the empty action are there to
        // show that a record without content still takes its own bytes.
        b.u32(ref("act")).i32(7).u32(2);
        b.u32(ref("root")).u16(1);
        frame(5, "spark", 0x01);
        b.u32(ref("c1")).u16(0);
        b.u32(ref("empty")).i32(0).u32(0);
        b.putU32(actions + 4, static_cast<uint32_t>(b.size() - actions - 8));
        b.u32(0).u32(0);  // no sub-action
        size_t stringSection = b.size();
        // This section comes last because each ref call above may still add a text. The count
        // includes the empty text at reference 0.
        b.u32(static_cast<uint32_t>(refs.size())).u32(static_cast<uint32_t>(strings.size()));
        b.text(strings.data(), strings.size());
        b.putU32(28, static_cast<uint32_t>(stringSection));
        return b.vec();
    }
};

}  // namespace

// Root is the node with seed 1 and the frame has seed 5, so each expected value can be worked out
// from ProbeFile: the fourth float of root is 1 + 4 / 4 = 2.
TEST(XaniReader, ReadsEveryFieldFromItsOffset) {
    ProbeFile probe;
    std::vector<unsigned char> file = probe.build();
    auto data = loadXaniBytes(file);
    ASSERT_TRUE(data);
    EXPECT_STREQ(data->Name(), "probe");
    EXPECT_STREQ(data->Version(), "1.0");
    EXPECT_STREQ(data->Type(), "ani");
    // The value is above 32767, so a frame rate read as a signed 16-bit number would come out
    // negative.
    EXPECT_EQ(data->FPS(), 0xABCD);
    // This counts the whole tree, while GetNodes holds the top level with its single root.
    EXPECT_EQ(data->NodeCount(), 4);
    ASSERT_EQ(data->GetNodes().size(), 1u);
    const an::AniNodeData& root = data->GetNodes()[0];
    EXPECT_STREQ(root.name, "root");
    EXPECT_STREQ(root.img, "root.png");
    EXPECT_TRUE(root.visible);
    EXPECT_EQ(root.type, 1);
    EXPECT_EQ(root.x, 1.25f);
    EXPECT_EQ(root.y, 1.5f);
    EXPECT_EQ(root.anchorX, 1.75f);
    EXPECT_EQ(root.anchorY, 2.0f);
    EXPECT_EQ(root.effectAnchorX, 2.25f);
    EXPECT_EQ(root.effectAnchorY, 2.5f);
    // The seventh slot is an integer, 1 x 100 + 7. Read as a float, or one slot off, it could not
    // come out as 107.
    EXPECT_EQ(root.zOrder, 107);
    EXPECT_EQ(root.rotation, 3.0f);
    EXPECT_EQ(root.scaleX, 3.25f);
    EXPECT_EQ(root.scaleY, 3.5f);
    EXPECT_EQ(root.rotationX, 3.75f);
    EXPECT_EQ(root.rotationY, 4.0f);
    EXPECT_EQ(root.effectX, 4.25f);
    EXPECT_EQ(root.effectY, 4.5f);
    EXPECT_EQ(root.effectWidth, 4.75f);
    EXPECT_EQ(root.effectHeight, 1.125f);
    // Pre-order: root's subtree is c1, g1, c2.
    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_STREQ(root.children[0].name, "c1");
    ASSERT_EQ(root.children[0].children.size(), 1u);
    EXPECT_STREQ(root.children[0].children[0].name, "g1");
    EXPECT_TRUE(root.children[0].children[0].children.empty());
    EXPECT_STREQ(root.children[1].name, "c2");
    EXPECT_EQ(root.children[1].type, 4);

    ASSERT_EQ(data->GetActions().size(), 2u);
    EXPECT_EQ(data->ActionFrameCount(), 1);
    EXPECT_EQ(data->SubActionFrameCount(), 0);
    const an::AniActionInfo& act = data->GetActions()[0];
    EXPECT_STREQ(act.name, "act");
    EXPECT_EQ(act.length, 7);
    ASSERT_EQ(act.tracks.size(), 2u);
    EXPECT_STREQ(act.tracks[1].name, "c1");
    EXPECT_TRUE(act.tracks[1].frames.empty());
    ASSERT_EQ(act.tracks[0].frames.size(), 1u);
    const an::AniFrameData& f = act.tracks[0].frames[0];
    EXPECT_TRUE(f.visible);
    // The frame was written with bits 0x01, so visible is on and tween is off.
    EXPECT_FALSE(f.tween);
    EXPECT_EQ(f.frameIndex, 5);
    EXPECT_EQ(f.x, 5.125f);
    EXPECT_EQ(f.y, 5.25f);
    EXPECT_EQ(f.scaleX, 5.375f);
    EXPECT_EQ(f.scaleY, 5.5f);
    EXPECT_EQ(f.rotation, 5.625f);
    EXPECT_EQ(f.rotationX, 5.75f);
    EXPECT_EQ(f.rotationY, 5.875f);
    EXPECT_EQ(f.alphaPercent, 50);
    EXPECT_EQ(f.alphaOffset, 51);
    EXPECT_EQ(f.redPercent, 52);
    EXPECT_EQ(f.redOffset, 53);
    EXPECT_EQ(f.greenPercent, 54);
    EXPECT_EQ(f.greenOffset, 55);
    EXPECT_EQ(f.bluePercent, 56);
    EXPECT_EQ(f.blueOffset, 57);
    EXPECT_EQ(f.colorMode, 58);
    EXPECT_STREQ(f.subName, "spark");
    EXPECT_EQ(f.subFirstFrame, 6);
    EXPECT_EQ(f.subFrameCount, 7);
    EXPECT_EQ(f.subPlayMode, 8);
    EXPECT_EQ(f.flags, 0x5Au);
    EXPECT_TRUE(data->GetActions()[1].tracks.empty());
    // 12 bytes for the empty action, 6 for the empty track: the records
    // after them were found, so the sizes were right.
}

// Reads the probe and writes it again. Equal bytes need the same order of strings, the same counts
// and zeros in the filler, so ProbeFile has to follow the writer in all of these, not just be
// readable.
TEST(XaniReader, TheWriterProducesTheSameBytes) {
    ProbeFile probe;
    std::vector<unsigned char> file = probe.build();
    auto data = loadXaniBytes(file);
    ASSERT_TRUE(data);
    std::vector<unsigned char> written;
    std::string error;
    ASSERT_TRUE(an::WriteXani(*data, written, error)) << error;
    EXPECT_EQ(written, file);
}

TEST(XaniReader, OnlyTheLowTwoFlagBitsAreRead) {
    ProbeFile probe;
    std::vector<unsigned char> file = probe.build();
    // First frame record: header 32, node section 8 + 4 x 81, action section 8, action 12, track 6.
    size_t frame = 32 + 8 + 4 * 81 + 8 + 12 + 6;
    // 0xFE is 1111 1110 in binary. The offset adds up to 390, the frame's first byte; one byte
    // off, the test would damage a neighbouring field instead.
    file[frame] = 0xFE;  // tween on, visible off, other bits noise
    auto data = loadXaniBytes(file);
    ASSERT_TRUE(data);
    const an::AniFrameData& f = data->GetActions()[0].tracks[0].frames[0];
    EXPECT_FALSE(f.visible);
    EXPECT_TRUE(f.tween);
}

// The file stores no type, so the reader works it out from the version. "1.10" gives "ani"
// although it begins with "1.1", so the whole text has to be compared and not its start. An
// unknown or empty version also gives "ani".
TEST(XaniReader, VersionDecidesTheType) {
    struct Case {
        const char* version;
        const char* type;
    } cases[] = {{"1.0", "ani"}, {"1.1", "com"}, {"1.2", "com"}, {"1.3", "ani"}, {"1.10", "ani"}, {"", "ani"}};
    for (const Case& c : cases) {
        ProbeFile probe;
        std::vector<unsigned char> file = probe.build();
        // The field is cleared first; otherwise the shorter versions would keep the tail of the
        // "1.0" that build wrote, and the empty one would not be empty.
        std::memset(file.data() + 4, 0, 8);
        std::memcpy(file.data() + 4, c.version, std::strlen(c.version));
        auto data = loadXaniBytes(file);
        ASSERT_TRUE(data) << c.version;
        EXPECT_STREQ(data->Version(), c.version);
        EXPECT_STREQ(data->Type(), c.type) << c.version;
    }
}

TEST(XaniReader, AVersionFillingAllEightBytesStaysInsideThem) {
    ProbeFile probe;
    std::vector<unsigned char> file = probe.build();
    // The next field holds the name's reference, which is 1 and not 0, so a read that ran on past
    // the eighth byte would pick it up as part of the version.
    std::memcpy(file.data() + 4, "12345678", 8);  // no NUL inside the field
    auto data = loadXaniBytes(file);
    ASSERT_TRUE(data);
    EXPECT_STREQ(data->Version(), "12345678");
}

// Three bad references of different kinds go into one file, and a fourth name is left alone to
// show that a bad reference costs its own text and nothing else.
TEST(XaniReader, StringReferencesOutsideTheDataGiveTheEmptyString) {
    ProbeFile probe;
    std::vector<unsigned char> file = probe.build();
    // The finished bytes go back into a Bytes so that getU32 and putU32 can read and patch them in
    // place.
    Bytes view;
    view.vec() = file;
    size_t stringSection = view.getU32(28);
    uint32_t dataBytes = view.getU32(stringSection + 4);
    // The header takes 32 bytes and the section's counts 8, so the root's name is at 40, its image
    // at 44 and the name of c1, the second node, at 40 + 81 = 121.
    size_t rootName = 32 + 8;
    size_t rootImg = rootName + 4;
    size_t c1Name = rootName + 81;
    view.putU32(rootName, dataBytes);           // exactly the byte count
    view.putU32(rootImg, 0xFFFFFFFFu);          // far beyond
    // Cut the string data's last NUL off: the last text runs to the end
    // of the data without a terminator.
    view.putU32(stringSection + 4, dataBytes - 1);
    uint32_t lastRef = 0;
    // References grow as texts are added, so the largest belongs to the last text, the one whose
    // terminator was cut off.
    for (auto& r : probe.refs) lastRef = std::max(lastRef, r.second);
    view.putU32(c1Name, lastRef);
    // The string data ends the file, so the buffer is shortened by the same byte and the cut text
    // really runs up to its edge.
    auto data = loadXaniBytes(view.vec().data(), view.vec().size() - 1);
    ASSERT_TRUE(data);
    EXPECT_STREQ(data->GetNodes()[0].name, "");
    EXPECT_STREQ(data->GetNodes()[0].img, "");
    // A text with no end inside the data is treated like a bad reference: it reads as empty, not
    // as the characters that are there.
    EXPECT_STREQ(data->GetNodes()[0].children[0].name, "");
    EXPECT_STREQ(data->GetNodes()[0].children[1].name, "c2");
}

TEST(XaniReader, AFolderWithOrWithoutTrailingSlashReadsTheSameFile) {
    auto plain = loadFolder(an::PARSER_XANI, dataDir("hero"));
    auto slashed = loadFolder(an::PARSER_XANI, dataDir("hero") + "/");
    ASSERT_TRUE(plain);
    ASSERT_TRUE(slashed);
    std::string difference;
    EXPECT_TRUE(an::SameAniData(*plain, *slashed, &difference, true)) << difference;
    EXPECT_STREQ(plain->Name(), "hero");
}

// The folder exists but holds no animation file; a null path must fail in the same way. Afterwards
// the getters have to give empty texts and zeros, as callers may ask before they notice the
// failure.
TEST(XaniReader, AMissingFileLeavesTheReaderEmpty) {
    varn_test::ScratchDir dir;
    an::AniParserXani parser;
    EXPECT_FALSE(parser.Parser(dir.path().c_str()));
    EXPECT_FALSE(parser.Parser(nullptr));
    EXPECT_STREQ(parser.GetName(), "");
    EXPECT_STREQ(parser.GetVersion(), "");
    EXPECT_STREQ(parser.GetType(), "");
    EXPECT_EQ(parser.FPS(), 0);
    // Starts with three nodes to show that FillNodes empties the vector even when it has nothing
    // to put in.
    std::vector<an::AniNodeData> nodes(3);
    EXPECT_EQ(parser.FillNodes(nodes), 0);
    EXPECT_TRUE(nodes.empty());
    std::vector<an::AniActionInfo> actions;
    EXPECT_EQ(parser.FillActions(actions), 0);
    an::AniData data;
    // Init takes the parser's failure over, so no half-filled animation comes out of a failed
    // read.
    EXPECT_FALSE(data.Init(&parser));
}

TEST(XaniReader, NoNodeFailsInitAndNoActionIsFine) {
    Bytes noNode;
    // The string section starts at 56: the header's 32 bytes and three sections of 8 bytes each
    // that hold nothing but their two zero counts.
    noNode.text("XANI1.0\0\0\0\0\0", 12).u32(0).u16(24).zeros(10).u32(56);
    noNode.u32(0).u32(0).u32(0).u32(0).u32(0).u32(0);  // three empty sections
    noNode.u32(0).u32(1).u8(0);                         // strings: ""
    EXPECT_FALSE(loadXaniBytes(noNode.vec()));

    ProbeFile probe;
    std::vector<unsigned char> file = probe.build();
    Bytes view;
    view.vec() = file;
    size_t actions = 32 + 8 + 4 * 81;
    // The section's byte count is left alone, so the file still parses and the sections after it
    // are still found.
    view.putU32(actions, 0);  // the action records stay, but none is counted
    auto data = loadXaniBytes(view.vec());
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->GetActions().empty());
    EXPECT_EQ(data->ActionFrameCount(), 0);
    // With no action counted, the memory figure comes down to the four nodes.
    EXPECT_EQ(data->Mem(), 4 * an::AniData::kNodeMem);
}

// Every prefix of a valid file is refused or read inside the buffer (the
// string section comes last, so all of them are refused).
TEST(XaniReader, EveryPrefixOfAFileIsRefusedWithinBounds) {
    // Uses the fixture and not the probe, so the cuts also fall inside the records of a real file.
    std::string file = varn_test::readFile(dataDir("hero") + "/actor.xani");
    ASSERT_FALSE(file.empty());
    const auto* bytes = reinterpret_cast<const unsigned char*>(file.data());
    for (size_t size = 0; size < file.size(); ++size) EXPECT_FALSE(loadXaniBytes(bytes, size)) << size;
    // The full length must load; otherwise the refusals above could come from a fault in the
    // fixture.
    EXPECT_TRUE(loadXaniBytes(bytes, file.size()));
}

// Counts that claim more records than their section holds: filling stops at
// the first record that does not fit and keeps the ones before it.
TEST(XaniReader, OverclaimedCountsStopAtTheFirstRecordThatDoesNotFit) {
    // These add up to 32, 40, 364, 372 and 384, in the order of the lines.
    const size_t nodeSection = 32;
    const size_t root = nodeSection + 8;
    const size_t actionSection = root + 4 * 81;
    const size_t act = actionSection + 8;
    const size_t rootTrack = act + 12;
    // The last three fields are what filling must deliver from the damaged file: nodes in the
    // whole tree, actions in the list and key frames in total.
    struct Case {
        const char* what;
        size_t offset;
        uint32_t value;
        bool isU16;
        int32_t nodes;
        size_t actions;
        int32_t frames;
    } cases[] = {
        {"top-level count", nodeSection, 1000, false, 4, 2, 1},
        {"root child count", root + 77, 0xFFFFFFFFu, false, 4, 2, 1},
        {"grandchild claims children", root + 3 * 81 - 81 + 77, 5, false, 4, 2, 1},
        {"action count", actionSection, 0x7FFFFFFFu, false, 4, 2, 1},
        {"track count", act + 8, 0xFFFFFFFFu, false, 4, 0, 0},
        {"frame count", rootTrack + 4, 0xFFFF, true, 4, 0, 0},
    };
    // When the grandchild claims 5 children, c2 is taken as one of them: the tree changes shape
    // but still has 4 nodes. A bad track or frame count makes the whole action "act" fail to fit,
    // so it is dropped with the track already read, and the action after it is not reached; hence
    // 0 actions and 0 frames.
    for (const Case& c : cases) {
        ProbeFile probe;
        std::vector<unsigned char> file = probe.build();
        // A frame count has 16 bits, low byte first. Writing 32 bits here would also overwrite the
        // start of the frame behind it.
        if (c.isU16) {
            file[c.offset] = static_cast<unsigned char>(c.value);
            file[c.offset + 1] = static_cast<unsigned char>(c.value >> 8);
        } else {
            an::xani::writeU32(file.data() + c.offset, c.value);
        }
        // The parser is used directly and not through loadXaniBytes, so that each fill can be
        // checked on its own.
        an::AniParserXani parser;
        auto* copy = new unsigned char[file.size()];
        std::memcpy(copy, file.data(), file.size());
        // Parsing still succeeds: a wrong record count shows up while filling, whereas a wrong
        // byte count fails at once, as the next test shows.
        ASSERT_TRUE(parser.ParseBuffer(copy, file.size())) << c.what;
        std::vector<an::AniNodeData> nodes;
        std::vector<an::AniActionInfo> actions;
        EXPECT_EQ(parser.FillNodes(nodes), c.nodes) << c.what;
        int32_t frames = parser.FillActions(actions);
        EXPECT_EQ(actions.size(), c.actions) << c.what;
        EXPECT_EQ(frames, c.frames) << c.what;
    }
}

// Byte counts and offsets are what lead from section to section, so a bad one fails the whole
// file. The large values also guard the arithmetic: in 32 bits, 40 + 0xFFFFFFF0 wraps round to 24,
// which would look like a place inside the file.
TEST(XaniReader, SectionsThatRunPastTheEndFailParser) {
    const size_t nodeSection = 32;
    const size_t actionSection = nodeSection + 8 + 4 * 81;
    struct Case {
        const char* what;
        size_t offset;
        uint32_t value;
    } cases[] = {
        {"node byte count", nodeSection + 4, 0xFFFFFFF0u},
        {"action byte count", actionSection + 4, 0x7FFFFFFFu},
        {"string section offset", 28, 0xFFFFFFFFu},
        {"string section near the end", 28, 0},  // patched to size - 4 below
    };
    for (const Case& c : cases) {
        ProbeFile probe;
        std::vector<unsigned char> file = probe.build();
        // A value of 0 in the table stands for "depends on the file size". Size minus 4 leaves 4
        // bytes, while the string section needs 8 for its two counts alone.
        uint32_t value = c.value ? c.value : static_cast<uint32_t>(file.size() - 4);
        an::xani::writeU32(file.data() + c.offset, value);
        EXPECT_FALSE(loadXaniBytes(file)) << c.what;
    }
}

// Nesting is cut at the limit and the load still succeeds, so a deep file cannot drive the
// reader's recursion or tree depth without end.
TEST(XaniReader, TreesNestedPastTheLimitStopThere) {
    // A chain of nodes, each the only child of the one before.
    const int depth = an::kMaxNodeDepth + 10;
    Bytes b;
    b.text("XANI1.0\0\0\0\0\0", 12).u32(0).u16(24).zeros(10).u32(0);
    b.u32(1).u32(81u * depth);
    for (int i = 0; i < depth; ++i) {
        // Two references, the visible byte, 68 zero bytes and the child count make the 81 bytes of
        // a node. Each node claims one child except the last, so the chain is valid in itself and
        // the limit is what ends it.
        b.u32(0).u32(0).u8(1).zeros(68).u32(i + 1 < depth ? 1 : 0);
    }
    b.u32(0).u32(0).u32(0).u32(0);
    size_t strings = b.size();
    b.u32(1).u32(1).u8(0);
    // The header was written with 0 here, because the start of the strings depends on the depth.
    b.putU32(28, static_cast<uint32_t>(strings));
    auto data = loadXaniBytes(b.vec());
    ASSERT_TRUE(data);
    // Of the limit plus 10 nodes, the ten deepest are left out.
    EXPECT_EQ(data->NodeCount(), an::kMaxNodeDepth);
}

// Watches the names through the read hook, so no folder has to exist. The list also shows that
// each call to Parser asks for one file, once.
TEST(AniReaders, TheFileNameGetsExactlyOneSlash) {
    std::vector<std::string> asked;
    // The hook captures the local list by reference and is set on the shared instance, so it has
    // to be removed before the test ends; otherwise a later read would write to a list that is
    // gone.
    engine::FileUtils::instance().setFileReadHook([&](const std::string& name, const char*, size_t* size) {
        asked.push_back(name);
        *size = 0;
        // The cast gives the lambda a pointer to unsigned char as its return type; a bare nullptr
        // would make it std::nullptr_t. Null with size 0 stands for a file that could not be read.
        return static_cast<unsigned char*>(nullptr);
    });
    an::AniParserXani xani;
    an::AniParserJson json;
    xani.Parser("no_such_folder");
    xani.Parser("no_such_folder/");
    json.Parser("no_such_folder");
    json.Parser("no_such_folder/");
    // The names are compared after the hook is gone, so even a failed check leaves the shared
    // instance as it was for the next test.
    engine::FileUtils::instance().setFileReadHook(nullptr);
    std::vector<std::string> expected{"no_such_folder/actor.xani", "no_such_folder/actor.xani",
                                      "no_such_folder/actor.json", "no_such_folder/actor.json"};
    EXPECT_EQ(asked, expected);
}
