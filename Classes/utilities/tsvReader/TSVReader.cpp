#include "utilities/tsvReader/TSVReader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

namespace {

bool isLineEnd(unsigned char c) { return c == '\r' || c == '\n' || c == '\0'; }

const size_t kReservedFields = 20;

// The first tab or double quote in [p, end), or end. Fields are short, so
// this looks at eight bytes at a time in a register rather than calling
// memchr for each field.
const char* findTabOrQuote(const char* p, const char* end) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    const uint64_t ones = 0x0101010101010101ull;
    const uint64_t highs = 0x8080808080808080ull;
    const uint64_t tabs = ones * '\t';
    const uint64_t quotes = ones * '"';
    while (end - p >= 8) {
        uint64_t word;
        std::memcpy(&word, p, 8);
        uint64_t t = word ^ tabs;
        uint64_t q = word ^ quotes;
        // High bit set in each byte that became zero; only bytes above a
        // true match can be false hits, so the lowest one is always right.
        uint64_t hits = ((t - ones) & ~t & highs) | ((q - ones) & ~q & highs);
        if (hits) return p + (__builtin_ctzll(hits) >> 3);
        p += 8;
    }
#endif
    while (p < end && *p != '\t' && *p != '"') ++p;
    return p;
}

}  // namespace

TSVReader::TSVReader() = default;

TSVReader::~TSVReader() { Close(); }

bool TSVReader::Open(const std::string& path) {
    VARN_ASSERT(data_ == nullptr, "TSVReader::Open: a table is already open; it is closed first");
    Close();
    size_t size = 0;
    unsigned char* data = engine::FileUtils::instance().getFileData(path, "rb", &size);
    if (!data) return false;
    data_ = data;
    size_ = size;
    fileName_ = path;
    fields_.reserve(kReservedFields);
    return true;
}

void TSVReader::Close() {
    delete[] data_;
    data_ = nullptr;
    size_ = 0;
    pos_ = 0;
    nextLf_ = nextCr_ = nextNul_ = kUnknown;
    lineNum_ = 0;
    fileName_.clear();
    fields_.clear();
    fieldIndex_ = 0;
}

size_t TSVReader::nextByte(unsigned char byte, size_t& cached) const {
    // A cached position at or after the read position is still the next
    // one: nothing between the two held that byte. So every byte of the
    // table is searched at most once per kind, even with no line feed at all.
    if (cached == kUnknown || cached < pos_) {
        const void* found = std::memchr(data_ + pos_, byte, size_ - pos_);
        cached = found ? static_cast<size_t>(static_cast<const unsigned char*>(found) - data_) : size_;
    }
    return cached;
}

void TSVReader::addTabEndedField(const char* begin, size_t length) {
    // One enclosing quote comes off each side.
    if (length && begin[0] == '"') {
        ++begin;
        --length;
    }
    if (length && begin[length - 1] == '"') --length;
    addField(begin, length);
}

void TSVReader::splitLine(const char* line, size_t length) {
    const char* end = line + length;
    const char* fieldStart = line;
    bool inQuotes = false;
    for (const char* p = findTabOrQuote(line, end); p != end; p = findTabOrQuote(p + 1, end)) {
        if (*p == '"') {
            inQuotes = !inQuotes;
        } else if (!inQuotes) {
            addTabEndedField(fieldStart, static_cast<size_t>(p - fieldStart));
            fieldStart = p + 1;
        }
    }
    // The last field is kept as written; an empty one (a trailing tab) is none.
    if (end > fieldStart) addField(fieldStart, static_cast<size_t>(end - fieldStart));
}

bool TSVReader::NextLine() {
    if (pos_ >= size_) return false;
    fields_.clear();  // keeps its room
    fieldIndex_ = 0;

    size_t lineEnd = nextByte('\n', nextLf_);
    lineEnd = std::min(lineEnd, nextByte('\r', nextCr_));
    lineEnd = std::min(lineEnd, nextByte('\0', nextNul_));
    splitLine(reinterpret_cast<const char*>(data_ + pos_), lineEnd - pos_);

    // Past at most two line-end bytes. A zero byte counts as one, so it is
    // consumed like a line feed and reading always moves on.
    size_t i = lineEnd;
    for (int consumed = 0; consumed < 2 && i < size_ && isLineEnd(data_[i]); ++consumed) ++i;
    pos_ = i;
    ++lineNum_;
    return true;
}

bool TSVReader::IsRemark() const { return !fields_.empty() && !fields_[0].empty() && fields_[0][0] == '#'; }
