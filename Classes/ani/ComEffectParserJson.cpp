/*
 * Reads effect descriptions from JSON and shares them by use count. Parser looks the folder up in
 * one static map and, on a miss, reads the file and has ParseText check and convert it; release
 * takes back one use. The returned pointer leads into the map, so it must not be used after the
 * last release. Map and counts have no lock, so calls belong on one thread.
 */
#include "ani/ComEffectParserJson.h"

#include <rapidjson/document.h>

#include "ani/AniJsonValues.h"
#include "engine/platform/FileUtils.h"

namespace an {

std::map<std::string, tagComEffData>& ComEffectParserJson::eff_datas() {
    static std::map<std::string, tagComEffData> datas;
    return datas;
}

// The required members are checked first and `out` is assigned last, so a refused text leaves it
// unchanged.
bool ComEffectParserJson::ParseText(const char* text, size_t size, tagComEffData* out) {
    if (!text || !out) return false;
    rapidjson::Document doc;
    doc.Parse(text, size);
    if (doc.HasParseError() || !doc.IsObject()) return false;
    const rapidjson::Value* ani = JsonMember(doc, "ani_s");
    if (!ani || !ani->IsObject()) return false;
    const rapidjson::Value* imgs = JsonMember(*ani, "imgs");
    const rapidjson::Value* fr = JsonMember(*ani, "fr");
    const rapidjson::Value* fps = JsonMember(doc, "fps");
    if (!imgs || !imgs->IsArray() || !fr || !fr->IsInt() || !fps || !fps->IsInt()) return false;
    // "imgs" and "fr" are limited separately and may disagree, so code that indexes imgs must
    // check its size, not fr.
    if (imgs->Size() > static_cast<rapidjson::SizeType>(kMaxFrames)) return false;
    if (fr->GetInt() < 0 || fr->GetInt() > kMaxFrames) return false;

    tagComEffData data;
    data.name = JsonGetString(*ani, "name", "");
    data.imgs.reserve(imgs->Size());
    // An entry that is not a string becomes an empty name instead of being dropped, which keeps
    // later names at their frame index.
    for (const rapidjson::Value& img : imgs->GetArray())
        data.imgs.emplace_back(img.IsString() ? std::string(img.GetString(), img.GetStringLength()) : std::string());
    data.fr = fr->GetInt();
    data.fps = fps->GetInt() < 1 ? 24 : fps->GetInt();
    data.blend = JsonGetString(doc, "blend", "normal");
    data.pX = JsonGetFloat(*ani, "pX", 0);
    data.pY = JsonGetFloat(*ani, "pY", 0);
    data.tX = JsonGetFloat(*ani, "tX", 0);
    data.tY = -JsonGetFloat(*ani, "tY", 0);
    data.cX = JsonGetFloat(*ani, "cX", 0);
    data.cY = JsonGetFloat(*ani, "cY", 0);
    data.mX = JsonGetFloat(*ani, "mX", 0);
    data.mY = JsonGetFloat(*ani, "mY", 0);
    data.w = JsonGetFloat(*ani, "w", 0);
    data.h = JsonGetFloat(*ani, "h", 0);
    data.r = JsonGetFloat(*ani, "r", 0);
    const rapidjson::Value* etc = JsonMember(*ani, "etc");
    data.etc = etc && etc->IsInt() ? etc->GetInt() : 0;
    data.vert_file = JsonGetString(*ani, "vert_file", "");
    data.frag_file = JsonGetString(*ani, "frag_file", "");
    *out = std::move(data);
    return true;
}

tagComEffData* ComEffectParserJson::Parser(const std::string& folder) {
    const std::string key = folder + "/eff.json";
    auto& datas = eff_datas();
    auto it = datas.find(key);
    if (it != datas.end()) {
        ++it->second.useCount;
        return &it->second;
    }
    engine::FileUtils& files = engine::FileUtils::instance();
    size_t size = 0;
    unsigned char* bytes = files.getFileData(key, "r", &size);
    if (!bytes) return nullptr;
    tagComEffData data;
    const bool parsed = ParseText(reinterpret_cast<const char*>(bytes), size, &data);
    // The buffer belongs to the caller and is freed before the parse result is tested, so both
    // outcomes release it.
    delete[] bytes;
    if (!parsed) return nullptr;
    data.useCount = 1;
    // std::map does not move its elements, so this pointer survives the adding of other folders.
    return &datas.emplace(key, std::move(data)).first->second;
}

void ComEffectParserJson::release(const std::string& folder) {
    auto& datas = eff_datas();
    auto it = datas.find(folder + "/eff.json");
    if (it == datas.end()) return;
    // After two Parser calls the first release leaves a count of 1; the second erases the entry.
    if (--it->second.useCount <= 0) datas.erase(it);
}

}  // namespace an
