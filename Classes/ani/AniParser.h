#pragma once
// The animation file reader interface. A reader holds what it read from the
// last file it parsed until the next Parser call; AniData::Init pulls
// everything out of it.
#include <cstdint>
#include <vector>

#include "ani/AniRecords.h"

namespace an {

class AniParser {
public:
    // PARSER_JSON: AniParserJson, PARSER_XANI: AniParserXani, other: null.
    static AniParser* Create(int type);
    // Destroys the reader and all it holds.
    void Free() { delete this; }

    // `path` is the animation's folder.
    virtual bool Parser(const char* path) = 0;
    virtual const char* GetName() = 0;
    virtual const char* GetType() = 0;
    virtual const char* GetVersion() = 0;
    virtual int32_t FPS() = 0;
    // Number of nodes read, whole tree.
    virtual int32_t FillNodes(std::vector<AniNodeData>& nodes) = 0;
    // Number of key frames read; negative when the reader refuses the section.
    virtual int32_t FillActions(std::vector<AniActionInfo>& actions) = 0;
    virtual int32_t FillSubActions(std::vector<AniActionInfo>& subActions) = 0;
    virtual ~AniParser() = default;
};

}  // namespace an
