#pragma once
// Reader of the JSON animation file "actor.json". Yields the same records as
// the binary reader; the JSON form stores y downward (negated here) and
// leaves some values to defaults.
//
// The file is refused (Parser false, or a negative frame count that fails
// AniData::Init) when "ver", "fps" or "type" are absent or of the wrong type,
// when an action lacks a string "name" or a number "fr", when a key frame's
// "sub" is not a string or a key frame is not an object, and when the node
// tree nests deeper than kMaxNodeDepth.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <rapidjson/document.h>

#include "ani/AniParser.h"

namespace an {

class AniParserJson : public AniParser {
public:
    AniParserJson() = default;
    ~AniParserJson() override = default;

    bool Parser(const char* path) override;
    const char* GetName() override { return name_; }
    const char* GetType() override { return type_; }
    const char* GetVersion() override { return version_; }
    int32_t FPS() override { return fps_; }
    int32_t FillNodes(std::vector<AniNodeData>& nodes) override;
    int32_t FillActions(std::vector<AniActionInfo>& actions) override;
    int32_t FillSubActions(std::vector<AniActionInfo>& subActions) override;

    // Parses a whole document held by the caller (need not end in a NUL).
    // Parser ends here.
    bool ParseText(const char* text, size_t size);

private:
    void Clear();

    rapidjson::Document doc_;
    bool loaded_ = false;
    const char* name_ = "";
    const char* type_ = "";
    const char* version_ = "";
    int32_t fps_ = 0;
};

}  // namespace an
