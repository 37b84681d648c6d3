#pragma once
// Packed playback of what the frame-to-action builder makes of a track.
//
// The builder writes each channel of a track (0 move, 1 scale, 2 rotate,
// 3 skew, 4 colour) as a list of steps: waits, "to" tweens, show and hide
// switches and the sub-action, effect and end call-backs. Two back-ends take
// those lists: `toSequence` turns one into the engine's sequence of timed
// actions, and `AniTrackProgram` packs a track's channels into one array of
// fixed-size records that one `AniTrackAction` per part steps, in one call
// per part and frame from the node's runner instead of a chain of speed
// wrapper, sequence and leaf per channel in the action manager. Both follow
// the same timing: a channel's steps start when the one before ends, read
// their start values from the part then, finish at their end values and
// hand the rest of a frame to the next step; instant steps fire exactly once.
//
// Programs are shared: identical tracks (the same actor played by many
// nodes) use one program, so a playing part holds only its step state.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/actions/Action.h"
#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/base/Values.h"
#include "engine/scene/Node.h"

namespace engine {
class FiniteTimeAction;
class Node;
}  // namespace engine

namespace an {

class AniActorRunner;
class CCAniNode;

enum class AniStepKind : uint8_t { Delay, Move, Scale, Rotate, Skew, Color, Show, Hide, CallSub, CallEff, CallDone };

// One step as the builder writes it.
struct AniBuildStep {
    AniStepKind kind = AniStepKind::Delay;
    float duration = 0;
    float a = 0, b = 0;  // target position, scale or angles
    engine::Color4B color;
    engine::Color4F offsets;
    engine::RefPtr<engine::Array> args;  // the call-back's [name, first frame, frame count, play mode]
};

// The steps of one channel, in order.
class AniStepList {
public:
    bool empty() const { return steps_.empty(); }
    size_t size() const { return steps_.size(); }
    const std::vector<AniBuildStep>& steps() const { return steps_; }

    void delay(float d) { push(AniStepKind::Delay, d); }
    void moveTo(float d, float x, float y) { push(AniStepKind::Move, d, x, y); }
    void scaleTo(float d, float x, float y) { push(AniStepKind::Scale, d, x, y); }
    void rotateTo(float d, float degrees) { push(AniStepKind::Rotate, d, degrees, degrees); }
    void rotateTo(float d, float degreesX, float degreesY) { push(AniStepKind::Skew, d, degreesX, degreesY); }
    void colorTo(float d, const engine::Color4B& multiplier, const engine::Color4F& offsets);
    void show() { push(AniStepKind::Show, 0); }
    void hide() { push(AniStepKind::Hide, 0); }
    void call(AniStepKind kind, engine::Array* args);

private:
    void push(AniStepKind kind, float d, float a = 0, float b = 0) {
        AniBuildStep& s = steps_.emplace_back();
        s.kind = kind;
        s.duration = d;
        s.a = a;
        s.b = b;
    }
    std::vector<AniBuildStep> steps_;
};

// The engine's sequence for one channel (autoreleased); the call-backs go
// to `owner`.
engine::FiniteTimeAction* toSequence(const AniStepList& list, CCAniNode* owner);

// A track's channels packed, immutable once made.
class AniTrackProgram : public engine::Ref {
public:
    static constexpr int kChannels = 5;

    struct Step {
        float begin, end;  // within the channel
        float invDuration;  // 1 / (end − begin), 0 for instant steps
        float a, b;
        AniStepKind kind;
        uint16_t extra;  // index of the colour target or the call-back arguments
    };
    struct Channel {
        uint32_t first = 0, count = 0;
        float duration = 0;
    };
    struct ColorTarget {
        engine::Color4B color;
        engine::Color4F offsets;
    };

    // The shared program for these lists (the empty ones left out), with one
    // reference owned by the caller's RefPtr.
    static engine::RefPtr<AniTrackProgram> make(const AniStepList* lists);

    bool hasChannel(int channel) const { return channels_[channel].count != 0; }
    // A bit per channel that has steps.
    unsigned channelMask() const { return mask_; }
    // A bit per channel whose steps are all waits (the builder pads a
    // channel without changes with them): stepping one only counts its time.
    unsigned waitMask() const { return waits_; }
    const Channel& channel(int c) const { return channels_[c]; }
    // In the program's own block, right behind it: reaching a step from the
    // program costs no load of a pointer.
    const Step* steps() const {
        return reinterpret_cast<const Step*>(reinterpret_cast<const char*>(this) + sizeof(AniTrackProgram));
    }
    const ColorTarget& colorTarget(uint16_t i) const { return colors_[i]; }
    engine::Array* callArgs(uint16_t i) const { return calls_[i].get(); }

    ~AniTrackProgram() override;

private:
    // A program is allocated with room for its steps behind it.
    struct StepRoom {
        size_t steps;
    };
    static void* operator new(size_t size, StepRoom room) { return ::operator new(size + room.steps * sizeof(Step)); }
    static void operator delete(void* block, StepRoom) { ::operator delete(block); }
    static void operator delete(void* block) { ::operator delete(block); }

    AniTrackProgram() = default;
    Step* stepData() { return reinterpret_cast<Step*>(reinterpret_cast<char*>(this) + sizeof(AniTrackProgram)); }
    bool sameAs(const AniTrackProgram& other) const;
    size_t hash() const;

    Channel channels_[kChannels];
    unsigned mask_ = 0;
    unsigned waits_ = 0;
    uint32_t stepCount_ = 0;
    std::vector<ColorTarget> colors_;
    std::vector<engine::RefPtr<engine::Array>> calls_;
    bool shared_ = false;
};

// Steps the channels of `mask` of a program on its target, at a rate that
// may change while it runs (the part of a speed wrapper). Done when every
// channel is. It runs either in an action manager or in a node's runner
// (AniActorRunner.h), which then answers whether its target is paused.
class AniTrackAction final : public engine::Action {
public:
    // Autoreleased; null without a program or channels. A track action steps
    // the part's channels (move … skew) or the colour channel alone.
    static AniTrackAction* create(AniTrackProgram* program, unsigned mask, float rate, CCAniNode* owner);

    AniTrackAction* clone() const override;
    void startWithTarget(engine::Node* target) override;
    void stop() override;
    void step(float dt) override { stepTrack(dt); }
    bool isDone() const override { return pending_ == 0; }
    // One frame; true when it called back into the node (a script may have
    // changed anything).
    inline bool stepTrack(float dt);
    // Started by a runner rather than a manager.
    void runOn(AniActorRunner* runner, engine::Node* target) {
        runner_ = runner;
        startWithTarget(target);
    }
    AniActorRunner* runner() const { return runner_; }
    // Asks for the lines a step reads (a hint).
    // Every line the object touches: it need not start on a line (the action
    // arena aligns to 16 bytes), and then spans one line more than its size.
    void prefetch() const {
        const uintptr_t first = reinterpret_cast<uintptr_t>(this) & ~uintptr_t(63);
        const uintptr_t last = (reinterpret_cast<uintptr_t>(this) + sizeof(AniTrackAction) - 1) & ~uintptr_t(63);
        for (uintptr_t line = first; line <= last; line += 64) __builtin_prefetch(reinterpret_cast<const void*>(line), 1);
    }

    float getSpeed() const { return rate_; }
    void setSpeed(float rate) { rate_ = rate; }
    AniTrackProgram* program() const { return program_.get(); }

private:
    AniTrackAction(AniTrackProgram* program, unsigned mask, float rate, CCAniNode* owner);

    // No pointers: a playing part holds one of these per channel, and an
    // index into the program's steps is half a pointer on 64-bit builds.
    struct ChannelState {
        uint32_t at = 0;  // the current step, an index into the program's steps
        // Time into the channel once the channels' times part (below).
        float elapsed = 0;
        float start[2] = {0, 0};
        float delta[2] = {0, 0};
    };
    // A frame that leaves the channel's running step at `time`: false when
    // the frame ends here (a call-back stopped, restarted or paused this
    // action). `before` is the channels' common time before this frame.
    bool leaveStep(int c, float time, float before, bool* called);
    // A pause after channel c held the later ones: from now on each channel
    // keeps its own time.
    void partTimes(int c, float before);
    // The colour channel's start values, kept in the slot the colour-only
    // track does not use.
    struct ColourStart {
        engine::Color4B color;
        engine::Color4F offsets;
    };
    void setColourStart(const ColourStart& start);
    ColourStart colourStart() const;
    // False when a call-back stopped or restarted this action.
    bool advance(int c, float time, bool finished);
    void begin(ChannelState& st, const AniTrackProgram::Step& s);
    void apply(const ChannelState& st, const AniTrackProgram::Step& s, float t);
    // The tween kinds (no call-backs), with the setters called directly when
    // the part's class keeps the node's own.
    inline void tween(const ChannelState& st, const AniTrackProgram::Step& s, float t);

    engine::RefPtr<AniTrackProgram> program_;
    CCAniNode* owner_;  // not retained, like the call-backs of the engine path
    AniActorRunner* runner_ = nullptr;  // not retained: the runner holds this action
    float rate_;
    // Every channel not done has been stepped by the same frames, and so
    // holds the same time, until a call-back pauses the part between two
    // channels (the later ones wait): one sum serves all until then.
    float elapsed_ = 0;
    bool partedTimes_ = false;
    uint8_t mask_;
    uint8_t pending_ = 0;  // channels of the mask not done
    uint8_t waits_;        // channels of the mask that only wait
    bool calledBack_ = false;
    bool plainTarget_ = false;  // the target's geometry setters are the node's own
    uint8_t running_ = 0;  // a bit per slot whose current step has read its start values
    // Channel c in slot c & 3: the colour channel is never stepped together
    // with the part's channels.
    ChannelState state_[4];
    ChannelState& stateOf(int c) { return state_[c & 3]; }
    static unsigned slotBit(int c) { return 1u << (c & 3); }
};

// The common frame of a channel stays inside its running step (which then
// ends no later than its channel, and calls nothing back): no call.
bool AniTrackAction::stepTrack(float dt) {
    if (!target_) return false;
    // One rate for every channel, as each channel's own wrapper had.
    const float scaled = dt * rate_;
    bool called = false;
    const float before = elapsed_;
    const float common = elapsed_ = before + scaled;
    // The program is immutable and outlives this call: read once, not after
    // every write into the part (which the compiler cannot tell apart).
    const AniTrackProgram& program = *program_;
    const AniTrackProgram::Step* const steps = program.steps();
    for (unsigned bits = pending_; bits; bits &= bits - 1) {
        const int c = __builtin_ctz(bits);
        ChannelState& st = stateOf(c);
        const float time = partedTimes_ ? (st.elapsed += scaled) : common;
        if (running_ & slotBit(c)) {
            const AniTrackProgram::Step& s = steps[st.at];
            if (time < s.end) {
                tween(st, s, std::min(1.0f, std::max(0.0f, (time - s.begin) * s.invDuration)));
                continue;
            }
        }
        if (waits_ & (1u << c)) {
            if (time >= program.channel(c).duration) pending_ &= ~(1u << c);
            continue;
        }
        if (!leaveStep(c, time, before, &called)) return true;
    }
    return called;
}

void AniTrackAction::tween(const ChannelState& st, const AniTrackProgram::Step& s, float t) {
    engine::Node* n = target_;
    if (plainTarget_) {
        switch (s.kind) {
        case AniStepKind::Move:
            if (t >= 1)
                n->engine::Node::setPosition(engine::Vec2(s.a, s.b));
            else
                n->engine::Node::setPosition(
                    engine::Vec2(st.start[0] + st.delta[0] * t, st.start[1] + st.delta[1] * t));
            return;
        case AniStepKind::Scale:
            n->engine::Node::setScale(t >= 1 ? s.a : st.start[0] + st.delta[0] * t,
                                      t >= 1 ? s.b : st.start[1] + st.delta[1] * t);
            return;
        case AniStepKind::Rotate: n->engine::Node::setRotation(st.start[0] + st.delta[0] * t); return;
        case AniStepKind::Delay: return;
        default: break;
        }
    }
    apply(st, s, t);
}

// The rate of a recorded wrapper (an engine Speed or a track action), and a
// change of it while it runs; anything else reads 0 and is left alone.
float recordedRate(engine::Ref* wrapper);
void setRecordedRate(engine::Ref* wrapper, float rate);

}  // namespace an
