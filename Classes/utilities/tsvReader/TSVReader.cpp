#include "utilities/tsvReader/TSVReader.h"

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

namespace {

bool isLineEnd(unsigned char c) { return c == '\r' || c == '\n' || c == '\0'; }

// Byte classes for the splitting loop: everything else is plain text.
enum ByteClass : unsigned char { kText = 0, kTab, kQuote, kLineEnd };

struct ByteClasses {
    unsigned char of[256] = {};
    ByteClasses() {
        of[static_cast<unsigned char>('\t')] = kTab;
        of[static_cast<unsigned char>('"')] = kQuote;
        of[static_cast<unsigned char>('\r')] = kLineEnd;
        of[static_cast<unsigned char>('\n')] = kLineEnd;
        of[0] = kLineEnd;
    }
};
const ByteClasses kClasses;

const size_t kReservedFields = 20;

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
    lineNum_ = 0;
    fileName_.clear();
    fieldCount_ = 0;
    fieldIndex_ = 0;
}

void TSVReader::addField(const char* begin, size_t length) {
    if (fieldCount_ < fields_.size()) {
        fields_[fieldCount_].assign(begin, length);  // keeps the string's storage
    } else {
        fields_.emplace_back(begin, length);
    }
    ++fieldCount_;
}

bool TSVReader::NextLine() {
    if (pos_ >= size_) return false;
    fieldCount_ = 0;
    fieldIndex_ = 0;

    const char* text = reinterpret_cast<const char*>(data_);
    size_t fieldStart = pos_;
    size_t i = pos_;
    bool inQuotes = false;
    for (; i < size_; ++i) {
        unsigned char cls = kClasses.of[data_[i]];
        if (cls == kText) continue;
        if (cls == kLineEnd) break;
        if (cls == kQuote) {
            inQuotes = !inQuotes;
            continue;
        }
        if (inQuotes) continue;  // a quoted tab is text
        // A field ended by a tab loses one enclosing quote on each side.
        const char* begin = text + fieldStart;
        size_t length = i - fieldStart;
        if (length && begin[0] == '"') {
            ++begin;
            --length;
        }
        if (length && begin[length - 1] == '"') --length;
        addField(begin, length);
        fieldStart = i + 1;
    }
    if (i > fieldStart) addField(text + fieldStart, i - fieldStart);

    // Past at most two line-end bytes. A zero byte counts as one, so it is
    // consumed like a line feed and reading always moves on.
    for (int consumed = 0; consumed < 2 && i < size_ && isLineEnd(data_[i]); ++consumed) ++i;
    pos_ = i;
    ++lineNum_;
    return true;
}

bool TSVReader::IsRemark() const { return fieldCount_ > 0 && !fields_[0].empty() && fields_[0][0] == '#'; }

const std::string* TSVReader::nextField() {
    if (fieldIndex_ >= fieldCount_) return nullptr;
    return &fields_[fieldIndex_++];
}
