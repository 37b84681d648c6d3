// Timelines of layout files: values at chosen times under a fixed dt,
// easing, callbacks in order, completion, chained sequences, pause and
// resume, autoplay, and a callback that removes the whole tree.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/layout/LayoutAnimationManager.h"
#include "engine/layout/LayoutReader.h"
#include "support/TestSupport.h"

using namespace engine;

namespace {

// Plays both roles a timeline reports to, resolver of callback names and delegate for completion.
// Both write to one list, so the order between callbacks and completions can be checked.
class Recorder : public LayoutSelectorResolver, public LayoutAnimationDelegate {
public:
    // Resolves any name, so no callback is refused. The closure copies the name but holds a plain
    // pointer to the recorder, which must therefore outlive the tree and its manager; the fixture
    // owns it for that reason.
    LayoutCallback onResolveCallback(Ref*, const std::string& name) override {
        return [this, name](Node*) {
            events.push_back(name);
            // The event is recorded before the removal, and drop is read when the callback fires,
            // not when it is resolved. A test can thus set it after loading the file.
            if (name == "onDrop" && drop) drop->removeFromParent();
        };
    }
    // The prefix keeps a completion apart from a callback that happens to have the sequence's
    // name.
    void completedAnimationSequenceNamed(const std::string& name) override { events.push_back("done:" + name); }
    std::vector<std::string> events;
    Node* drop = nullptr;
};

// "in" lasts one second and chains to "idle". Its callback keys are deliberately out of time
// order, and the scale and visible tracks have a key at 0.5 to probe a start or a switch in
// mid-sequence. Two sequences share the name "idle": the chain runs the one of 0.5 s, whereas a
// duration lookup reports the one of 2.5 s.
const char* const kPanel =
    "layout 1\n"
    "node Node as root\n"
    "  node Node as panel\n"
    "    prop position position 5 5\n"
    "  end\n"
    "end\n"
    "sequence in length 1 next idle\n"
    "  track panel position\n"
    "    key 0 0 0\n"
    "    key 1 100 200\n"
    "  end\n"
    "  track panel opacity\n"
    "    key 0 0 in 2\n"
    "    key 1 200\n"
    "  end\n"
    "  track panel scale\n"
    "    key 0.5 1 1 out 2\n"
    "    key 1 3 5\n"
    "  end\n"
    "  track panel visible\n"
    "    key 0 false\n"
    "    key 0.5 true\n"
    "  end\n"
    "  track panel color\n"
    "    key 0 0 0 0 instant\n"
    "    key 1 255 128 0\n"
    "  end\n"
    "  callbacks\n"
    "    key 0.75 owner onB\n"
    "    key 0.25 owner onA\n"
    "    key 1 owner onEnd\n"
    "  end\n"
    "end\n"
    "sequence idle length 0.5\n"
    "  track root rotation\n"
    "    key 0 0\n"
    "    key 0.5 90\n"
    "  end\n"
    "  callbacks\n"
    "    key 0 owner onIdle\n"
    "  end\n"
    "end\n"
    "sequence idle length 2.5\n"
    "end\n";

class Timelines : public varn_test::EngineTest {
protected:
    // No owner is given for members because these files assign none; the recorder only resolves
    // callbacks.
    void SetUp() override {
        EngineTest::SetUp();
        reader = LayoutReader::create(NodeLoaderLibrary::newDefaultNodeLoaderLibrary(), nullptr, &recorder);
    }
    // Adding the root to the running scene is what lets its timeline advance. The manager is
    // fetched after the read, since it belongs to the file just loaded, and tests use it without
    // passing through the root.
    Node* load(const std::string& text) {
        scratch.write("t.layout", text);
        Node* root = reader->readNodeGraphFromFile(scratch.file("t.layout"));
        if (root) scene->addChild(root);
        manager = reader->getAnimationManager();
        return root;
    }
    // Runs whole steps of dt, rounding their number so that a quotient such as 15.999 does not
    // lose a step. At the default of 1/64, a quarter second is 16 steps and the sum carries no
    // rounding error, so keys are hit exactly.
    void advance(float seconds, float dt = 1.0f / 64) {  // exact in binary
        const int steps = int(std::lround(seconds / dt));
        for (int i = 0; i < steps; ++i) director->step(dt);
    }

    varn_test::ScratchDir scratch;
    Recorder recorder;
    LayoutReader* reader = nullptr;
    LayoutAnimationManager* manager = nullptr;
};

TEST_F(Timelines, KeyFrameValuesEasingCallbacksAndTheChain) {
    Node* root = load(kPanel);
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(reader->errors().empty()) << reader->errors().front();
    Node* panel = root->getChildren()[0];
    // Only events from the run below should count, so anything recorded during loading is dropped.
    recorder.events.clear();
    // Passing the recorder as resolver does not make it the delegate; without this line no "done:"
    // entry would appear.
    manager->setDelegate(&recorder);
    ASSERT_TRUE(manager->runAnimationsForSequenceNamed("in"));
    // Time 0: the first key frames, before any step.
    EXPECT_EQ(panel->getPosition(), Vec2(0, 0));
    EXPECT_EQ(panel->getOpacity(), 0);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(panel->getScaleX(), 1);  // held at the track's first key frame (0.5)

    // One row of expected values at a moment of the sequence, counted from its start.
    struct Expect {
        float time;
        Vec2 position;
        int opacity;  // ease in, rate 2: 200 t²
        float scaleX;  // from 0.5, ease out rate 2: 1 + 2 (1 - (1 - u)²)
        bool visible;
        Color3B color;  // instant: jumps at the end
    };
    // At 0.75 the scale has u = (0.75 - 0.5) / 0.5 = 0.5, which gives 1 + 2 (1 - 0.25) = 2.5.
    // Opacity is 200 x 0.0625 = 12.5 at 0.25 and 112.5 at 0.75. The visible key at 0.5 already
    // counts at that very time.
    const Expect expects[] = {
        {0.25f, {25, 50}, 13, 1, false, {0, 0, 0}},
        {0.5f, {50, 100}, 50, 1, true, {0, 0, 0}},
        {0.75f, {75, 150}, 113, 1 + 2 * 0.75f, true, {0, 0, 0}},
    };
    float now = 0;
    int checked = 0;
    for (const Expect& e : expects) {
        SCOPED_TRACE(e.time);
        // The rows hold absolute times while advance takes a span, so only the difference from the
        // previous row is run.
        advance(e.time - now);
        now = e.time;
        EXPECT_TRUE(panel->getPosition().fuzzyEquals(e.position, 0.01f));
        // The exact value may lie between two integers, as 12.5 does, so a difference of one is
        // allowed.
        EXPECT_NEAR(panel->getOpacity(), e.opacity, 1);
        EXPECT_NEAR(panel->getScaleX(), e.scaleX, 1e-4);
        EXPECT_EQ(panel->isVisible(), e.visible);
        EXPECT_EQ(panel->getColor(), e.color);
        ++checked;
    }
    EXPECT_EQ(checked, 3);
    // Callbacks fire by time, not by their order in the file, and the one at 0.75 has fired once
    // the clock stands exactly there.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"onA", "onB"}));
    EXPECT_EQ(manager->getRunningSequenceName(), "in");

    advance(0.25f);  // the end: last values, the end callback, completion, then the chained "idle" starts
    EXPECT_EQ(panel->getPosition(), Vec2(100, 200));
    EXPECT_EQ(panel->getScaleY(), 5);
    EXPECT_EQ(panel->getColor(), Color3B(255, 128, 0));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"onA", "onB", "onEnd", "done:in", "onIdle"}));
    EXPECT_EQ(manager->getLastCompletedSequenceName(), "in");
    EXPECT_EQ(manager->getRunningSequenceName(), "idle");
    advance(0.25f);
    // Half of the 0.5 s sequence has run, so the rotation is half of 90 degrees.
    EXPECT_NEAR(root->getRotation(), 45, 1e-3);
    advance(0.25f);
    // The chained sequence names no successor. An empty name after half a second also shows that
    // the shorter "idle" was the one running.
    EXPECT_EQ(manager->getRunningSequenceName(), "");
    EXPECT_EQ(recorder.events.back(), "done:idle");
}

TEST_F(Timelines, LeftOverTimeCarriesIntoTheChainedSequence) {
    load(kPanel);
    manager->runAnimationsForSequenceNamed("in");
    // Were the excess thrown away at the end of "in", "idle" would stand at 0 with no rotation.
    // With it carried over, 0.25 of 0.5 s gives 45 of 90 degrees.
    director->step(1.25f);  // one big step: "in" ends, 0.25 s of "idle" run
    EXPECT_EQ(manager->getRunningSequenceName(), "idle");
    EXPECT_NEAR(manager->getElapsedTime(), 0.25f, 1e-5);
    EXPECT_NEAR(manager->getRootNode()->getRotation(), 45, 1e-3);
}

TEST_F(Timelines, PauseAndResume) {
    Node* root = load(kPanel);
    Node* panel = root->getChildren()[0];
    manager->runAnimationsForSequenceNamed("in");
    advance(0.25f);
    manager->pauseAnimations();
    EXPECT_TRUE(manager->isAnimationsPaused());
    // Had the timeline gone on, the panel would stand at (75, 150) by now. It must still be where
    // the first quarter second left it.
    advance(0.5f);
    EXPECT_TRUE(panel->getPosition().fuzzyEquals(Vec2(25, 50), 0.01f));
    manager->resumeAnimations();
    // Resuming continues from the time of the pause: 0.25 + 0.25 puts the panel halfway, with the
    // paused half second not counted.
    advance(0.25f);
    EXPECT_TRUE(panel->getPosition().fuzzyEquals(Vec2(50, 100), 0.01f));
}

TEST_F(Timelines, NamesAndDurations) {
    load(kPanel);
    EXPECT_TRUE(manager->hasSequence("in"));
    EXPECT_FALSE(manager->hasSequence("out"));
    EXPECT_FLOAT_EQ(manager->getSequenceDuration("in"), 1);
    EXPECT_FLOAT_EQ(manager->getSequenceDuration("idle"), 2.5f);  // the last of that name
    // An unknown name gives 0 without failing, so a zero duration alone does not prove that a
    // sequence exists.
    EXPECT_FLOAT_EQ(manager->getSequenceDuration("out"), 0);
    // Names are listed in file order, and the duplicate is kept instead of being merged.
    EXPECT_EQ(manager->getSequenceNames(), (std::vector<std::string>{"in", "idle", "idle"}));
    // Created this late so that only messages of the refused run below are searched.
    varn_test::LogCapture capture;
    EXPECT_FALSE(manager->runAnimationsForSequenceNamed("out"));
    EXPECT_TRUE(capture.contains("no sequence named 'out'"));
}

TEST_F(Timelines, TheAutoplaySequenceStartsOnLoadAndRunsOnceTheRootRuns) {
    Node* root = load(
        "layout 1\nnode Node as root\nend\n"
        "sequence spin length 1 autoplay\n  track root rotation\n    key 0 0\n    key 1 360\n  end\nend\n");
    ASSERT_NE(root, nullptr);
    // No run call was made, so the autoplay flag alone started the sequence while the file was
    // read.
    EXPECT_EQ(manager->getRunningSequenceName(), "spin");
    advance(0.5f);
    EXPECT_NEAR(root->getRotation(), 180, 1e-3);
    // The scene held the root; this reference keeps it alive after the removal, so its rotation
    // can still be read.
    RefPtr<Node> hold(root);
    root->removeFromParent(false);  // not running: the timeline waits
    // A timeline still running would have reached 270 degrees here.
    advance(0.25f);
    EXPECT_NEAR(root->getRotation(), 180, 1e-3);
}

// The first callback destroys the setting it runs in: the manager must stop cleanly in the middle
// of a step, leave out later keys, and not keep a stale pointer to its root.
TEST_F(Timelines, ACallbackMayRemoveTheTreeAndTheManagerOutlivesItsRoot) {
    Node* root = load(
        "layout 1\nnode Node as root\n  node Node as child\n  end\nend\n"
        "sequence go length 1\n  track child position\n    key 0 0 0\n    key 1 10 10\n  end\n"
        "  callbacks\n    key 0.5 owner onDrop\n    key 0.6 owner onNever\n  end\nend\n");
    ASSERT_NE(root, nullptr);
    // Without this reference the manager could go together with the tree, and the checks after the
    // removal would touch freed memory.
    RefPtr<LayoutAnimationManager> keep(manager);
    // Set after loading and before the run; the resolved callback looks at it only when it fires
    // at 0.5.
    recorder.drop = root;
    manager->runAnimationsForSequenceNamed("go");
    // Runs well past 0.6, so "onNever" would have been recorded if the timeline had gone on after
    // the removal.
    advance(1.0f);
    EXPECT_EQ(recorder.events, std::vector<std::string>{"onDrop"});
    director->step(0);  // the pool lets the removed tree go
    // The manager does not own its root. Once the node is destroyed the pointer reads as null, and
    // a further run is refused with a message.
    EXPECT_EQ(keep->getRootNode(), nullptr);
    varn_test::LogCapture capture;
    EXPECT_FALSE(keep->runAnimationsForSequenceNamed("go"));
    EXPECT_TRUE(capture.contains("its root node is gone"));
}

}  // namespace
