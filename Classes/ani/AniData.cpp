/*
 * Fills an animation record from a parser in one pass, works out its memory estimates and finds
 * actions by name with a linear search.
 */
#include "ani/AniData.h"

#include <limits>

#include "ani/AniParser.h"

namespace an {

namespace {
const char* orEmpty(const char* text) { return text ? text : ""; }

// Counts are bounded by the file's size, but the figures are 32-bit: saturate
// rather than wrap for a huge file.
int32_t saturate(int64_t value) {
    return value > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                       : static_cast<int32_t>(value);
}

// Widened before multiplying: 24,000,000 nodes of 92 bytes make 2,208,000,000, which is beyond 32
// bits and is cut to the maximum.
int32_t memFigure(int32_t count, int32_t each) { return saturate(static_cast<int64_t>(count) * each); }

const AniActionInfo* findByName(const std::vector<AniActionInfo>& list, const char* name) {
    if (!name) return nullptr;
    for (const AniActionInfo& info : list)
        if (info == name) return &info;
    return nullptr;
}
}  // namespace

bool AniData::Init(AniParser* parser) {
    if (!parser) return false;
    name_ = orEmpty(parser->GetName());
    version_ = orEmpty(parser->GetVersion());
    fps_ = parser->FPS();
    type_ = orEmpty(parser->GetType());

    int32_t n = parser->FillNodes(nodes_);
    // A tree without nodes is a failure, while zero actions or sub-actions are accepted and only a
    // negative count is refused. The figures are set after all three steps have succeeded.
    if (n == 0) return false;
    int32_t a = parser->FillActions(actions_);
    if (a < 0) return false;
    int32_t s = parser->FillSubActions(subActions_);
    if (s < 0) return false;

    nodeCount_ = n;
    actionFrameCount_ = a;
    subActionFrameCount_ = s;
    nodesMem_ = memFigure(n, kNodeMem);
    actionsMem_ = memFigure(a, kFrameMem);
    subActionsMem_ = memFigure(s, kFrameMem);
    return true;
}

int32_t AniData::Mem() const {
    // Each part may already be at the 32-bit maximum, so the sum is also formed in 64 bits and
    // limited again.
    return saturate(static_cast<int64_t>(nodesMem_) + actionsMem_ + subActionsMem_);
}

const AniActionInfo* AniData::GetAction(const char* name) const { return findByName(actions_, name); }

const AniActionInfo* AniData::GetSubAction(const char* name) const { return findByName(subActions_, name); }

}  // namespace an
