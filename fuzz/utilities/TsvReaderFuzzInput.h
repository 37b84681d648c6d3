#pragma once
// One fuzz input for TSVReader: the bytes are served as a table file through
// the file read hook, every line is split and every field read with a
// typed read chosen by its position. Any bytes must give no crash and no
// endless loop: each line consumes at least one byte, so a table of N bytes
// has at most N lines, and a line of L bytes at most L fields.
//
// Header-only so that the libFuzzer target and the regression test that
// replays inputs in the normal test run share one body.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/platform/FileUtils.h"
#include "utilities/StringUtil.h"
#include "utilities/tsvReader/TSVReader.h"

namespace varn_fuzz {

inline void checkOrAbort(bool ok) {
    if (!ok) std::abort();
}

inline void runTsvReaderInput(const uint8_t* data, size_t size) {
    static const std::string kName = "fuzz-input.tsv";
    engine::FileUtils& files = engine::FileUtils::instance();
    files.setFileReadHook([&](const std::string& name, const char*, size_t* outSize) -> unsigned char* {
        if (name != kName) return nullptr;
        // Exactly the input's bytes, with no terminator after them, so a
        // read past the end shows under AddressSanitizer.
        auto* copy = new unsigned char[size ? size : 1];
        if (size) std::memcpy(copy, data, size);
        *outSize = size;
        return copy;
    });

    TSVReader reader;
    checkOrAbort(reader.Open(kName));
    size_t lines = 0;
    while (reader.NextLine()) {
        checkOrAbort(++lines <= size);
        checkOrAbort(reader.GetLineNum() == static_cast<int>(lines));
        (void)reader.IsRemark();
        bool empty = reader.IsEmptyLine();
        checkOrAbort(empty != reader.CheckIndex());
        std::string first;
        std::string second;
        size_t fields = 0;
        while (reader.CheckIndex()) {
            checkOrAbort(++fields <= size);
            switch (fields % 7) {
                case 1:
                case 6: {
                    std::string text;
                    checkOrAbort(reader.Read(text) == static_cast<int>(text.size()));
                    (fields == 1 ? first : second) = text;
                    break;
                }
                case 2: { int v = 0; checkOrAbort(reader.Read(v, -1) == 4); break; }
                case 3: { unsigned int v = 0; checkOrAbort(reader.Read(v) == 4); break; }
                case 4: { long long v = 0; checkOrAbort(reader.Read(v) == 8); break; }
                case 5: { float v = 0; checkOrAbort(reader.Read(v) == 4); break; }
                default: { bool v = false; checkOrAbort(reader.Read(v) <= 1); break; }
            }
        }
        char none = 'x';
        checkOrAbort(reader.Read(none) == 0 && none == 'x');
        // The wildcard match and the splitter must end on any text too.
        (void)CStringUtil::match(first, second, fields % 2 == 0);
        (void)CStringUtil::split(first, second.empty() ? std::string("\t ") : second, static_cast<unsigned>(fields % 3));
    }
    checkOrAbort(!reader.NextLine());
    reader.Close();
    files.setFileReadHook(nullptr);
}

}  // namespace varn_fuzz
