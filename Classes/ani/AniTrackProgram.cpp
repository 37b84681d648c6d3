/*
 * Turns the builder's step lists into something a node can play, either an engine Sequence through
 * `toSequence` or a compact program through `AniTrackProgram::make`. Programs with equal content
 * are shared by way of a table that does not own them, so a program must not change once it is in
 * there. An AniTrackAction plays chosen channels of a program: `startWithTarget` resets its state,
 * then `leaveStep` moves one channel on through `advance`, which reads start values in `begin` as
 * each step is reached. Call-back steps may stop, restart or pause the very action that runs them,
 * so the run is checked again after each step that ends. The table is for the main thread only.
 */
#include "ani/AniTrackProgram.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <typeinfo>
#include <unordered_map>

#include "ani/AniActorRunner.h"
#include "ani/CCAniNode.h"
#include "ani/CCAniSprite.h"
#include "engine/actions/ActionManager.h"
#include "engine/actions/Actions.h"
#include "engine/scene/Node.h"

namespace an {

// --- the builder's lists ---------------------------------------------------------

void AniStepList::colorTo(float d, const engine::Color4B& multiplier, const engine::Color4F& offsets) {
    // The step has to be pushed first, as the colours are then written into the list's last
    // element.
    push(AniStepKind::Color, d);
    steps_.back().color = multiplier;
    steps_.back().offsets = offsets;
}

// A call takes no time; its arguments travel with the step until `toSequence` or `make` picks them
// up.
void AniStepList::call(AniStepKind kind, engine::Array* args) {
    push(kind, 0);
    steps_.back().args = args;
}

// Makes one engine action per step, in list order. The calls go to `owner`, not to the node the
// sequence runs on.
engine::FiniteTimeAction* toSequence(const AniStepList& list, CCAniNode* owner) {
    std::vector<engine::FiniteTimeAction*> actions;
    actions.reserve(list.size());
    for (const AniBuildStep& s : list.steps()) {
        switch (s.kind) {
        case AniStepKind::Delay: actions.push_back(engine::DelayTime::create(s.duration)); break;
        case AniStepKind::Move: actions.push_back(engine::MoveTo::create(s.duration, engine::Vec2(s.a, s.b))); break;
        case AniStepKind::Scale: actions.push_back(engine::ScaleTo::create(s.duration, s.a, s.b)); break;
        case AniStepKind::Rotate: actions.push_back(engine::RotateTo::create(s.duration, s.a)); break;
        // Skew is a RotateTo with separate X and Y angles, where Rotate passes one angle.
        case AniStepKind::Skew: actions.push_back(engine::RotateTo::create(s.duration, s.a, s.b)); break;
        case AniStepKind::Color:
            actions.push_back(engine::ColorTransformTo::create(s.duration, s.color, s.offsets));
            break;
        case AniStepKind::Show: actions.push_back(engine::Show::create()); break;
        case AniStepKind::Hide: actions.push_back(engine::Hide::create()); break;
        case AniStepKind::CallSub:
            actions.push_back(engine::CallFunc::create(
                [owner](engine::Node*, engine::Ref* data) { owner->playSub(static_cast<engine::Array*>(data)); },
                s.args.get(), owner));
            break;
        case AniStepKind::CallEff:
            actions.push_back(engine::CallFunc::create(
                [owner](engine::Node*, engine::Ref* data) { owner->playEff(static_cast<engine::Array*>(data)); },
                s.args.get(), owner));
            break;
        case AniStepKind::CallDone: actions.push_back(engine::CallFunc::create([owner] { owner->playDone(); })); break;
        }
    }
    return engine::Sequence::create(actions);
}

// --- programs --------------------------------------------------------------------

namespace {

// The kinds that take an entry in `calls_`. CallDone is among them, though `playDone` is given no
// arguments.
bool isCall(AniStepKind kind) {
    return kind == AniStepKind::CallSub || kind == AniStepKind::CallEff || kind == AniStepKind::CallDone;
}

// Strings and integers are compared by value and other objects by identity, so argument arrays
// made separately for the same key frame still let two programs be shared. A null array equals
// only another null.
bool sameArgs(engine::Array* a, engine::Array* b) {
    if (a == b) return true;
    if (!a || !b || a->count() != b->count()) return false;
    for (size_t i = 0; i < a->count(); ++i) {
        engine::Ref* x = a->objectAtIndex(i);
        engine::Ref* y = b->objectAtIndex(i);
        auto* sx = dynamic_cast<engine::String*>(x);
        auto* sy = dynamic_cast<engine::String*>(y);
        auto* ix = dynamic_cast<engine::Integer*>(x);
        auto* iy = dynamic_cast<engine::Integer*>(y);
        if (sx && sy) {
            if (sx->getValue() != sy->getValue()) return false;
        } else if (ix && iy) {
            if (ix->getValue() != iy->getValue()) return false;
        } else if (x != y) {
            return false;
        }
    }
    return true;
}

// The running hash is shifted into the sum, so the order of the values counts as well as the
// values.
size_t mix(size_t h, size_t v) { return h ^ (v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2)); }

// The programs in use, by content (main thread only, like the builder).
std::unordered_multimap<size_t, AniTrackProgram*>& sharedPrograms() {
    // Never deleted, so a program destroyed during exit still finds the table. The pointers hold
    // no reference; each program takes itself out in its destructor.
    static auto* programs = new std::unordered_multimap<size_t, AniTrackProgram*>();
    return *programs;
}

}  // namespace

// Lays the channels' steps end to end in one block behind the program, then returns an equal
// program already in use if there is one. Durations 0.5, 0 and 1.5 give the spans 0 to 0.5, 0.5 to
// 0.5 and 0.5 to 2, with a channel duration of 2.
engine::RefPtr<AniTrackProgram> AniTrackProgram::make(const AniStepList* lists) {
    size_t count = 0;
    for (int c = 0; c < kChannels; ++c) count += lists[c].size();
    static_assert(alignof(AniTrackProgram) % alignof(Step) == 0, "the steps follow the program aligned");
    auto* p = new (StepRoom{count}) AniTrackProgram();
    engine::RefPtr<AniTrackProgram> program(p);
    // The RefPtr holds its own reference by now, so this gives up the one from creation. Done
    // earlier, it would destroy the program.
    p->release();
    Step* const steps = p->stepData();
    // A reference to the program's own count, so the count grows with each step written and is
    // complete before `hash` and `sameAs` read it.
    uint32_t& made = p->stepCount_;  // one step per build step
    for (int c = 0; c < kChannels; ++c) {
        Channel& channel = p->channels_[c];
        channel.first = made;
        float total = 0;
        for (const AniBuildStep& s : lists[c].steps()) {
            // As the engine's timed actions take them: no negative durations,
            // and the sequence's own running sums for the bounds.
            const float d = s.duration < 0 ? 0 : s.duration;
            const float begin = total;
            total += d;
            // A step without length gets the factor 0 instead of a division by zero; `advance`
            // completes such a step as soon as it is reached.
            Step step{begin, total, total > begin ? 1.0f / (total - begin) : 0.0f, s.a, s.b, s.kind, 0};
            if (s.kind == AniStepKind::Color) {
                // `extra` is the index of the entry pushed next, so it must be read before the
                // push.
                step.extra = static_cast<uint16_t>(p->colors_.size());
                p->colors_.push_back({s.color, s.offsets});
            } else if (isCall(s.kind)) {
                step.extra = static_cast<uint16_t>(p->calls_.size());
                p->calls_.push_back(s.args);
            }
            new (&steps[made++]) Step(step);
        }
        channel.count = made - channel.first;
        channel.duration = total;
        if (channel.count) p->mask_ |= 1u << c;
        // Marks channels made up of nothing but delays. An empty channel is not marked.
        bool waits = channel.count != 0;
        for (uint32_t i = channel.first; i < channel.first + channel.count; ++i)
            waits = waits && steps[i].kind == AniStepKind::Delay;
        if (waits) p->waits_ |= 1u << c;
    }
    // More than the record's index can name: kept to itself, never shared.
    if (p->colors_.size() > 0xFFFF || p->calls_.size() > 0xFFFF) return program;

    const size_t key = p->hash();
    auto& shared = sharedPrograms();
    auto range = shared.equal_range(key);
    // Different programs may have the same hash, so the content decides. On a match the new
    // program dies on return; its `shared_` is still false, so its destructor leaves the table
    // alone.
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second->sameAs(*p)) return engine::RefPtr<AniTrackProgram>(it->second);
    }
    shared.emplace(key, p);
    p->shared_ = true;
    return program;
}

AniTrackProgram::~AniTrackProgram() {
    if (!shared_) return;
    auto& shared = sharedPrograms();
    // The hash is worked out again from the content, so a change after sharing would make the
    // entry impossible to find and leave a dangling pointer behind. The match is by address
    // because others may share the hash.
    auto range = shared.equal_range(hash());
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == this) {
            shared.erase(it);
            return;
        }
    }
}

// Hashes the mask, then each step's kind and its first five 32-bit values: begin, end, inverse
// duration, a and b. Those must stay the leading members of Step. Colours and call arguments are
// left out, so programs differing only there share a hash and are told apart by `sameAs`.
size_t AniTrackProgram::hash() const {
    size_t h = mask_;
    for (const Step* s = steps(), *end = s + stepCount_; s != end; ++s) {
        uint32_t bits[5];
        std::memcpy(bits, s, sizeof bits);
        for (uint32_t b : bits) h = mix(h, b);
        h = mix(h, static_cast<size_t>(s->kind));
    }
    return h;
}

// Times and step values are compared by their bits, in line with `hash`: 0.0 and -0.0 count as
// different, and a NaN equals the same NaN. `waits_` needs no test, since it follows from the
// steps.
bool AniTrackProgram::sameAs(const AniTrackProgram& o) const {
    if (mask_ != o.mask_ || stepCount_ != o.stepCount_ || colors_.size() != o.colors_.size() ||
        calls_.size() != o.calls_.size())
        return false;
    for (int c = 0; c < kChannels; ++c) {
        const Channel &x = channels_[c], &y = o.channels_[c];
        if (x.first != y.first || x.count != y.count || std::memcmp(&x.duration, &y.duration, sizeof(float)) != 0)
            return false;
    }
    for (size_t i = 0; i < stepCount_; ++i) {
        const Step &x = steps()[i], &y = o.steps()[i];
        if (std::memcmp(&x, &y, offsetof(Step, kind)) != 0 || x.kind != y.kind || x.extra != y.extra) return false;
    }
    for (size_t i = 0; i < colors_.size(); ++i) {
        const ColorTarget &x = colors_[i], &y = o.colors_[i];
        if (!(x.color == y.color) || std::memcmp(&x.offsets, &y.offsets, sizeof x.offsets) != 0) return false;
    }
    for (size_t i = 0; i < calls_.size(); ++i) {
        if (!sameArgs(calls_[i].get(), o.calls_[i].get())) return false;
    }
    return true;
}

// --- the stepping action ---------------------------------------------------------------

AniTrackAction* AniTrackAction::create(AniTrackProgram* program, unsigned mask, float rate, CCAniNode* owner) {
    // Channels without steps are dropped from the mask, and a null program leaves none. The result
    // is null when nothing remains or when colour is combined with another channel: 0b01111 and
    // 0b10000 are accepted, 0b11111 is not. The colour start is kept in a state slot that the
    // other channels would need.
    mask &= program ? program->channelMask() : 0;
    constexpr unsigned kColour = 1u << 4;
    if (!mask || ((mask & kColour) && (mask & ~kColour))) return nullptr;
    auto* action = new AniTrackAction(program, mask & program->channelMask(), rate, owner);
    action->autorelease();
    return action;
}

AniTrackAction::AniTrackAction(AniTrackProgram* program, unsigned mask, float rate, CCAniNode* owner)
    : program_(program),
      owner_(owner),
      rate_(rate),
      mask_(static_cast<uint8_t>(mask)),
      pending_(static_cast<uint8_t>(mask)),
      waits_(static_cast<uint8_t>(mask & program->waitMask())) {}

// The copy shares the program and takes over mask, rate and owner, but none of the progress.
AniTrackAction* AniTrackAction::clone() const { return create(program_.get(), mask_, rate_, owner_); }

// Puts all progress back to the beginning, so the same action can be run again.
void AniTrackAction::startWithTarget(engine::Node* target) {
    Action::startWithTarget(target);
    pending_ = mask_;
    elapsed_ = 0;
    partedTimes_ = false;
    running_ = 0;
    for (ChannelState& st : state_) st = ChannelState();
    // Visits the set bits from the lowest up, each turn clearing the one just handled: 0b1010
    // gives channels 1 and 3. `at` is an index into the whole program's steps, so it starts at the
    // channel's first step and not at 0.
    for (unsigned bits = mask_; bits; bits &= bits - 1) {
        const int c = __builtin_ctz(bits);
        stateOf(c).at = program_->channel(c).first;
    }
    // Exact classes only: a derived class may override a setter.
    const std::type_info& type = typeid(*target);
    plainTarget_ = type == typeid(engine::Sprite) || type == typeid(CCAniSprite) || type == typeid(engine::Node);
}

void AniTrackAction::stop() { Action::stop(); }

// Moves channel `c` to `time` and tells the caller whether to go on with the later channels. False
// means that a call-back stopped or restarted this action, or paused the part. `before` is the
// elapsed time the later channels are still at.
bool AniTrackAction::leaveStep(int c, float time, float before, bool* called) {
    // Noted before any step runs: after a restart `target_` is set again, so only the run number
    // shows that this pass is out of date.
    const unsigned run = runId();
    const AniTrackProgram::Channel& channel = program_->channel(c);
    const bool going = advance(c, time, time >= channel.duration);
    *called |= calledBack_;
    if (!going) return false;  // stopped or restarted: nothing of this run is kept
    if (time >= channel.duration) pending_ &= ~(1u << c);
    if (run != runId() || !target_) return false;
    // A call-back that paused the part holds its later channels from this
    // frame on, as the manager holds a paused target's actions.
    if (calledBack_) {
        calledBack_ = false;
        bool paused = false;
        if (runner_) {
            paused = runner_->isTargetPaused(target_);
        } else if (engine::ActionManager* manager = target_->getActionManager()) {
            paused = manager->isTargetPaused(target_);
        }
        if (paused) {
            partTimes(c, before);
            return false;
        }
    }
    return true;
}

// Gives each channel its own elapsed time when a pause falls in the middle of a frame. With
// `before` 0.40, `elapsed_` 0.45 and c = 1, channels 0 and 1 are kept at 0.45 and the later ones
// at 0.40, so they still have this frame to play after the pause. Once parted, the times are not
// parted again.
void AniTrackAction::partTimes(int c, float before) {
    if (partedTimes_) return;
    partedTimes_ = true;
    for (int k = 0; k < AniTrackProgram::kChannels; ++k) {
        if (mask_ & (1u << k)) stateOf(k).elapsed = k <= c ? elapsed_ : before;
    }
}

// Stores the colour start as raw bytes in the second channel slot. That slot is free because
// `create` refuses to combine colour with other channels.
void AniTrackAction::setColourStart(const ColourStart& start) {
    static_assert(sizeof(ColourStart) <= sizeof(ChannelState), "the colour start fits a channel slot");
    std::memcpy(static_cast<void*>(&state_[1]), &start, sizeof start);
}

AniTrackAction::ColourStart AniTrackAction::colourStart() const {
    ColourStart start;
    std::memcpy(&start, static_cast<const void*>(&state_[1]), sizeof start);
    return start;
}

// Completes every step that `time` has reached, then plays the current one in part. With spans 0
// to 0.5, 0.5 to 0.5 and 0.5 to 2, a first call at time 1 completes two steps and puts the third
// at a third of its way. Returns false only when a call-back ended this run.
bool AniTrackAction::advance(int c, float time, bool finished) {
    ChannelState& st = stateOf(c);
    const AniTrackProgram::Channel& channel = program_->channel(c);
    const unsigned run = runId();
    const unsigned bit = slotBit(c);
    const AniTrackProgram::Step* const steps = program_->steps();
    const uint32_t end = channel.first + channel.count;
    while (st.at < end) {
        const AniTrackProgram::Step& s = steps[st.at];
        if (!(running_ & bit)) {
            // Start values are read only when a step is reached, after the step before it was
            // applied in full, so each step goes on from where the last one left the part.
            begin(st, s);
            running_ |= bit;
        }
        if (finished || time >= s.end) {
            tween(st, s, 1);
            // Must come before `st` is touched: after a restart the slot belongs to the new run,
            // and moving `at` on would skip that run's first step.
            if (run != runId() || !target_) return false;  // a call-back stopped or restarted us
            ++st.at;
            running_ &= ~bit;
            continue;
        }
        tween(st, s, std::min(1.0f, std::max(0.0f, (time - s.begin) * s.invDuration)));
        return true;
    }
    return true;
}

// The start values a step reads from the part when it starts.
void AniTrackAction::begin(ChannelState& st, const AniTrackProgram::Step& s) {
    engine::Node* t = target_;
    switch (s.kind) {
    case AniStepKind::Move: {
        const engine::Vec2 p = t->getPosition();
        st.start[0] = p.x;
        st.start[1] = p.y;
        st.delta[0] = s.a - p.x;
        st.delta[1] = s.b - p.y;
        break;
    }
    case AniStepKind::Scale:
        st.start[0] = t->getScaleX();
        st.start[1] = t->getScaleY();
        st.delta[0] = s.a - st.start[0];
        st.delta[1] = s.b - st.start[1];
        break;
    case AniStepKind::Rotate:
    case AniStepKind::Skew:
        // Takes start and change for both axes through `shortTurn`. Rotate uses only the first
        // pair when it is applied, Skew both.
        engine::shortTurn(t->getRotationX(), s.a, st.start[0], st.delta[0]);
        engine::shortTurn(t->getRotationY(), s.b, st.start[1], st.delta[1]);
        break;
    case AniStepKind::Color: {
        const engine::Color3B& rgb = t->getColor();
        setColourStart({engine::Color4B(rgb.r, rgb.g, rgb.b, t->getOpacity()), t->getAdditiveColor()});
        break;
    }
    // Delays, show, hide and calls depend on no earlier state of the part.
    default: break;
    }
}

void AniTrackAction::apply(const ChannelState& st, const AniTrackProgram::Step& s, float t) {
    engine::Node* n = target_;
    switch (s.kind) {
    case AniStepKind::Delay: break;
    case AniStepKind::Move:
        // At the end the target itself is written, since start plus change may miss it by a
        // rounding error. Scale does the same; the rotations end at start plus change.
        if (t >= 1) n->setPosition(engine::Vec2(s.a, s.b));
        else n->setPosition(engine::Vec2(st.start[0] + st.delta[0] * t, st.start[1] + st.delta[1] * t));
        break;
    case AniStepKind::Scale:
        n->setScaleX(t >= 1 ? s.a : st.start[0] + st.delta[0] * t);
        n->setScaleY(t >= 1 ? s.b : st.start[1] + st.delta[1] * t);
        break;
    case AniStepKind::Rotate: n->setRotation(st.start[0] + st.delta[0] * t); break;
    case AniStepKind::Skew:
        n->setRotationX(st.start[0] + st.delta[0] * t);
        n->setRotationY(st.start[1] + st.delta[1] * t);
        break;
    case AniStepKind::Color: {
        const AniTrackProgram::ColorTarget& to = program_->colorTarget(s.extra);
        const ColourStart from = colourStart();
        engine::applyColorTransform(n, from.color, from.offsets, to.color, to.offsets, t);
        break;
    }
    case AniStepKind::Show: n->setVisible(true); break;
    case AniStepKind::Hide: n->setVisible(false); break;
    // The flag is set before the call, because the call may stop or restart this action.
    // `leaveStep` reads it to know that it must look for a pause.
    case AniStepKind::CallSub: calledBack_ = true; owner_->playSub(program_->callArgs(s.extra)); break;
    case AniStepKind::CallEff: calledBack_ = true; owner_->playEff(program_->callArgs(s.extra)); break;
    case AniStepKind::CallDone: calledBack_ = true; owner_->playDone(); break;
    }
}

// Recorded lists may hold either kind of wrapper, a track action or an engine Speed. Anything
// else, null included, gives 0.
float recordedRate(engine::Ref* wrapper) {
    if (auto* track = dynamic_cast<AniTrackAction*>(wrapper)) return track->getSpeed();
    if (auto* speed = dynamic_cast<engine::Speed*>(wrapper)) return speed->getSpeed();
    return 0;
}

// Counterpart of `recordedRate`: objects of other kinds, and null, are left alone.
void setRecordedRate(engine::Ref* wrapper, float rate) {
    if (auto* track = dynamic_cast<AniTrackAction*>(wrapper)) track->setSpeed(rate);
    else if (auto* speed = dynamic_cast<engine::Speed*>(wrapper)) speed->setSpeed(rate);
}

}  // namespace an
