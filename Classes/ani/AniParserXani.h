#pragma once
// Reader of the binary animation file "actor.xani": loads the whole file into
// one buffer, locates its sections and fills the records straight from it.
//
// Bounds: a header or section that does not fit in the loaded bytes fails
// Parser (the sections' own byte counts say where the next one starts, so a
// file whose sections overrun it cannot be located reliably). Inside a
// section, filling stops at the first record that does not fit wholly inside
// that section; the records before it are kept and counted.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ani/AniParser.h"

namespace an {

class AniParserXani : public AniParser {
public:
    AniParserXani() = default;
    ~AniParserXani() override;
    AniParserXani(const AniParserXani&) = delete;
    AniParserXani& operator=(const AniParserXani&) = delete;

    bool Parser(const char* path) override;
    const char* GetName() override;
    const char* GetType() override;
    const char* GetVersion() override;
    int32_t FPS() override;
    int32_t FillNodes(std::vector<AniNodeData>& nodes) override;
    int32_t FillActions(std::vector<AniActionInfo>& actions) override;
    int32_t FillSubActions(std::vector<AniActionInfo>& subActions) override;

    // Takes a whole file's bytes (a new[] array; ownership passes to the
    // reader even on failure) and locates the sections. Parser ends here.
    bool ParseBuffer(unsigned char* data, size_t size);
    // Bytes of the loaded file (0 when empty).
    size_t LoadedSize() const { return size_; }

private:
    void Clear();
    // The pooled text at a string reference; "" when out of range or not
    // terminated inside the string data. The same reference recurs for
    // every track of a node and every frame naming a sub-action, so the
    // pool's answers are remembered per reference.
    const char* StringAt(uint32_t ref) const {
        if (ref < refCache_.size() && refCache_[ref]) return refCache_[ref];
        return StringAtSlow(ref);
    }
    const char* StringAtSlow(uint32_t ref) const;
    bool FillNodeList(std::vector<AniNodeData>& list, uint32_t count, size_t& pos, size_t end, int depth,
                      int32_t& read) const;
    int32_t FillActionSection(size_t section, size_t end, std::vector<AniActionInfo>& actions) const;

    unsigned char* buffer_ = nullptr;
    size_t capacity_ = 0;
    size_t size_ = 0;  // 0: nothing loaded
    size_t nodeSection_ = 0;
    size_t nodeEnd_ = 0;
    size_t actionSection_ = 0;
    size_t actionEnd_ = 0;
    size_t subActionSection_ = 0;
    size_t subActionEnd_ = 0;
    size_t stringSection_ = 0;
    size_t stringData_ = 0;
    size_t stringBytes_ = 0;
    size_t stringLimit_ = 0;  // references below it name terminated texts
    // Pooled text per string reference, for string data up to this size
    // (the cache costs 8 bytes per byte of string data while a file is loaded).
    static constexpr size_t kMaxRefCache = 1 << 20;
    mutable std::vector<const char*> refCache_;
    char version_[9] = {};
};

}  // namespace an
