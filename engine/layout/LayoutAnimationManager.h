#pragma once
// Plays the timelines of one layout document on its nodes.
//
// A sequence has a length, tracks (key frames of one property of one
// node), a callback channel and a sound channel, and may name the sequence
// that follows it. Running a sequence sets every track's value at time 0
// and then advances with the root node's scheduler (so only while the root
// is in a running scene, and by the scheduler's dt): between two key frames
// a value moves from the first to the second with the first one's easing;
// before a track's first key frame it holds that key frame's value, after
// its last it holds the last. Visibility and sprite frames change at their
// key frames. Callbacks and sounds fire in time order as their times are
// reached (a key at time 0 when the sequence starts). At the end the
// completion is reported (delegate, callback, script handler) and the
// chained sequence, if any, starts with the time left over.
//
// The manager belongs to its root node (kept as the root's user object);
// it holds the other animated nodes and forgets the root when the root
// goes, after which it plays nothing.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/Values.h"
#include "engine/layout/LayoutDocument.h"
#include "engine/layout/NodeLoader.h"
#include "engine/base/ScriptHandler.h"

namespace engine {

class Node;
class SpriteFrame;

namespace script {
class HandlerOwner;
}

class LayoutAnimationDelegate {
public:
    virtual ~LayoutAnimationDelegate() = default;
    virtual void completedAnimationSequenceNamed(const std::string& name) = 0;
};

// A sequence with its nodes, frames and callbacks resolved.
struct LayoutSequence {
    struct Track {
        Node* node = nullptr;
        RefPtr<Node> hold;  // every node but the root
        layout::TrackProperty property = layout::TrackProperty::Position;
        std::vector<layout::Keyframe> keys;
        std::vector<RefPtr<SpriteFrame>> frames;  // per key, for frame tracks
    };
    struct Callback {
        float time = 0;
        std::string name;
        Node* sender = nullptr;  // the root
        LayoutCallback fn;
    };
    std::string name;
    float duration = 0;
    bool autoplay = false;
    std::string next;
    std::vector<Track> tracks;
    std::vector<Callback> callbacks;
    std::vector<layout::SoundKey> sounds;
};

class LayoutAnimationManager : public Ref {
public:
    static LayoutAnimationManager* create();
    // The manager of a root node read from a layout file (null when none).
    static LayoutAnimationManager* fromNode(Node* root);

    // Makes `root` this manager's root (its user object keeps the manager).
    void setRootNode(Node* root);
    Node* getRootNode() const { return root_; }

    void addSequence(LayoutSequence sequence);
    std::vector<std::string> getSequenceNames() const;
    bool hasSequence(const std::string& name) const;
    // The length of the last sequence of that name; 0 when none.
    float getSequenceDuration(const std::string& name) const;
    // The sequence marked autoplay ("" when none).
    std::string getAutoPlaySequenceName() const;

    // False (logged) when no sequence has the name or there is no root.
    bool runAnimationsForSequenceNamed(const std::string& name);
    void stopAnimations();
    std::string getRunningSequenceName() const;
    std::string getLastCompletedSequenceName() const { return lastCompleted_; }
    float getElapsedTime() const { return elapsed_; }

    void pauseAnimations() { paused_ = true; }
    void resumeAnimations() { paused_ = false; }
    bool isAnimationsPaused() const { return paused_; }

    void setDelegate(LayoutAnimationDelegate* delegate) { delegate_ = delegate; }  // not retained
    void setAnimationCompletedCallback(std::function<void(const std::string&)> callback) {
        completed_ = std::move(callback);
    }
    // Called with the name of each completed sequence.
    void registerScriptHandler(script::Handler handler);
    void unregisterScriptHandler();

    // Sound key frames go to this player (process-wide; none by default).
    using SoundPlayer = std::function<void(const layout::SoundKey& key)>;
    static void setSoundPlayer(SoundPlayer player);

    // Custom values of the document's nodes (name → LayoutValue); null when
    // the node has none.
    Dictionary* getCustomProperties(Node* node) const;
    void setCustomProperties(Node* node, Dictionary* values);

    // Advances the running sequence (the root's scheduler calls it).
    void update(float dt);

    // For the root's user object: the root is going.
    void rootGone();

private:
    LayoutAnimationManager() = default;
    ~LayoutAnimationManager() override;

    const LayoutSequence* find(const std::string& name) const;
    void start(size_t index, float startTime);
    void applyTracks(const LayoutSequence& seq, float time);
    // Fires callbacks and sounds in (from, to]; `inclusive` also fires those at `from`.
    // False when a callback switched or stopped the sequence.
    bool fireKeys(const LayoutSequence& seq, float from, float to, bool inclusive);

    Node* root_ = nullptr;  // not retained: it owns the manager
    std::vector<LayoutSequence> sequences_;
    long running_ = -1;
    float elapsed_ = 0;
    bool paused_ = false;
    unsigned generation_ = 0;  // changes on every start and stop
    std::string lastCompleted_;
    LayoutAnimationDelegate* delegate_ = nullptr;
    std::function<void(const std::string&)> completed_;
    std::shared_ptr<script::HandlerOwner> scriptHandler_;
    struct Custom {
        Node* node;
        RefPtr<Node> hold;
        RefPtr<Dictionary> values;
    };
    std::vector<Custom> customs_;
};

}  // namespace engine
