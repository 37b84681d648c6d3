#pragma once
// The process-wide pool in which every text read from an animation file is
// interned. Equal texts give equal pointers, and a pooled pointer stays valid
// until the pool is freed at shutdown, so animation records store them raw and
// never free them. Main thread only.
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace an {

// strcmp order on C strings, for sets and maps keyed by text.
struct const_char_key_less {
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

class xaniStrs {
public:
    static constexpr int32_t kBlockSize = 65536;

    xaniStrs();   // reserves room for 10 block pointers
    ~xaniStrs();  // frees the pool

    // True while the pool is untouched (no block, nothing written); the host
    // refuses to start otherwise.
    static bool Init();
    // Copies `text` with its NUL into the pool without looking for an earlier
    // copy. A text that does not fit in one block is refused: the empty string.
    static const char* AddString(const char* text);
    // Interns `text`: the pooled copy of an equal text when there is one, a
    // new copy otherwise. Null and "" give the static empty string.
    static const char* Get(const char* text);
    static int32_t StrNum();
    // mStrNum x 4 + blocks x 65,536.
    static int32_t Mem();
    static int32_t BlockCount();
    // Releases every block; no pooled pointer may be used afterwards.
    static void Free();
    // The first text AddString refused since the pool was freed or this
    // record forgotten (empty when none), so that tools can say which.
    static const std::string& FirstRefused();
    static void ForgetRefused();

private:
    static std::vector<char*> mStrings;
    static std::set<const char*, const_char_key_less> mStrSet;
    static int32_t mBlockIndex;
    static int32_t mStringIndex;
    static int32_t mStrNum;
    static std::string mFirstRefused;
};

}  // namespace an
