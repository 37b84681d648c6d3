// Layout files: the tree and its typed properties, sub-files, members and
// callbacks, loaders that subclasses override, custom values, and every
// kind of bad input reported with its file and line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "LayoutTestOwner.h"
#include "engine/layout/LayoutAnimationManager.h"
#include "engine/layout/LayoutReader.h"
#include "engine/layout/LayoutValue.h"
#include "engine/scene/Layer.h"
#include "engine/sprites/Sprite.h"
#include "engine/ui/ScrollView.h"
#include "support/TestSupport.h"

using namespace engine;

namespace {

// A node kind of the test's own with a callback property.
class Pad : public Node {
public:
    // The new Pad is handed to the autorelease pool, so it stays alive only until the pool drains
    // unless a parent has retained it by then. The tests that build trees rely on this and never
    // release a node themselves.
    static Pad* create() {
        auto* p = new Pad();
        p->init();
        p->autorelease();
        return p;
    }
    // Empty until PadLoader stores the callback of an "onTap" property here; the caller has to
    // test it before calling it.
    LayoutCallback onTap;
};

// Teaches the reader about Pad in two steps: createNode supplies the instance, and the callback
// hook stores the one property the base loader does not know.
class PadLoader : public NodeLoader {
public:
    static PadLoader* create() {
        auto* l = new PadLoader();
        l->autorelease();
        return l;
    }
    // Neither the parent nor the reader matters to the choice of node, so both arguments go
    // unnamed.
    Node* createNode(Node*, LayoutReader*) override { return Pad::create(); }
    // Takes "onTap" for itself and passes any other name to the base class, so that inherited
    // callback properties keep working. The true result says the property was handled. The
    // static_cast holds because createNode of this same loader made the node, even when the loader
    // is registered under another class name, as one test does with "Node".
    bool onHandlePropTypeCallback(Node* node, Node* parent, const std::string& name, const LayoutCallback& value,
                                  LayoutReader* reader) override {
        if (name != "onTap") return NodeLoader::onHandlePropTypeCallback(node, parent, name, value, reader);
        static_cast<Pad*>(node)->onTap = value;
        return true;
    }
};

using Owner = varn_test::RecordingOwner;

// Each test gets a fresh scratch directory, log capture, library, reader and owner, so files and
// messages of one test cannot satisfy the checks of another.
class Layouts : public varn_test::EngineTest {
protected:
    // The base set-up runs first because the engine has to exist before its objects are made.
    // "Pad" is registered on top of the default loaders, and the same owner is passed twice: once
    // to receive assigned members and once to resolve callback names.
    void SetUp() override {
        EngineTest::SetUp();
        library = NodeLoaderLibrary::newDefaultNodeLoaderLibrary();
        library->registerNodeLoader("Pad", PadLoader::create());
        reader = LayoutReader::create(library, &owner, &owner);
    }
    // Files go to the scratch directory, where a layout finds the sub-files a test wrote beside
    // it. The size stands in for the root's parent: a root of "100 100 percent" comes out as 1000
    // x 500, and the position checks below build on that.
    Node* read(const std::string& name, const std::string& text) {
        scratch.write(name, text);
        return reader->readNodeGraphFromFile(scratch.file(name), nullptr, Size(1000, 500));
    }
    // Searches for a substring in what was logged since the capture began or was last cleared, so
    // a test may name just the telling part of a message.
    bool logged(const std::string& text) const { return capture.contains(text); }

    varn_test::ScratchDir scratch;
    varn_test::LogCapture capture;
    NodeLoaderLibrary* library = nullptr;
    LayoutReader* reader = nullptr;
    Owner owner;
};

TEST_F(Layouts, BuildsTheTreeWithTypedPropertiesMembersAndCallbacks) {
    // The sub-file has to be on disk before the main file is read, since the reader opens it on
    // meeting the "container" property.
    scratch.write("list.layout",
                  "layout 1\n"
                  "node Layer\n"
                  "  prop contentSize size 300 900\n"
                  "  node Node as first\n"
                  "    prop position position 10 850\n"
                  "    assign owner first\n"
                  "  end\n"
                  "end\n");
    // One line for each kind of property value. The quoted name holds escaped quotes, the trailing
    // comment on the version line must be skipped, and "Pad" is reachable only through the loader
    // registered in SetUp.
    Node* root = read("screen.layout",
                      "layout 1   # version\n"
                      "node Layer as root\n"
                      "  prop contentSize size 100 100 percent\n"
                      "  node Node as panel\n"
                      "    prop position position 50 25 percent\n"
                      "    prop anchorPoint point 0.5 0.5\n"
                      "    prop contentSize size 400 200\n"
                      "    prop scale scale 2 3\n"
                      "    prop rotation degrees 45\n"
                      "    prop tag int 7\n"
                      "    prop visible check false\n"
                      "    prop color color 10 20 30\n"
                      "    prop opacity opacity 128\n"
                      "    prop name string \"the \\\"panel\\\"\"\n"
                      "    custom speed float 1.5\n"
                      "    custom label string \"12\"\n"
                      "    assign owner panel\n"
                      "    node Pad\n"
                      "      prop tag int 9\n"
                      "      prop onTap callback owner onTap\n"
                      "    end\n"
                      "  end\n"
                      "  node ScrollView as list\n"
                      "    prop contentSize size 300 200\n"
                      "    prop direction intlabel 1\n"
                      "    prop clipsToBounds check false\n"
                      "    prop bounces check false\n"
                      "    prop container layout \"list.layout\"\n"
                      "    assign owner list\n"
                      "  end\n"
                      "end\n");
    // A null root ends the test here, before the lines below dereference it.
    ASSERT_NE(root, nullptr);
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(reader->errors().empty()) << reader->errors().front();
    EXPECT_EQ(root->getContentSize(), Size(1000, 500));
    ASSERT_EQ(root->getChildrenCount(), 2u);

    Node* panel = owner.members["panel"];
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getParent(), root);
    // Percent positions are taken from the parent's content size: 50 % of 1000 is 500 and 25 % of
    // 500 is 125. The root's own size must therefore be settled before its children are read.
    EXPECT_EQ(panel->getPosition(), Vec2(500, 125));
    EXPECT_EQ(panel->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(panel->getContentSize(), Size(400, 200));
    EXPECT_EQ(panel->getScaleX(), 2);
    EXPECT_EQ(panel->getScaleY(), 3);
    EXPECT_EQ(panel->getRotation(), 45);
    EXPECT_EQ(panel->getTag(), 7);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(panel->getColor(), Color3B(10, 20, 30));
    EXPECT_EQ(panel->getOpacity(), 128);
    // The escaped quotes of the file arrive as plain quotes inside the name.
    EXPECT_EQ(panel->getName(), "the \"panel\"");

    // The cast succeeds only if the registered loader built the child; a plain Node would give
    // null.
    auto* pad = dynamic_cast<Pad*>(panel->getChildren().at(0));
    ASSERT_NE(pad, nullptr);
    ASSERT_TRUE(pad->onTap);
    // The pad is passed as the sender, and the owner records the callback's name with the sender's
    // tag. The 9 in "onTap@9" thus shows that the right node came through, not just that something
    // was called.
    pad->onTap(pad);
    EXPECT_EQ(owner.calls, std::vector<std::string>{"onTap@9"});

    auto* list = dynamic_cast<ScrollView*>(owner.members["list"]);
    ASSERT_NE(list, nullptr);
    // On a ScrollView the contentSize property sets the visible window, while the size of what
    // scrolls comes from the container, checked further down as 300 x 900.
    EXPECT_EQ(list->getViewSize(), Size(300, 200));
    EXPECT_EQ(list->getDirection(), ScrollViewDirection::Vertical);
    EXPECT_FALSE(list->isClippingToBounds());
    EXPECT_FALSE(list->isBounceable());
    // The sub-file's root is the container; its members reach the same owner.
    ASSERT_NE(owner.members["first"], nullptr);
    EXPECT_EQ(owner.members["first"]->getParent(), list->getContainer());
    // This size was written on the root of list.layout, which shows that the sub-file's root
    // became the container itself and was not wrapped in another node.
    EXPECT_EQ(list->getContainerSize(), Size(300, 900));
    // The names stand in reading order. "first" comes before "list" because the container line,
    // which pulls in the sub-file, stands above the line that assigns the list.
    EXPECT_EQ(reader->getOwnerOutletNames(), (std::vector<std::string>{"panel", "first", "list"}));
    EXPECT_EQ(reader->getOwnerCallbackNames(), std::vector<std::string>{"onTap"});

    // Custom values with their typed getters.
    LayoutAnimationManager* manager = reader->getAnimationManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(LayoutAnimationManager::fromNode(root), manager);
    // Custom values are kept by the manager under the node they were written on; the node itself
    // knows nothing of them.
    Dictionary* customs = manager->getCustomProperties(panel);
    ASSERT_NE(customs, nullptr);
    auto* speed = dynamic_cast<LayoutValue*>(customs->objectForKey("speed"));
    auto* label = dynamic_cast<LayoutValue*>(customs->objectForKey("label"));
    ASSERT_TRUE(speed && label);
    // The stored type is the one named in the file, but each getter converts: the float 1.5 reads
    // as integer 1 (cut, not rounded), as true, and as the text "1.5". The string "12" reads as
    // the number 12 in turn.
    EXPECT_EQ(speed->getType(), LayoutValue::Type::Float);
    EXPECT_FLOAT_EQ(speed->getFloatValue(), 1.5f);
    EXPECT_EQ(speed->getIntValue(), 1);
    EXPECT_TRUE(speed->getBoolValue());
    EXPECT_EQ(speed->getStringValue(), "1.5");
    EXPECT_EQ(label->getIntValue(), 12);
    EXPECT_EQ(label->getByteValue(), 12);
    // A node without custom lines yields null, not an empty dictionary, so callers must check
    // before looking up a key.
    EXPECT_EQ(manager->getCustomProperties(root), nullptr);
}

// A negative blend factor is refused like any value out of its range, and
// whole numbers at the edge of their range reach the node as written (the
// largest int does not round past it on its way through a float).
TEST_F(Layouts, BlendFactorsAndIntegersAtTheirLimits) {
    // The bad blend line stands first on purpose: the tag line after it shows that reading goes on
    // past a refused property.
    Node* root = read("range.layout",
                      "layout 1\n"
                      "node Sprite as s\n"
                      "  prop blendFunc blend -1 771\n"
                      "  prop tag int 2147483647\n"
                      "end\n");
    ASSERT_NE(root, nullptr);
    // Exactly one error means the second line passed. It also guards the index [0] below.
    ASSERT_EQ(reader->errors().size(), 1u);
    EXPECT_NE(reader->errors()[0].find("range.layout:3: property 'blendFunc': '-1' is not a blend factor (0 … 65535)"),
              std::string::npos)
        << reader->errors()[0];
    auto* sprite = dynamic_cast<Sprite*>(root);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getBlendFunc(), BlendFunc{}) << "the refused line changes nothing";
    // A float near this size has steps of 128 or more, so 2147483647 would become 2147483648, one
    // past the largest int. The exact match shows the value kept its integer form.
    EXPECT_EQ(sprite->getTag(), std::numeric_limits<int>::max());
}

// The reader looks loaders up in the shared library at read time, so changes made after the reader
// was created still count.
TEST_F(Layouts, LoadersAreRegisteredReplacedAndUnregisteredByClassName) {
    EXPECT_NE(library->getNodeLoader("ScrollView"), nullptr);
    // Undoes the registration made in SetUp; the same file would otherwise give a root with one
    // child.
    library->unregisterNodeLoader("Pad");
    Node* root = read("a.layout", "layout 1\nnode Node\n  node Pad\n  end\nend\n");
    ASSERT_NE(root, nullptr);
    // The unknown child is dropped together with its "end", and the root around it survives.
    EXPECT_EQ(root->getChildrenCount(), 0u);
    EXPECT_TRUE(logged("a.layout:3: unknown class 'Pad'"));
    // Replacing the loader of a class changes what every later read builds.
    library->registerNodeLoader("Node", PadLoader::create());
    root = read("b.layout", "layout 1\nnode Node\nend\n");
    EXPECT_NE(dynamic_cast<Pad*>(root), nullptr);
}

// Each case is a whole file with one fault. The reader must log the fault at its line, record an
// error, and still return whatever part of the tree could be built.
TEST_F(Layouts, BadInputIsReportedWithFileAndLineAndTheSoundPartIsKept) {
    // The logged text is joined directly to the file name, so it begins with a colon. A fault that
    // belongs to no single line, such as a missing root, has no number after it.
    struct Case {
        const char* text;
        const char* logged;  // after "bad.layout"
        int children;        // of the root; -1: no root
    };
    const Case cases[] = {
        {"layaut 1\nnode Node\nend\n", ":1: not a layout file", -1},
        {"layout 2\nnode Node\nend\n", ":1: format version 2 is newer than this reader (1)", -1},
        {"# only a comment\n", ":1: not a layout file", -1},
        {"layout 1\n", ": the file has no root node", -1},
        {"layout 1\nnode Widget\nend\n", ":2: unknown class 'Widget'", -1},
        // truncated: the tree up to where the file stops
        {"layout 1\nnode Node\n  node Node\n    prop tag int 3\n", ":4: the file ends inside the node opened at line 3", 1},
        {"layout 1\nnode Node\n  node Widget\n    node Node\n    end\n  end\n  node Node\n  end\nend\n",
         ":3: unknown class 'Widget' (node and its children left out)", 1},
        {"layout 1\nnode Node\n  prop position float 3\nend\n", ":3: class 'Node' has no float property 'position'", 0},
        {"layout 1\nnode Node\n  prop size size 1 2\nend\n", ":3: class 'Node' has no size property 'size'", 0},
        {"layout 1\nnode Node\n  prop tag int x\nend\n", ":3: property 'tag': 'x' is not an integer", 0},
        {"layout 1\nnode Node\n  prop tag int 1 2\nend\n", ":3: property 'tag': kind 'int' takes 1 value, not 2", 0},
        {"layout 1\nnode Node\n  prop tag number 1\nend\n", ":3: property 'tag': unknown kind 'number'", 0},
        {"layout 1\nnode Node\n  prop name string \"open\nend\n", ":3: unterminated string", 0},
        {"layout 1\nnode Node\n  prop color color 1 2 300\nend\n", ":3: property 'color': '300' is outside 0", 0},
        {"layout 1\nnode Sprite\n  prop blendFunc blend -71 1\nend\n",
         ":3: property 'blendFunc': '-71' is not a blend factor (0 … 65535)", 0},
        {"layout 1\nnode Node\n  node LayoutFile\n    prop file layout \"nope.layout\"\n  end\nend\n",
         ":4: property 'file': the sub-file 'nope.layout' gave no node", 1},
        {"layout 1\nnode Node\n  node Pad\n    prop onTap callback owner missing\n  end\nend\n",
         ":4: the callback 'missing' names nothing on the owner", 1},
        {"layout 1\nnode Node\nend\nnode Node\nend\n", ":4: a second root node", 0},
        {"layout 1\nnode Node\n  frobnicate\nend\n", ":3: unexpected 'frobnicate' in a node", 0},
        {"layout 1\nnode Node\nend\nsequence in length 1\n  track ghost position\n    key 0 0 0\n  end\nend\n",
         ":5: the track names the node 'ghost', which has no such id", 0},
        {"layout 1\nnode Node as n\nend\nsequence in length 1\n  track n position\n    key 2 0 0\n  end\nend\n",
         ":6: key time 2 outside the sequence's length", 0},
        {"layout 1\nnode Node as n\nend\nsequence in length 1\n  track n opacity\n    key 0 10\n    key 0.5 20 wobble\n"
         "  end\nend\n",
         ":7: unknown easing 'wobble'", 0},
        {"layout 1\nnode Node\nend\nsequence in length 1 next out\nend\n",
         ":4: the sequence 'in' chains to 'out', which does not exist", 0},
    };
    // Numbers the files, so each case reads a name of its own and a message about an earlier file
    // cannot match.
    int index = 0;
    for (const Case& c : cases) {
        // Adds the text of the case to a failure's output, since the line number of the check is
        // the same for all of them.
        SCOPED_TRACE(c.text);
        // Without this, messages piled up from earlier cases would be the first ones shown when a
        // check fails.
        capture.clear();
        const std::string name = "bad" + std::to_string(index++) + ".layout";
        Node* root = read(name, c.text);
        EXPECT_TRUE(logged(name + c.logged)) << (capture.lines().empty() ? "(nothing logged)" : capture.lines().front());
        EXPECT_FALSE(reader->errors().empty());
        // Faults in the header or in the root's class leave nothing to keep, so the reader returns
        // null for them.
        if (c.children < 0) {
            EXPECT_EQ(root, nullptr);
        } else {
            // A null root here ends the whole test, not just this case, because the next line
            // would dereference it.
            ASSERT_NE(root, nullptr);
            EXPECT_EQ(root->getChildrenCount(), size_t(c.children));
        }
    }
    // Guards against an empty or shortened table that would pass without checking anything. Adding
    // a case means raising this number.
    EXPECT_EQ(index, 23);
}

// Two files include each other. The reader must notice when a file still being read is asked for
// again, stop there, and keep what it has built so far.
TEST_F(Layouts, ACycleOfSubFilesIsCutWhereItCloses) {
    // b.layout has to exist first, because reading a.layout leads straight into it. The tags 1 and
    // 2 tell the two roots apart afterwards.
    scratch.write("b.layout", "layout 1\nnode Node\n  prop tag int 2\n  node LayoutFile\n    prop file layout \"a.layout\"\n  end\nend\n");
    Node* root = read("a.layout", "layout 1\nnode Node\n  prop tag int 1\n  node LayoutFile\n    prop file layout \"b.layout\"\n  end\nend\n");
    ASSERT_NE(root, nullptr);
    // The message spells out the whole chain with full paths, from the first file back to itself.
    EXPECT_TRUE(logged("a cycle of sub-files: " + scratch.file("a.layout") + " -> " + scratch.file("b.layout") +
                       " -> " + scratch.file("a.layout")));
    // a → (LayoutFile → b → (LayoutFile, empty))
    ASSERT_EQ(root->getChildrenCount(), 1u);
    Node* holder = root->getChildren()[0];
    ASSERT_EQ(holder->getChildrenCount(), 1u);
    Node* b = holder->getChildren()[0];
    // Tag 2 shows that this level really came from b.layout and is not another copy of a.
    EXPECT_EQ(b->getTag(), 2);
    ASSERT_EQ(b->getChildrenCount(), 1u);
    // The second LayoutFile is kept as a node but stays empty, since the file it asked for is the
    // one that closes the cycle.
    EXPECT_EQ(b->getChildren()[0]->getChildrenCount(), 0u);
}

// Recursion over nested nodes is capped, so a file cannot exhaust the stack by nesting alone.
TEST_F(Layouts, DeepNestingIsBounded) {
    std::string text = "layout 1\n";
    for (int i = 0; i < 200; ++i) text += "node Node\n";
    for (int i = 0; i < 200; ++i) text += "end\n";
    Node* root = read("deep.layout", text);
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(logged("deep.layout:66: nodes nested deeper than 64"));
    // The count starts at 1 for the root and grows by one for each only child, ending at the first
    // node without children.
    int depth = 1;
    for (Node* n = root; n->getChildrenCount() == 1; n = n->getChildren()[0]) ++depth;
    EXPECT_EQ(depth, 64);
}

}  // namespace

namespace {

// Numbers read as the C library reads them (plain decimals take a quicker
// path), and lines with several escaped strings keep each one whole.
TEST(LayoutDocumentText, NumbersMatchStrtodAndEscapedStringsStayWhole) {
    // The list covers signs, a missing digit on either side of the point, exponents, and digit
    // strings too long for a 64-bit integer. Among the midpoints, 16777217 lies halfway between
    // the floats 16777216 and 16777218 and goes to the even one, 16777216, while 8388609.5 goes up
    // to 8388610.
    const char* const numbers[] = {"0", "-0.5", "0.1", "1.1", "+7", "5.", ".25", "3.14159265358979", "123456.789",
                                   "-2147483647", "0.000000000000001", "99999999999999.9", "1e3", "-2.5E-3",
                                   "1234567890123456789", "123456789012345678901234", "0.30000000000000004",
                                   // float midpoints: off by a hair they round the other way
                                   "16777217.0", "16777219.000", "8388609.5", "4194304.25"};
    // All numbers use the same property name on one node. The parser works without loaders, so it
    // neither checks that the class has an "f" nor merges repeated names, and each line yields an
    // entry of its own.
    std::string text = "layout 1\nnode Node\n";
    for (const char* n : numbers) text += std::string("  prop f float ") + n + "\n";
    // Escaped strings longer than a short string's own buffer, two on a line.
    text += "  prop p frame \"a\\\"b, the first of two strings\" \"c\\\\d\\n, the second one, longer still\"\n"
            "  prop q string \"plain\"\nend\n";
    // Faults are collected here instead of being logged, which lets the test demand that there be
    // none.
    std::vector<layout::Diagnostic> diagnostics;
    layout::Document doc = layout::parseDocument(text, &diagnostics);
    ASSERT_TRUE(diagnostics.empty()) << diagnostics.front().message;
    ASSERT_NE(doc.root, nullptr);
    const size_t count = sizeof numbers / sizeof numbers[0];
    // The two extra entries are the string properties "p" and "q", found at count and count + 1.
    // The check also keeps the indexing below within bounds.
    ASSERT_EQ(doc.root->props.size(), count + 2);
    for (size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(numbers[i]);
        // Compared for exact equality, after the same narrowing from double to float. A tolerance
        // would hide the last-bit differences this test looks for.
        EXPECT_EQ(doc.root->props[i].value.numbers[0], static_cast<float>(std::strtod(numbers[i], nullptr)));
    }
    // Each escape becomes one character: a quote here, then a backslash and a line break in the
    // second string. Two long strings on one line must not share or overwrite storage.
    EXPECT_EQ(doc.root->props[count].value.text[0], "a\"b, the first of two strings");
    EXPECT_EQ(doc.root->props[count].value.text[1], "c\\d\n, the second one, longer still");
    EXPECT_EQ(doc.root->props[count + 1].value.text[0], "plain");
}

}  // namespace
