// TSVReader: line ends, quotes and fields, typed reads, line counting, and
// opening through the file utilities.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/platform/FileUtils.h"
#include "support/TestSupport.h"
#include "utilities/tsvReader/TSVReader.h"

using Line = std::vector<std::string>;
using Lines = std::vector<Line>;

namespace {

// Serves named tables from memory through the file read hook, as the
// package manager serves "data.pkg".
class TableFiles : public ::testing::Test {
protected:
    void SetUp() override {
        engine::FileUtils::instance().setFileReadHook(
            [this](const std::string& name, const char*, size_t* size) -> unsigned char* {
                auto it = tables_.find(name);
                if (it == tables_.end()) return nullptr;
                // Packages add ten zero bytes after the contents.
                auto* copy = new unsigned char[it->second.size() + 10]();
                std::memcpy(copy, it->second.data(), it->second.size());
                *size = it->second.size();
                return copy;
            });
    }
    void TearDown() override { engine::FileUtils::instance().setFileReadHook(nullptr); }

    void table(const std::string& name, const std::string& bytes) { tables_[name] = bytes; }

    // Every line of the bytes, as its fields.
    Lines linesOf(const std::string& bytes) {
        table("t.tsv", bytes);
        TSVReader reader;
        EXPECT_TRUE(reader.Open("t.tsv"));
        Lines lines;
        while (reader.NextLine()) {
            Line fields;
            std::string field;
            while (reader.CheckIndex()) {
                reader.Read(field);
                fields.push_back(field);
            }
            lines.push_back(fields);
        }
        return lines;
    }

    // A reader positioned on the one line of `bytes`.
    void openLine(TSVReader& reader, const std::string& bytes) {
        table("line.tsv", bytes);
        ASSERT_TRUE(reader.Open("line.tsv"));
        ASSERT_TRUE(reader.NextLine());
    }

    std::map<std::string, std::string> tables_;
};

std::string bytes(const char* s, size_t n) { return std::string(s, n); }

}  // namespace

TEST_F(TableFiles, LinesAndFields) {
    struct Case {
        std::string bytes;
        Lines lines;
    } cases[] = {
        // A quoted tab does not separate; tab-ended fields lose their
        // enclosing quotes, the last field keeps them.
        {"a\t\"b\tc\"\t\"d\"", {{"a", "b\tc", "\"d\""}}},
        {"\tx", {{"", "x"}}},
        {"x\t", {{"x"}}},  // a tab at the end adds no empty field
        {"x\t\ty", {{"x", "", "y"}}},
        {"\t", {{""}}},
        {"\"\"\"a\"\"\"\tb", {{"\"\"a\"\"", "b"}}},  // one quote off each side, doubled ones stay
        {"\"\tb", {{"\"\tb"}}},                   // an open quote swallows the tab
        {"\"\t\"\tb", {{"\t", "b"}}},
        {"\"x\ty\nz\tw", {{"\"x\ty"}, {"z", "w"}}},  // a line end ends the line inside quotes too
        {"x\r\ny", {{"x"}, {"y"}}},
        {"x\n\ny", {{"x"}, {"y"}}},  // LF LF swallows the empty line
        {"x\n\n\ny", {{"x"}, {}, {"y"}}},
        {"x\r\r\r\ry", {{"x"}, {}, {"y"}}},
        {"x\n\r\n\ry", {{"x"}, {}, {"y"}}},
        {"x\n", {{"x"}}},
        {"x\n\n\n", {{"x"}, {}}},
        {"\n", {{}}},
        {"", {}},
        {"a\tb\tc\n1\t2\n", {{"a", "b", "c"}, {"1", "2"}}},
        {"\xe4\xbd\xa0\t\xff", {{"\xe4\xbd\xa0", "\xff"}}},  // bytes pass unchanged
    };
    for (const Case& c : cases) EXPECT_EQ(linesOf(c.bytes), c.lines) << testing::PrintToString(c.bytes);
}

TEST_F(TableFiles, AZeroByteEndsTheLineAndIsConsumed) {
    struct Case {
        std::string bytes;
        Lines lines;
    } cases[] = {
        {bytes("x\0y", 3), {{"x"}, {"y"}}},
        {bytes("a\tb\0\tc", 6), {{"a", "b"}, {"", "c"}}},
        {bytes("\0\0\0", 3), {{}, {}}},  // like line feeds: two per line end
        {bytes("x\0\ny", 4), {{"x"}, {"y"}}},
        {bytes("\"x\0\ty", 5), {{"\"x"}, {"", "y"}}},
        {bytes("a\rb\nc\0d\r\ne", 10), {{"a"}, {"b"}, {"c"}, {"d"}, {"e"}}},  // each kind, remembered apart
    };
    for (const Case& c : cases) EXPECT_EQ(linesOf(c.bytes), c.lines) << testing::PrintToString(c.bytes);
}

TEST_F(TableFiles, RemarksEmptyLinesAndLineCounting) {
    table("t.tsv", "#id\tname\n\n\n1\tone\n#\n  #x\n\"#q\"\tz\n\t#y");
    TSVReader reader;
    ASSERT_TRUE(reader.Open("t.tsv"));
    EXPECT_EQ(reader.GetLineNum(), 0);
    EXPECT_TRUE(reader.IsEmptyLine());  // before the first line
    struct Expect {
        bool remark, empty;
    } expected[] = {
        {true, false},   // #id name
        {false, true},   // the third line feed starts an empty line
        {false, false},  // 1 one
        {true, false},   // a lone #
        {false, false},  // a space before # is no remark
        {true, false},   // the quotes came off the first field
        {false, false},  // the first field is empty
    };
    int n = 0;
    for (const Expect& e : expected) {
        ASSERT_TRUE(reader.NextLine());
        ++n;
        EXPECT_EQ(reader.GetLineNum(), n);
        EXPECT_EQ(reader.IsRemark(), e.remark) << "line " << n;
        EXPECT_EQ(reader.IsEmptyLine(), e.empty) << "line " << n;
        EXPECT_EQ(reader.CheckIndex(), !e.empty) << "line " << n;
    }
    EXPECT_FALSE(reader.NextLine());
    EXPECT_FALSE(reader.NextLine());
    EXPECT_EQ(reader.GetLineNum(), 7);
}

TEST_F(TableFiles, IntegerReads) {
    struct Case {
        std::string field;
        int value;  // from 99, default 7
    } cases[] = {
        {"", 7},           {"   ", 7},         {"abc", 99},       {"12", 12},      {"-12", -12},
        {"+5", 5},         {" 42", 42},       {"12abc", 12},     {"0x1F", 31},    {"0X1f", 31},
        {"0x", 0},         {"0xZ", 0},        {"0xffffffff", -1}, {"0x1ffffffff", -1},
        {"2147483647", 2147483647},           {"2147483648", 2147483647},
        {"-2147483649", -2147483647 - 1},     {"-", 99},         {"x12", 99},     {" 0x10", 0},
        {"1.9", 1},
    };
    for (const Case& c : cases) {
        TSVReader reader;
        openLine(reader, c.field + "\tend");
        int value = 99;
        EXPECT_EQ(reader.Read(value, 7), 4) << '"' << c.field << '"';
        EXPECT_EQ(value, c.value) << '"' << c.field << '"';
        std::string next;
        EXPECT_EQ(reader.Read(next), 3);  // the field was consumed even when it did not parse
        EXPECT_EQ(next, "end");
    }
}

TEST_F(TableFiles, UnsignedAndLongLongReads) {
    struct Case {
        std::string field;
        unsigned int u;   // from 99
        long long ll;     // from 99
    } cases[] = {
        {"", 99, 99},  // no default for these: blank leaves the value
        {"  ", 99, 99},
        {"abc", 99, 99},
        {"42", 42, 42},
        {"0x1F", 31, 31},
        {"0xffffffff", 4294967295u, 4294967295LL},
        {"0x100000000", 4294967295u, 4294967296LL},
        {"0xffffffffffffffff", 4294967295u, -1},
        {"-1", 4294967295u, -1},  // "%u" takes a sign and wraps
        {"4294967296", 4294967295u, 4294967296LL},
        {"12345678901234", 4294967295u, 12345678901234LL},
        {"99999999999999999999", 4294967295u, 9223372036854775807LL},
        {"-99999999999999999999", 4294967295u, -9223372036854775807LL - 1},
    };
    for (const Case& c : cases) {
        TSVReader reader;
        openLine(reader, c.field + "\t" + c.field + "\tend");
        unsigned int u = 99;
        long long ll = 99;
        EXPECT_EQ(reader.Read(u), 4) << '"' << c.field << '"';
        EXPECT_EQ(reader.Read(ll), 8) << '"' << c.field << '"';
        EXPECT_EQ(u, c.u) << '"' << c.field << '"';
        EXPECT_EQ(ll, c.ll) << '"' << c.field << '"';
    }
}

TEST_F(TableFiles, FloatBoolCharAndStringReads) {
    TSVReader reader;
    openLine(reader, "2.5\t\tabc\t-1e3\tyes\tTrue\tFALSE\t1\tword\t\tx\t");
    float f = 9.0f;
    EXPECT_EQ(reader.Read(f), 4);
    EXPECT_FLOAT_EQ(f, 2.5f);
    EXPECT_EQ(reader.Read(f), 4);  // empty: unchanged
    EXPECT_FLOAT_EQ(f, 2.5f);
    EXPECT_EQ(reader.Read(f), 4);  // abc: unchanged
    EXPECT_FLOAT_EQ(f, 2.5f);
    EXPECT_EQ(reader.Read(f), 4);
    EXPECT_FLOAT_EQ(f, -1000.0f);

    bool b = true;
    EXPECT_EQ(reader.Read(b), 0);  // "yes" is not a word the table knows...
    EXPECT_TRUE(b);
    EXPECT_EQ(reader.Read(b), 1);  // ...but it was consumed: this is "True"
    EXPECT_TRUE(b);
    EXPECT_EQ(reader.Read(b), 1);
    EXPECT_FALSE(b);
    EXPECT_EQ(reader.Read(b), 1);
    EXPECT_TRUE(b);

    char ch = '?';
    EXPECT_EQ(reader.Read(ch), 1);
    EXPECT_EQ(ch, 'w');
    EXPECT_EQ(reader.Read(ch), 1);  // an empty field gives 0
    EXPECT_EQ(ch, '\0');

    std::string s = "old";
    EXPECT_EQ(reader.Read(s), 1);
    EXPECT_EQ(s, "x");
    EXPECT_FALSE(reader.CheckIndex());  // the trailing tab added no field

    // Past the last field every read gives 0 and leaves its argument.
    int i = 5;
    unsigned u = 5;
    long long ll = 5;
    s = "kept";
    EXPECT_EQ(reader.Read(i, 7), 0);
    EXPECT_EQ(reader.Read(u), 0);
    EXPECT_EQ(reader.Read(ll), 0);
    EXPECT_EQ(reader.Read(f), 0);
    EXPECT_EQ(reader.Read(b), 0);
    EXPECT_EQ(reader.Read(ch), 0);
    EXPECT_EQ(reader.Read(s), 0);
    EXPECT_EQ(i, 5);
    EXPECT_EQ(u, 5u);
    EXPECT_EQ(ll, 5);
    EXPECT_EQ(s, "kept");
    EXPECT_EQ(ch, '\0');
}

TEST_F(TableFiles, BooleanWords) {
    struct Case {
        std::string word;
        bool known, value;
    } cases[] = {
        {"0", true, false},    {"false", true, false}, {"FALSE", true, false}, {"False", true, false},
        {"1", true, true},     {"true", true, true},   {"TRUE", true, true},   {"True", true, true},
        {"\"true\"", true, true},  // the quotes come off a field ended by a tab
        {"yes", false, false}, {"tRUE", false, false}, {"", false, false},     {" 1", false, false},
        {"2", false, false},
    };
    for (const Case& c : cases) {
        for (bool start : {false, true}) {
            TSVReader reader;
            openLine(reader, c.word + "\tend");
            bool value = start;
            EXPECT_EQ(reader.Read(value), c.known ? 1 : 0) << '"' << c.word << '"';
            EXPECT_EQ(value, c.known ? c.value : start) << '"' << c.word << '"';
            std::string next;
            EXPECT_EQ(reader.Read(next), 3);  // consumed either way
        }
    }
}

TEST_F(TableFiles, StringReadOfAnEmptyFieldConsumesIt) {
    TSVReader reader;
    openLine(reader, "\tb");
    std::string s = "old";
    EXPECT_EQ(reader.Read(s), 0);
    EXPECT_EQ(s, "");
    EXPECT_TRUE(reader.CheckIndex());
    EXPECT_EQ(reader.Read(s), 1);
    EXPECT_EQ(s, "b");
}

TEST_F(TableFiles, FieldsAreReusedAcrossLinesWithoutLeakingOldOnes) {
    std::string longText(100, 'L');
    table("t.tsv", longText + "\t" + longText + "\tc\nshort\n" + longText + "\n");
    TSVReader reader;
    ASSERT_TRUE(reader.Open("t.tsv"));
    ASSERT_TRUE(reader.NextLine());
    ASSERT_TRUE(reader.NextLine());
    std::string s;
    EXPECT_EQ(reader.Read(s), 5);
    EXPECT_FALSE(reader.CheckIndex());  // the earlier line's three fields are gone
    ASSERT_TRUE(reader.NextLine());
    EXPECT_EQ(reader.Read(s), 100);
    EXPECT_EQ(s, longText);
}

TEST_F(TableFiles, TablesWithoutLineFeeds) {
    // Carriage returns only (old Mac files), then a run of zero bytes: the
    // line ends that are remembered between lines must stay right.
    std::string crOnly;
    for (int i = 0; i < 40000; ++i) crOnly += (i % 2) ? "a\tb\r" : "c\r";
    crOnly += std::string(20000, '\0');
    table("mac.tsv", crOnly);
    TSVReader reader;
    ASSERT_TRUE(reader.Open("mac.tsv"));
    int fields = 0;
    while (reader.NextLine()) {
        while (reader.CheckIndex()) {
            std::string s;
            reader.Read(s);
            ++fields;
        }
    }
    EXPECT_EQ(reader.GetLineNum(), 40000 + 10000);
    EXPECT_EQ(fields, 60000);
}

TEST_F(TableFiles, OpenCloseAndReopen) {
    table("a.tsv", "a1\na2\n");
    table("b.tsv", "b1\n");
    table("empty.tsv", "");
    TSVReader reader;
    EXPECT_FALSE(reader.Open("missing.tsv"));
    EXPECT_FALSE(reader.NextLine());

    ASSERT_TRUE(reader.Open("a.tsv"));
    EXPECT_EQ(reader.GetFileName(), "a.tsv");
    ASSERT_TRUE(reader.NextLine());
    {
        // Opening over an open table is a caller error: reported, then the
        // new table replaces the old one from its start.
        varn_test::LogCapture log;
        ASSERT_TRUE(reader.Open("b.tsv"));
        ASSERT_FALSE(log.lines().empty());
        EXPECT_TRUE(log.contains("TSVReader.cpp function:Open line:"));
    }
    EXPECT_EQ(reader.GetFileName(), "b.tsv");
    EXPECT_EQ(reader.GetLineNum(), 0);
    std::string s;
    ASSERT_TRUE(reader.NextLine());
    reader.Read(s);
    EXPECT_EQ(s, "b1");
    EXPECT_FALSE(reader.NextLine());

    reader.Close();
    EXPECT_EQ(reader.GetLineNum(), 0);
    EXPECT_FALSE(reader.CheckIndex());
    EXPECT_FALSE(reader.NextLine());
    {
        varn_test::LogCapture log;  // a closed reader opens without complaint
        ASSERT_TRUE(reader.Open("empty.tsv"));
        EXPECT_TRUE(log.lines().empty());
    }
    EXPECT_FALSE(reader.NextLine());  // an empty table has no line
    {
        varn_test::LogCapture log;
        EXPECT_FALSE(reader.Open("missing.tsv"));  // the old table is closed all the same
    }
    EXPECT_FALSE(reader.NextLine());
    EXPECT_EQ(reader.GetFileName(), "");
}

TEST(TSVReaderDisk, OpensThroughTheSearchPaths) {
    varn_test::ScratchDir dir;
    dir.write("tables/items.tsv", "#id\tname\tprice\n1\tsword\t0x10\n");
    engine::FileUtils& files = engine::FileUtils::instance();
    files.setResourceRoot(dir.path());
    files.setSearchPaths({"tables"});
    TSVReader reader;
    ASSERT_TRUE(reader.Open("items.tsv"));
    ASSERT_TRUE(reader.NextLine());
    EXPECT_TRUE(reader.IsRemark());
    ASSERT_TRUE(reader.NextLine());
    int id = 0, price = 0;
    std::string name;
    EXPECT_EQ(reader.Read(id, -1), 4);
    EXPECT_EQ(reader.Read(name), 5);
    EXPECT_EQ(reader.Read(price, -1), 4);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(name, "sword");
    EXPECT_EQ(price, 16);
    files.setSearchPaths({});
    files.purgeCachedEntries();
}
