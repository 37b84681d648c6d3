#pragma once
// The bodies of the animation fuzz targets, shared by the libFuzzer entry
// points and by the test that replays the seed corpus in every build. Each
// returns false when the library contradicts itself (a file that reads,
// writes and reads back differently); the entry points trap on that.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "content/ani/AniCompare.h"
#include "ani/AniData.h"
#include "ani/AniParserJson.h"
#include "ani/AniParserXani.h"
#include "content/ani/AniWriterJson.h"
#include "content/ani/AniWriterXani.h"
#include "ani/xaniManager.h"
#include "ani/xaniStrings/xaniStrs.h"
#include "engine/platform/FileUtils.h"

namespace ani_fuzz {

// Reads a binary file from exactly `size` bytes (the reader gets its own
// copy, so any read past it is caught).
inline std::unique_ptr<an::AniData> readXani(const uint8_t* data, size_t size) {
    auto* copy = new unsigned char[size ? size : 1];
    if (size) std::memcpy(copy, data, size);
    an::AniParserXani parser;
    bool parsed = parser.ParseBuffer(copy, size);
    if (parsed) {
        // Every accessor answers something, loaded or not.
        (void)parser.GetName();
        (void)parser.GetVersion();
        (void)parser.GetType();
        (void)parser.FPS();
    }
    std::unique_ptr<an::AniData> result(new an::AniData());
    if (!parsed || !result->Init(&parser)) return nullptr;
    return result;
}

inline std::unique_ptr<an::AniData> readJson(const uint8_t* data, size_t size) {
    std::unique_ptr<char[]> copy(new char[size ? size : 1]);
    if (size) std::memcpy(copy.get(), data, size);
    an::AniParserJson parser;
    std::unique_ptr<an::AniData> result(new an::AniData());
    if (!parser.ParseText(copy.get(), size) || !result->Init(&parser)) return nullptr;
    return result;
}

// Whatever reads from binary writes back to binary and reads the same; its
// JSON form, when it has one, reads back as an animation.
inline bool XaniReaderOne(const uint8_t* data, size_t size) {
    std::unique_ptr<an::AniData> first = readXani(data, size);
    if (!first) return true;
    std::vector<unsigned char> binary;
    std::string error;
    if (an::WriteXani(*first, binary, error)) {
        std::unique_ptr<an::AniData> again = readXani(binary.data(), binary.size());
        if (!again || !an::SameAniData(*first, *again, nullptr, true)) return false;
    }
    std::string json;
    if (an::WriteJson(*first, json, error) &&
        !readJson(reinterpret_cast<const uint8_t*>(json.data()), json.size()))
        return false;
    return true;
}

// Whatever reads from JSON converts to binary and back, and to JSON and
// back, without losing anything.
inline bool JsonReaderOne(const uint8_t* data, size_t size) {
    std::unique_ptr<an::AniData> first = readJson(data, size);
    if (!first) return true;
    std::string error;
    std::vector<unsigned char> binary;
    if (an::WriteXani(*first, binary, error)) {
        std::unique_ptr<an::AniData> again = readXani(binary.data(), binary.size());
        if (!again || !an::SameAniData(*first, *again, nullptr, true)) return false;
    }
    std::string json;
    if (!an::WriteJson(*first, json, error)) return false;  // JSON-born data always has a JSON form
    std::unique_ptr<an::AniData> back = readJson(reinterpret_cast<const uint8_t*>(json.data()), json.size());
    return back && an::SameAniData(*first, *back, nullptr, true);
}

// The manager path: the first byte picks the reader, the rest is the file,
// served by the file service's read hook. Reference counts must hold.
inline bool ManagerOne(const uint8_t* data, size_t size) {
    if (size == 0) return true;
    int type = data[0] & 1 ? an::PARSER_XANI : an::PARSER_JSON;
    std::string file(reinterpret_cast<const char*>(data + 1), size - 1);
    const char* folder = "fuzz_ani_folder";
    engine::FileUtils::instance().setFileReadHook([&](const std::string& name, const char*, size_t* got) {
        if (name != std::string(folder) + (type == an::PARSER_XANI ? "/actor.xani" : "/actor.json")) {
            *got = 0;
            return static_cast<unsigned char*>(nullptr);
        }
        auto* copy = new unsigned char[file.size() ? file.size() : 1];
        std::memcpy(copy, file.data(), file.size());
        *got = file.size();
        return copy;
    });
    bool consistent = true;
    {
        an::xaniManager manager;
        if (!manager.Init(type)) consistent = false;
        an::AniData* a = manager.GetAniData(folder);
        an::AniData* b = manager.GetAniData(folder);
        if ((a == nullptr) != (b == nullptr) || a != b) consistent = false;
        if (a && (a->GetRefCount() != 2 || manager.Count() != 1)) consistent = false;
        if (!a && manager.Count() != 0) consistent = false;
        manager.ReleaseAniData(folder);
        manager.ReleaseAniData(folder);
        manager.ReleaseAniData(folder);
        if (manager.Count() != 0) consistent = false;
        an::AniData* c = manager.GetAniData(folder);
        if ((c == nullptr) != (a == nullptr)) consistent = false;
        // The manager's destructor frees what is left.
    }
    engine::FileUtils::instance().setFileReadHook(nullptr);
    return consistent;
}

}  // namespace ani_fuzz
