#pragma once
// The sequences an animation node built for each action, part and channel
// (0 move, 1 scale, 2 rotate, 3 skew, 4 colour), and the effect play lists
// of effect-mode parts, so that playing an action again only re-wraps and
// re-runs them. Main actions are keyed by their name, sub-action windows by
// subName + "_" + first frame + "_" + frame count. One per node; a cache
// made invalid stores and answers nothing.
#include <array>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ani/AniTrackProgram.h"
#include "ani/tagEffInfo.h"
#include "engine/actions/Action.h"
#include "engine/base/Ref.h"

namespace an {

class CCAniActionCache {
public:
    static constexpr int kChannels = 5;
    using Slots = std::array<engine::RefPtr<engine::FiniteTimeAction>, kChannels>;

    explicit CCAniActionCache(bool valid = true) : valid_(valid) {}

    bool isValid() const { return valid_; }
    void setValid(bool valid) { valid_ = valid; }

    // Holds one reference to the sequence (replacing what slot `index` held).
    void InsertAction(const std::string& actionKey, const std::string& partName, int index,
                      engine::FiniteTimeAction* sequence);
    engine::FiniteTimeAction* GetAction(const std::string& actionKey, const std::string& partName, int index) const;
    void InsertEffAction(const std::string& actionKey, const std::string& partName, const EffInfoList& list);
    const EffInfoList* GetEffAction(const std::string& actionKey, const std::string& partName) const;
    // The packed form: one program per part holding all five channels.
    void InsertProgram(const std::string& actionKey, std::string_view partName, AniTrackProgram* program);
    AniTrackProgram* GetProgram(const std::string& actionKey, std::string_view partName) const;
    // Room for `parts` programs under the key, made before they are stored
    // so that the list holds no spare room.
    void reservePrograms(const std::string& actionKey, size_t parts);
    // Whether the action key is held (effect lists in effect mode, sequences
    // or programs otherwise); part names are not consulted.
    bool hasCached(const std::string& actionKey, bool effectMode) const;
    // Drops everything stored; validity is kept.
    void Clear();

    size_t actionKeyCount() const { return actions_.size(); }

private:
    std::map<std::string, std::map<std::string, Slots>> actions_;
    std::map<std::string, std::map<std::string, EffInfoList>> effects_;
    // Per action the parts' programs sorted by part name: a flat list holds a
    // playing actor's forty entries in a fraction of a map's bytes. The
    // names are pooled (xaniStrs.h), as the animation records keep them.
    using PartPrograms = std::vector<std::pair<const char*, engine::RefPtr<AniTrackProgram>>>;
    static PartPrograms::const_iterator findPart(const PartPrograms& parts, std::string_view name);
    std::map<std::string, PartPrograms> programs_;
    bool valid_;
};

}  // namespace an
