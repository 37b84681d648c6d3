#pragma once
// Byte layout of "actor.xani", shared by its reader and its writer. All
// numbers little-endian, records packed.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace an {
namespace xani {

// Header.
constexpr size_t kHeaderSize = 32;
constexpr size_t kMagicOffset = 0;  // four bytes the reader ignores; the writer puts kMagic there
constexpr size_t kVersionOffset = 4;
constexpr size_t kVersionSize = 8;  // NUL-terminated inside
constexpr size_t kNameRefOffset = 12;
constexpr size_t kFpsOffset = 16;   // u16
constexpr size_t kStringSectionOffset = 28;
constexpr char kMagic[4] = {'X', 'A', 'N', 'I'};

// Every section starts with a record count and the byte count of the
// records that follow.
constexpr size_t kSectionHeaderSize = 8;
constexpr size_t kNodeSectionOffset = kHeaderSize;

// Node record.
constexpr size_t kNodeRecordSize = 81;
constexpr size_t kNodeNameRef = 0;
constexpr size_t kNodeImgRef = 4;
constexpr size_t kNodeVisible = 8;
constexpr size_t kNodeValues = 9;  // 17 four-byte values, type .. effectHeight
constexpr size_t kNodeChildCount = 77;

// Action record: name, length, track count, then the tracks.
constexpr size_t kActionHeaderSize = 12;
// Track: node name, u16 frame count, then the frame records.
constexpr size_t kTrackHeaderSize = 6;
constexpr size_t kMaxTrackFrames = 0xFFFF;

// Frame record.
constexpr size_t kFrameRecordSize = 89;
constexpr size_t kFrameBits = 0;   // bit 0 visible, bit 1 tween
constexpr size_t kFrameValues = 1;  // 17 four-byte values, frameIndex .. colorMode
constexpr size_t kFrameSubNameRef = 69;
constexpr size_t kFrameSubFirst = 73;
constexpr size_t kFrameSubCount = 77;
constexpr size_t kFrameSubMode = 81;
constexpr size_t kFrameFlags = 85;
constexpr uint8_t kBitVisible = 0x01;
constexpr uint8_t kBitTween = 0x02;

constexpr int kRecordValueCount = 17;

inline uint32_t readU32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
inline uint16_t readU16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline int32_t readI32(const unsigned char* p) { return static_cast<int32_t>(readU32(p)); }
inline float readF32(const unsigned char* p) {
    uint32_t bits = readU32(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline void writeU32(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}
inline void writeU16(unsigned char* p, uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
inline void writeI32(unsigned char* p, int32_t v) { writeU32(p, static_cast<uint32_t>(v)); }
inline void writeF32(unsigned char* p, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    writeU32(p, bits);
}

}  // namespace xani
}  // namespace an
