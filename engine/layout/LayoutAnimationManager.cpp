/*
 * Plays named sequences of key frames, callbacks and sounds on the nodes of a layout. The root's
 * schedule drives update, which moves the time on, applies the tracks, then fires the keys passed;
 * at the end of a sequence it reports completion and goes on to the chained one. Callbacks may
 * start or stop sequences or remove the root, so each such change raises generation_, and the code
 * that called out compares it with its earlier value before going on.
 */
#include "engine/layout/LayoutAnimationManager.h"

#include <algorithm>
#include <cmath>

#include "engine/base/KeepAlive.h"
#include "engine/base/Log.h"
#include "engine/scene/Node.h"
#include "engine/base/HandlerOwner.h"
#include "engine/profiler/Profiler.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrame.h"

namespace engine {
namespace {

const char* const kScheduleKey = "layout.animations";
// A chain of sequences of no length could otherwise go round forever in one step.
constexpr int kMaxChainStepsPerUpdate = 64;

// One player serves all managers. It is empty until setSoundPlayer is called, and fireKeys then
// passes over the sound keys.
LayoutAnimationManager::SoundPlayer& soundPlayer() {
    static LayoutAnimationManager::SoundPlayer player;
    return player;
}

// The root node's user object: keeps the manager and tells it when the root goes.
class ManagerLink : public Ref {
public:
    explicit ManagerLink(LayoutAnimationManager* manager) : manager_(manager) {}
    // manager_ is released only after this body has run, so the manager still exists during the
    // call.
    ~ManagerLink() override { manager_->rootGone(); }
    LayoutAnimationManager* manager() const { return manager_.get(); }

private:
    RefPtr<LayoutAnimationManager> manager_;
};

// Rounds first, then clamps, so 254.6 gives 255 and -3 gives 0 instead of wrapping round.
unsigned char toByte(float v) { return static_cast<unsigned char>(std::clamp(std::lround(v), 0l, 255l)); }

}  // namespace

LayoutAnimationManager* LayoutAnimationManager::create() { return autoreleased(new LayoutAnimationManager()); }

LayoutAnimationManager::~LayoutAnimationManager() = default;

// Null for a null root, and for a root whose user object is something other than a ManagerLink.
LayoutAnimationManager* LayoutAnimationManager::fromNode(Node* root) {
    auto* link = root ? dynamic_cast<ManagerLink*>(root->getUserObject()) : nullptr;
    return link ? link->manager() : nullptr;
}

void LayoutAnimationManager::setRootNode(Node* root) {
    if (root_ == root) return;
    // The check leaves the old root's user object alone if it is no longer this manager's link.
    if (root_ && fromNode(root_) == this) root_->setUserObject(nullptr);  // calls rootGone
    root_ = root;
    if (!root) return;
    auto* link = new ManagerLink(this);
    root->setUserObject(link);
    // Gives up the creator's reference, so that the link lives only as long as the root holds it.
    link->release();
    // The schedule keeps the manager alive as long as the root has it.
    RefPtr<LayoutAnimationManager> self(this);
    root->schedule([self](float dt) { self->update(dt); }, kScheduleKey);
}

// Raising the generation makes a start, update or fireKeys still on the stack stop once its
// callback returns.
void LayoutAnimationManager::rootGone() {
    root_ = nullptr;
    running_ = -1;
    ++generation_;
}

void LayoutAnimationManager::addSequence(LayoutSequence sequence) { sequences_.push_back(std::move(sequence)); }

std::vector<std::string> LayoutAnimationManager::getSequenceNames() const {
    std::vector<std::string> names;
    for (const auto& s : sequences_) names.push_back(s.name);
    return names;
}

bool LayoutAnimationManager::hasSequence(const std::string& name) const { return find(name) != nullptr; }

float LayoutAnimationManager::getSequenceDuration(const std::string& name) const {
    float duration = 0;
    for (const auto& s : sequences_) {
        if (s.name == name) duration = s.duration;
    }
    return duration;
}

std::string LayoutAnimationManager::getAutoPlaySequenceName() const {
    for (const auto& s : sequences_) {
        if (s.autoplay) return s.name;
    }
    return "";
}

// The first sequence of that name wins. The pointer leads into sequences_, so it must not be used
// after addSequence, which may move the elements.
const LayoutSequence* LayoutAnimationManager::find(const std::string& name) const {
    for (const auto& s : sequences_) {
        if (s.name == name) return &s;
    }
    return nullptr;
}

std::string LayoutAnimationManager::getRunningSequenceName() const {
    return running_ >= 0 ? sequences_[size_t(running_)].name : "";
}

bool LayoutAnimationManager::runAnimationsForSequenceNamed(const std::string& name) {
    const LayoutSequence* seq = find(name);
    if (!seq) {
        log("[layout] no sequence named '%s'", name.c_str());
        return false;
    }
    if (!root_) {
        log("[layout] sequence '%s' not run: its root node is gone", name.c_str());
        return false;
    }
    // The offset from the start of the vector is the index; an index stays valid when the vector
    // grows, a pointer does not.
    start(size_t(seq - sequences_.data()), 0);
    return true;
}

// The nodes keep the values last applied, and no completion is reported.
void LayoutAnimationManager::stopAnimations() {
    running_ = -1;
    ++generation_;
}

void LayoutAnimationManager::registerScriptHandler(script::Handler handler) {
    scriptHandler_ = script::HandlerOwner::share(handler);
}

void LayoutAnimationManager::unregisterScriptHandler() { scriptHandler_.reset(); }

void LayoutAnimationManager::setSoundPlayer(SoundPlayer player) { soundPlayer() = std::move(player); }

Dictionary* LayoutAnimationManager::getCustomProperties(Node* node) const {
    for (const auto& c : customs_) {
        if (c.node == node) return c.values.get();
    }
    return nullptr;
}

void LayoutAnimationManager::setCustomProperties(Node* node, Dictionary* values) {
    if (!node || !values) return;
    // The root is stored without a reference: it already owns this manager through its link, and a
    // reference back would keep both alive for good.
    customs_.push_back({node, node == root_ ? RefPtr<Node>() : RefPtr<Node>(node), RefPtr<Dictionary>(values)});
}

void LayoutAnimationManager::start(size_t index, float startTime) {
    // The first key's callback may remove the root, which owns this manager.
    KeepAlive self(this), root(root_);
    running_ = long(index);
    elapsed_ = 0;
    const unsigned generation = ++generation_;
    const LayoutSequence& seq = sequences_[index];
    // Keys at time 0 fire here, inclusively, after the nodes have taken their first pose. Later
    // steps leave out their start time, so these keys do not fire twice.
    applyTracks(seq, 0);
    if (!fireKeys(seq, 0, 0, true) || generation != generation_) return;
    if (startTime > 0) update(startTime);
}

void LayoutAnimationManager::update(float dt) {
    profiler::Scope scope("layout timeline");
    // Written as !(dt >= 0) so that NaN is refused along with negative steps.
    if (paused_ || running_ < 0 || !root_ || !(dt >= 0)) return;
    KeepAlive self(this), root(root_);  // a callback may remove the root
    float left = dt;
    for (int step = 0; step < kMaxChainStepsPerUpdate && running_ >= 0 && root_; ++step) {
        const size_t index = size_t(running_);
        const LayoutSequence& seq = sequences_[index];
        const unsigned generation = generation_;
        const float from = elapsed_;
        const float to = from + left;
        if (to < seq.duration) {
            // Stored before the keys fire, so that a callback that starts another sequence does
            // not have its elapsed time overwritten.
            elapsed_ = to;
            applyTracks(seq, to);
            fireKeys(seq, from, to, false);
            return;
        }
        // The sequence ends in this step. (Copies: a callback may add sequences.)
        const std::string name = seq.name, next = seq.next;
        const float duration = seq.duration;
        elapsed_ = duration;
        applyTracks(seq, duration);
        if (!fireKeys(seq, from, duration, false) || generation != generation_) return;
        // The overshoot goes to the chained sequence: from 0.9 with a step of 0.25 and a duration
        // of 1, 0.15 is left.
        left = to - duration;
        // The sequence is marked as ended before anyone is told, so a listener sees none running
        // and may start one; afterEnd then shows that it did.
        running_ = -1;
        lastCompleted_ = name;
        ++generation_;
        const unsigned afterEnd = generation_;
        if (delegate_) delegate_->completedAnimationSequenceNamed(name);
        if (completed_) completed_(name);
        // The local copy keeps the handler's owner alive even if the script unregisters it during
        // the call.
        if (auto owner = scriptHandler_) {
            if (ScriptEngine* engine = script::activeScriptEngine()) {
                Array* args = Array::create();
                args->addObject(String::create(name));
                engine->executeWithArgs(owner->handler(), args);
            }
        }
        if (afterEnd != generation_ || next.empty() || !root_) return;  // a report started something else
        const LayoutSequence* chained = find(next);
        if (!chained) {
            log("[layout] sequence '%s' chains to '%s', which does not exist", name.c_str(), next.c_str());
            return;
        }
        const size_t nextIndex = size_t(chained - sequences_.data());
        // Begins like start, but the next pass of the loop then spends the time left over on this
        // sequence.
        running_ = long(nextIndex);
        elapsed_ = 0;
        const unsigned started = ++generation_;
        applyTracks(*chained, 0);
        if (!fireKeys(*chained, 0, 0, true) || started != generation_) return;
    }
}

// Fires the keys in (from, to], or [from, to] when inclusive: a step from 0.5 to 0.75 skips a key
// at 0.5, which the step before has fired. Returns false when a callback changed the running
// sequence or the root went; the caller must then stop.
bool LayoutAnimationManager::fireKeys(const LayoutSequence& seq, float from, float to, bool inclusive) {
    const unsigned generation = generation_;
    // Copies: a callback may add sequences (moving the vector) or stop this one.
    const std::vector<LayoutSequence::Callback> callbacks = seq.callbacks;
    const std::vector<layout::SoundKey> sounds = seq.sounds;
    size_t c = 0, s = 0;
    auto due = [&](float t) { return (inclusive ? t >= from : t > from) && t <= to; };
    while (c < callbacks.size() || s < sounds.size()) {
        // Merges the two lists by time, relying on each being in time order; at equal times the
        // callback goes before the sound.
        const bool takeSound = s < sounds.size() && (c >= callbacks.size() || sounds[s].time < callbacks[c].time);
        if (takeSound) {
            const layout::SoundKey& key = sounds[s++];
            if (due(key.time) && soundPlayer()) soundPlayer()(key);
        } else {
            const LayoutSequence::Callback& key = callbacks[c++];
            if (due(key.time) && key.fn) {
                Node* sender = key.sender ? key.sender : root_;
                KeepAlive held(sender);
                key.fn(sender);
                if (generation != generation_ || !root_) return false;
            }
        }
    }
    return true;
}

void LayoutAnimationManager::applyTracks(const LayoutSequence& seq, float time) {
    using layout::TrackProperty;
    for (const LayoutSequence::Track& track : seq.tracks) {
        if (track.keys.empty() || !track.node) continue;
        // The last key frame at or before `time` (the first when none is).
        size_t i = 0;
        while (i + 1 < track.keys.size() && track.keys[i + 1].time <= time) ++i;
        const layout::Keyframe& a = track.keys[i];
        // Without `b` the value of `a` is held: after the last key, before the first, and exactly
        // on a key.
        const layout::Keyframe* b = i + 1 < track.keys.size() && time > a.time ? &track.keys[i + 1] : nullptr;
        float t = 0;
        // With keys at 1 and 3, time 1.5 gives 0.25 before easing; an eased t of 0.25 takes 10 to
        // 30 as far as 15.
        if (b && b->time > a.time) t = layout::applyEasing(a.easing, a.rate, (time - a.time) / (b->time - a.time));
        auto value = [&](int k) { return b ? a.values[k] + (b->values[k] - a.values[k]) * t : a.values[k]; };
        Node* node = track.node;
        switch (track.property) {
            case TrackProperty::Position: node->setPosition(Vec2(value(0), value(1))); break;
            case TrackProperty::Scale:
                node->setScaleX(value(0));
                node->setScaleY(value(1));
                break;
            case TrackProperty::Rotation: node->setRotation(value(0)); break;
            case TrackProperty::Opacity: node->setOpacity(toByte(value(0))); break;
            case TrackProperty::Color: node->setColor(Color3B(toByte(value(0)), toByte(value(1)), toByte(value(2)))); break;
            // Visibility and sprite frames are not blended: they switch when their key is reached.
            // `frames` runs parallel to `keys`, hence the same index.
            case TrackProperty::Visible: node->setVisible(a.check); break;
            case TrackProperty::Frame:
                if (auto* sprite = dynamic_cast<Sprite*>(node); sprite && i < track.frames.size() && track.frames[i]) {
                    sprite->setSpriteFrame(track.frames[i].get());
                }
                break;
        }
    }
}

}  // namespace engine
