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
    bool IsEmptyLine() const { return fieldCount_ == 0; }
    // Lines read so far, empty and remark lines included.
    int GetLineNum() const { return lineNum_; }
    // A field remains to be read on the current line.
    bool CheckIndex() const { return fieldIndex_ < fieldCount_; }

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
    void addField(const char* begin, size_t length);
    const std::string* nextField();

    unsigned char* data_ = nullptr;  // new[] buffer from the file utilities
    size_t size_ = 0;
    size_t pos_ = 0;
    std::string fileName_;
    // Strings are reused from line to line; only the first fieldCount_ hold
    // the current line.
    std::vector<std::string> fields_;
    size_t fieldCount_ = 0;
    size_t fieldIndex_ = 0;
    int lineNum_ = 0;
};
