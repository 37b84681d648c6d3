// Tables that no one here wrote: tab-separated files that Debian packages
// ship, read field by field and checked against `awk -F'\t'` over the same
// file. Lines that awk sees as empty are left out on both sides (the reader
// swallows the empty line after LF LF, awk does not), and awk's empty field
// after a trailing tab is dropped, since the reader adds none.
#include <gtest/gtest.h>
#include <glob.h>

#include <cstdio>
#include <string>
#include <vector>

#include "utilities/tsvReader/TSVReader.h"

namespace {

using Fields = std::vector<std::string>;

struct AwkLine {
    Fields fields;
    bool quotedTabs = false;  // holds both '"' and a tab: awk knows no quotes
};

// awk prints each record as NF, trailing-tab flag, quote flag and the fields,
// all joined by \001.
std::vector<AwkLine> awkLines(const std::string& path) {
    std::string command =
        "awk -F'\\t' -v OFS='\\001' '{ n = NF; t = ($0 ~ /\\t$/) ? 1 : 0;"
        " q = (index($0, \"\\\"\") > 0 && index($0, \"\\t\") > 0) ? 1 : 0;"
        " if (n > 0) $1 = $1; print n, t, q, $0 }' '" + path + "'";
    std::vector<AwkLine> lines;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return lines;
    std::string out;
    char buf[65536];
    size_t got;
    while ((got = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, got);
    if (pclose(pipe) != 0) return {};

    size_t start = 0;
    while (start < out.size()) {
        size_t end = out.find('\n', start);
        if (end == std::string::npos) end = out.size();
        Fields parts;
        size_t p = start;
        for (;;) {
            size_t sep = out.find('\001', p);
            if (sep == std::string::npos || sep > end) sep = end;
            parts.push_back(out.substr(p, sep - p));
            if (sep == end) break;
            p = sep + 1;
        }
        start = end + 1;
        if (parts.size() < 4) continue;
        size_t n = std::stoul(parts[0]);
        if (n == 0) continue;  // an empty line
        AwkLine line;
        line.quotedTabs = parts[2] == "1";
        line.fields.assign(parts.begin() + 3, parts.end());
        if (line.fields.size() != n) return {};  // a field held \001: not a fair comparison
        if (parts[1] == "1") line.fields.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string firstMatch(const std::string& pattern) {
    glob_t g;
    std::string found;
    if (glob(pattern.c_str(), 0, nullptr, &g) == 0 && g.gl_pathc > 0) found = g.gl_pathv[0];
    globfree(&g);
    return found;
}

struct ReadTable {
    std::vector<Fields> lines;  // non-empty lines only
    int lineNum = 0;
    int remarks = 0;
};

ReadTable readTable(const std::string& path) {
    ReadTable table;
    TSVReader reader;
    if (!reader.Open(path)) return table;
    while (reader.NextLine()) {
        if (reader.IsEmptyLine()) continue;
        if (reader.IsRemark()) ++table.remarks;
        Fields fields;
        std::string field;
        while (reader.CheckIndex()) {
            reader.Read(field);
            fields.push_back(field);
        }
        table.lines.push_back(fields);
    }
    table.lineNum = reader.GetLineNum();
    return table;
}

void compareWithAwk(const std::string& path, size_t minLines) {
    ASSERT_FALSE(path.empty()) << "the packaged table is missing: run scripts/install-deps";
    std::vector<AwkLine> expected = awkLines(path);
    ASSERT_GE(expected.size(), minLines) << path;
    ReadTable got = readTable(path);
    ASSERT_EQ(got.lines.size(), expected.size()) << path;
    EXPECT_GE(got.lineNum, static_cast<int>(got.lines.size()));
    size_t compared = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
        if (expected[i].quotedTabs) continue;
        ++compared;
        ASSERT_EQ(got.lines[i].size(), expected[i].fields.size()) << path << ", non-empty line " << i + 1;
        ASSERT_EQ(got.lines[i], expected[i].fields) << path << ", non-empty line " << i + 1;
    }
    EXPECT_GE(compared, minLines) << path;
}

}  // namespace

// Vim's help tag index: about 11,000 lines of tag, file and search pattern,
// some of whose tags begin with '#'.
TEST(RealTables, VimHelpTags) {
    std::string path = firstMatch("/usr/share/vim/vim*/doc/tags");
    compareWithAwk(path, 5000);
    ReadTable t = readTable(path);
    EXPECT_GT(t.remarks, 0);  // a line whose first field begins with '#' counts as a remark
}

// The media types list: runs of tabs (empty fields), a trailing tab, remark
// lines with quotes and empty lines after LF LF.
TEST(RealTables, MediaTypes) { compareWithAwk(firstMatch("/etc/mime.types"), 1000); }

// The time zone table: three or four fields per line, remarks.
TEST(RealTables, TimeZones) { compareWithAwk(firstMatch("/usr/share/zoneinfo/zone1970.tab"), 300); }
