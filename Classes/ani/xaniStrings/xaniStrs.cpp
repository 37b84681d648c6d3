#include "ani/xaniStrings/xaniStrs.h"

#include "engine/base/Log.h"

namespace an {

namespace {
const char kEmpty[] = "";
}

std::vector<char*> xaniStrs::mStrings;
std::set<const char*, const_char_key_less> xaniStrs::mStrSet;
int32_t xaniStrs::mBlockIndex = 0;
int32_t xaniStrs::mStringIndex = 0;
int32_t xaniStrs::mStrNum = 0;
std::string xaniStrs::mFirstRefused;

namespace {
// Frees the blocks at exit should no pool instance own them; defined after
// the members above, so it runs before they are destroyed.
struct ReleaseAtExit {
    ~ReleaseAtExit() { xaniStrs::Free(); }
} releaseAtExit;
}  // namespace

xaniStrs::xaniStrs() { mStrings.reserve(10); }

xaniStrs::~xaniStrs() { Free(); }

bool xaniStrs::Init() { return mStrings.empty() && mBlockIndex == 0 && mStringIndex == 0; }

const char* xaniStrs::AddString(const char* text) {
    if (!text) return kEmpty;
    size_t n = std::strlen(text) + 1;
    if (n > static_cast<size_t>(kBlockSize)) {
        // The log names the pool's source and line as the shipped build did,
        // so that field reports stay comparable.
        engine::logAssertion("ani/xaniStrings", "AddString", 89, "animation text longer than a pool block");
        if (mFirstRefused.empty()) mFirstRefused = text;
        return kEmpty;
    }
    if (mStrings.empty() || static_cast<size_t>(mStringIndex) + n > static_cast<size_t>(kBlockSize)) {
        // The rest of the previous block stays unused: strings never straddle blocks.
        mStrings.push_back(new char[kBlockSize]);
        mBlockIndex = static_cast<int32_t>(mStrings.size()) - 1;
        mStringIndex = 0;
    }
    char* copy = mStrings[static_cast<size_t>(mBlockIndex)] + mStringIndex;
    std::memcpy(copy, text, n);
    ++mStrNum;
    mStringIndex += static_cast<int32_t>(n);
    return copy;
}

const char* xaniStrs::Get(const char* text) {
    if (!text || !*text) return kEmpty;
    auto found = mStrSet.find(text);
    if (found != mStrSet.end()) return *found;
    const char* pooled = AddString(text);
    if (*pooled) mStrSet.insert(pooled);
    return pooled;
}

int32_t xaniStrs::StrNum() { return mStrNum; }

int32_t xaniStrs::Mem() { return mStrNum * 4 + static_cast<int32_t>(mStrings.size()) * kBlockSize; }

int32_t xaniStrs::BlockCount() { return static_cast<int32_t>(mStrings.size()); }

const std::string& xaniStrs::FirstRefused() { return mFirstRefused; }

void xaniStrs::ForgetRefused() { mFirstRefused.clear(); }

void xaniStrs::Free() {
    mFirstRefused.clear();
    mStrSet.clear();
    for (char* block : mStrings) delete[] block;
    mStrings.clear();
    mBlockIndex = 0;
    mStringIndex = 0;
    mStrNum = 0;
}

}  // namespace an
