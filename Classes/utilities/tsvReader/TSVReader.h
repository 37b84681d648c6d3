#pragma once
// Reads a tab-separated table: the whole file is read once through the
// engine's file utilities (so tables come from packages and patches too),
// then handed out a line at a time, split into fields, which the caller
// reads in order with typed reads. Column names and header rows are the
// caller's business; IsRemark and IsEmptyLine help to skip lines.
//
// Line and field rules:
// - A line ends at CR, LF, a zero byte or the end of the file; at most two
//   line-end bytes are consumed after a line, so CR LF ends one line and
//   LF LF swallows the empty line after it.
// - A tab separates fields unless it sits inside double quotes; every '"'
//   toggles that state, which only tabs obey.
// - A field ended by a tab loses one leading and one trailing '"'; the last
//   field of a line is kept exactly as written. A tab at the end of a line
//   adds no empty field; an empty line has no fields.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class TSVReader {
public:
    TSVReader();
    virtual ~TSVReader();

    TSVReader(const TSVReader&) = delete;
    TSVReader& operator=(const TSVReader&) = delete;

    // False when the file utilities give no data. Opening while a file is
    // open is a caller error: it is reported, and the new file is read.
    bool Open(const std::string& path);
    void Close();
    const std::string& GetFileName() const { return fileName_; }

    // Splits the next line into fields; false at the end of the file.
    bool NextLine();
    // The current line's first field begins with '#'.
    bool IsRemark() const;
    bool IsEmptyLine() const { return fields_.empty(); }
    // Lines read so far, empty and remark lines included.
    int GetLineNum() const { return lineNum_; }
    // A field remains to be read on the current line.
    bool CheckIndex() const { return fieldIndex_ < fields_.size(); }

    // Each read consumes the next field and returns the byte size of the
    // value read (so non-zero means "read"), or 0 without touching its
    // argument when the line has no field left. A field that does not parse
    // is consumed all the same.
    int Read(char& value);  // first byte, 0 for an empty field; 1
    // "0"/"false"/"FALSE"/"False" and "1"/"true"/"TRUE"/"True"; other
    // words leave the value and give 0.
    int Read(bool& value);
    // Decimal, or hexadecimal after "0x"/"0X". An empty or blank field gives
    // `defaultValue`; a field that does not begin with a number leaves the
    // value. 4.
    int Read(int& value, int defaultValue);
    int Read(unsigned int& value);  // as above, but blank leaves it too; 4
    int Read(long long& value);     // as above; 8
    int Read(float& value);         // 4
    int Read(std::string& value);   // the field's text; its length

private:
    static constexpr size_t kUnknown = static_cast<size_t>(-1);

    size_t nextByte(unsigned char byte, size_t& cached) const;
    void splitLine(const char* line, size_t length);
    void addTabEndedField(const char* begin, size_t length);
    void addField(const char* begin, size_t length) { fields_.emplace_back(begin, length); }
    // The next field to read (consumed), or null when none is left.
    const std::string_view* nextField() {
        return fieldIndex_ < fields_.size() ? &fields_[fieldIndex_++] : nullptr;
    }

    unsigned char* data_ = nullptr;  // new[] buffer from the file utilities
    size_t size_ = 0;
    size_t pos_ = 0;
    // Where the next line feed, carriage return and zero byte are (size_
    // for none, kUnknown before the first search).
    size_t nextLf_ = kUnknown;
    size_t nextCr_ = kUnknown;
    size_t nextNul_ = kUnknown;
    std::string fileName_;
    // The current line's fields, as views into data_ (quotes already taken
    // off); the list's room is reused for every line, and a field's bytes
    // are copied only when a read asks for them.
    std::vector<std::string_view> fields_;
    size_t fieldIndex_ = 0;
    int lineNum_ = 0;
};
