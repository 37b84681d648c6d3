// APkg reading archives made by APkgWriter, and archives broken field by
// field: each fault leaves the archive unloaded with its own message.
#include <gtest/gtest.h>

#include <memory>

#include "PackTestSupport.h"
#include "pack/APkg.h"
#include "content/pack/APkgWriter.h"
#include "pack/checksum.h"
#include "pack/lzw.h"
#include "support/TestSupport.h"

using namespace pack_test;

namespace {

// Two names with one package name hash (0xC01347EA).
const char* kTwinA = "file25472.txt";
const char* kTwinB = "file106868.txt";

// dir must stay declared before path: members are initialised in declaration order, and path is
// computed from dir.
struct Archive {
    varn_test::ScratchDir dir;
    std::string path;
    Archive(const Bytes& bytes) : path(dir.file("test.pkg")) { dir.write("test.pkg", std::string(bytes.begin(), bytes.end())); }
};

// Returns the contents, or "<null>" when the loader gives no buffer. It also checks the ten zero
// bytes the loader must leave after the data, so the buffer has to hold at least size + 10 bytes.
// The loader's error text is left in pkg for the caller to examine.
std::string read(APkg& pkg, const char* name, unsigned* sizeOut = nullptr) {
    unsigned size = 0;
    std::unique_ptr<unsigned char[]> data(pkg.LoadFileToBuffer(name, size));
    if (sizeOut) *sizeOut = size;
    if (!data) return "<null>";
    for (unsigned i = 0; i < 10; ++i) EXPECT_EQ(data[size + i], 0) << "terminating zeros of " << name;
    return std::string(reinterpret_cast<char*>(data.get()), size);
}

}  // namespace

// The hash ignores letter case, and the last line proves that the twin names really collide, which
// the tests below depend on.
TEST(APkg, NameHashKnownValues) {
    EXPECT_EQ(APkg::DecryptHashIndex("abc"), 0xEF0DA9CBu);
    EXPECT_EQ(APkg::DecryptHashIndex("ABC"), 0xEF0DA9CBu);
    EXPECT_EQ(APkg::DecryptHashIndex(""), 0x7FED7FEDu);
    EXPECT_EQ(APkg::DecryptHashIndex(kTwinA), APkg::DecryptHashIndex(kTwinB));
}

TEST(APkg, ReadsWhatTheWriterWrote) {
    std::string big;
    // The step of 7 shares no factor with 26, so the text runs through all the letters before
    // repeating: A, H, O, V, C and so on. That gives 20000 bytes of compressible but not constant
    // data.
    for (int i = 0; i < 20000; ++i) big += char('A' + i * 7 % 26);
    Archive a(writtenArchive({{"scripts/main.lua", "print('hello')"},
                       {"data/seven.bin", "1234567"},  // stored size not a multiple of 8
                       {"images/big.dat", big},
                       {"empty.txt", ""},
                       {kTwinA, "twin a"},
                       {kTwinB, "twin b"}}));
    APkg pkg;
    ASSERT_TRUE(pkg.LoadPack(a.path.c_str(), "rb")) << pkg.GetLastError();
    EXPECT_EQ(read(pkg, "scripts/main.lua"), "print('hello')");
    EXPECT_EQ(read(pkg, "SCRIPTS/Main.LUA"), "print('hello')");
    EXPECT_EQ(read(pkg, "data/seven.bin"), "1234567");
    EXPECT_EQ(read(pkg, "images/big.dat"), big);
    // Both twins sit under one hash, so the reader has to compare names here to tell them apart.
    EXPECT_EQ(read(pkg, kTwinA), "twin a");
    EXPECT_EQ(read(pkg, kTwinB), "twin b");

    EXPECT_EQ(pkg.FindFile("scripts\\main.lua"), nullptr);  // separators are taken as they are
    EXPECT_EQ(pkg.GetLastError(), "can't find file");

    unsigned size = 99;
    // An empty file loads as a null buffer of size 0 with the same message as a missing one, so
    // callers of LoadFileToBuffer cannot tell the two apart by its result.
    EXPECT_EQ(read(pkg, "empty.txt", &size), "<null>");
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(pkg.GetLastError(), "can't load filetobuf:empty.txt");
    EXPECT_EQ(read(pkg, "missing", &size), "<null>");
    EXPECT_EQ(pkg.GetLastError(), "can't load filetobuf:missing");

    pkg.UnloadPack();
    EXPECT_EQ(pkg.FindFile("scripts/main.lua"), nullptr);
    EXPECT_EQ(pkg.GetLastError(), "load pack first!");
    // The cast gives the null a definite pointer type, choosing the overload that takes an index
    // record instead of a name.
    EXPECT_EQ(pkg.LoadFileToBuffer(static_cast<FilePakIdxEx*>(nullptr)), nullptr);
    EXPECT_EQ(pkg.GetLastError(), "pack is not loaded or file is not exsited!");
}

// A lone record is accepted on its hash alone: the archive holds only kTwinA, yet asking for
// kTwinB returns its contents. Name comparison matters only when several records share a hash.
TEST(APkg, SingleRecordUnderAHashAnswersWithoutComparingNames) {
    Archive a(writtenArchive({{kTwinA, "only a"}}));
    APkg pkg;
    ASSERT_TRUE(pkg.LoadPack(a.path.c_str(), "rb"));
    EXPECT_EQ(read(pkg, kTwinB), "only a");
}

// An index with no records is valid. The lookup then fails with "can't find file", not with the
// "load pack first!" of an unloaded pack.
TEST(APkg, EmptyArchiveOpensAndFindsNothing) {
    Archive a(writtenArchive({}));
    APkg pkg;
    ASSERT_TRUE(pkg.LoadPack(a.path.c_str(), "rb")) << pkg.GetLastError();
    EXPECT_TRUE(pkg.IsLoaded());
    EXPECT_EQ(pkg.FindFile("x"), nullptr);
    EXPECT_EQ(pkg.GetLastError(), "can't find file");
}

// Names are compared without regard to case, and the message quotes the refused spelling, not the
// one added first.
TEST(APkg, WriterRefusesDuplicateNames) {
    APkgWriter writer(packageKey(), kTestIv);
    EXPECT_TRUE(writer.AddFile("a/b.txt", "1", 1));
    EXPECT_FALSE(writer.AddFile("A/B.TXT", "2", 1));
    EXPECT_NE(writer.GetLastError().find("duplicate file name: A/B.TXT"), std::string::npos);
}

TEST(APkg, EachCorruptionGivesItsOwnMessage) {
    const Bytes good = writtenArchive({{"a.txt", "alpha"}, {"b.txt", "beta"}});
    APkg probe;
    Archive g(good);
    ASSERT_TRUE(probe.LoadPack(g.path.c_str(), "rb"));
    // The index offset is enciphered on disk, so it is taken from a pack that has loaded the good
    // bytes.
    const std::uint32_t indexOffset = probe.GetHeader().indexOffset;

    Bytes badMagic = good;
    badMagic[1] = 'Q';
    Bytes badHeader = good;
    // Byte 30 lies in the enciphered stretch, so the magic still passes and the fault shows up in
    // the header checksum.
    badHeader[30] ^= 0x01;
    Bytes badIndexStream = good;  // a first code above 255
    badIndexStream[indexOffset] = 0xFF;
    Bytes badIndexSum;
    {
        // Assembled by hand because archiveWithIndex would fill in the right checksum. The body is
        // the index alone, so the default indexOffset of 44 holds, and build still gives the
        // header a valid checksum.
        RawArchive raw;  // right records, wrong checksum
        Bytes records = encodeRecords({{1, 44, 0, 0, "x", 1}});
        Bytes coded(64);
        long n = enLZW(coded.data(), 64, records.data(), long(records.size()));
        coded.resize(size_t(n));
        raw.indexStoredSize = std::uint32_t(n);
        raw.indexSize = std::uint32_t(records.size());
        raw.indexChecksum = 12345;
        raw.body = coded;
        badIndexSum = raw.build();
    }
    RawArchive outside;
    outside.indexOffset = 44;
    outside.indexStoredSize = 100;  // the file ends at 44
    outside.indexSize = 10;
    RawArchive impossible;          // 3 stored bytes cannot decode to 1 MiB
    impossible.indexStoredSize = 3;
    impossible.indexSize = 1 << 20;
    impossible.body = {0x06, 0x10, 0x61};
    // Twenty bytes cannot hold the 32-byte fixed part of a record. The next archive has a complete
    // fixed part but promises 300 name bytes where 3 follow. Both carry a correct index checksum,
    // so loading gets as far as walking the records.
    const Bytes recordPastEnd = archiveWithIndex({}, Bytes(20, 0x01));
    const Bytes namePastEnd = archiveWithIndex({}, encodeRecords({{1, 44, 0, 0, "abc", 300}}));

    struct Case {
        const char* what;
        Bytes bytes;
        const char* message;
    } cases[] = {
        {"magic", badMagic, "check pack header flag error! pack file : "},
        {"header checksum", badHeader, "check pack header checksum error! pack file : "},
        {"index stream", badIndexStream, "decompress file idx block error! pack file : "},
        {"index checksum", badIndexSum, "check file idx block checksum error! pack file : "},
        {"index outside", outside.build(), "pack file seek error! pack file : "},
        {"index size beyond the stream", impossible.build(), "decompress file idx block error! pack file : "},
        {"record past end", recordPastEnd, "file idx record runs past the end of the idx block! pack file : "},
        {"name past end", namePastEnd, "file idx record runs past the end of the idx block! pack file : "},
        {"short file", Bytes(good.begin(), good.begin() + 20), "pack file is shorter than its header! pack file : "},
    };
    // Each case gets a fresh APkg, so no message carries over. FindFile comes last because it sets
    // an error of its own, which would replace the one being checked.
    for (const auto& c : cases) {
        Archive a(c.bytes);
        APkg pkg;
        EXPECT_FALSE(pkg.LoadPack(a.path.c_str(), "rb")) << c.what;
        EXPECT_FALSE(pkg.IsLoaded()) << c.what;
        EXPECT_EQ(pkg.GetLastError(), c.message + a.path) << c.what;
        EXPECT_EQ(pkg.FindFile("a.txt"), nullptr);
    }

    APkg pkg;
    EXPECT_FALSE(pkg.LoadPack("/nonexistent/data.pkg", "rb"));
    EXPECT_EQ(pkg.GetLastError(), "Failed open pack file : /nonexistent/data.pkg");
}

TEST(APkg, BadFileDataRefusesOnlyThatFile) {
    Bytes alpha = storedData("alpha"), beta = storedData("beta");
    Bytes files = alpha;
    files.insert(files.end(), beta.begin(), beta.end());
    const std::uint32_t betaAt = std::uint32_t(44 + alpha.size());
    // The index itself is valid, so the pack loads and each fault appears only when its file is
    // read. far.txt starts beyond the end. long.txt has a size that, added to betaAt in 32 bits,
    // would wrap to betaAt - 16 and seem to fit. huge.txt would wrap likewise once the ten spare
    // bytes are added: 0xFFFFFFF8 + 10 becomes 2. short.txt claims 3 bytes for data that inflates
    // to 5.
    Archive a(archiveWithIndex(files, encodeRecords({
                                   {APkg::DecryptHashIndex("a.txt"), 44, std::uint32_t(alpha.size()), 5, "a.txt", 5},
                                   {APkg::DecryptHashIndex("b.txt"), betaAt, std::uint32_t(beta.size()), 4, "b.txt", 5},
                                   {APkg::DecryptHashIndex("far.txt"), 0xFFFFFF00u, 64, 5, "far.txt", 7},
                                   {APkg::DecryptHashIndex("long.txt"), betaAt, 0xFFFFFFF0u, 5, "long.txt", 8},
                                   {APkg::DecryptHashIndex("huge.txt"), 44, std::uint32_t(alpha.size()), 0xFFFFFFF8u, "huge.txt", 8},
                                   {APkg::DecryptHashIndex("short.txt"), 44, std::uint32_t(alpha.size()), 3, "short.txt", 9},
                               })));
    APkg pkg;
    ASSERT_TRUE(pkg.LoadPack(a.path.c_str(), "rb")) << pkg.GetLastError();
    EXPECT_EQ(read(pkg, "a.txt"), "alpha");
    EXPECT_EQ(read(pkg, "b.txt"), "beta");
    EXPECT_EQ(read(pkg, "far.txt"), "<null>");
    EXPECT_EQ(pkg.GetLastError(), "file data is out of pack range! file : far.txt");
    EXPECT_EQ(read(pkg, "long.txt"), "<null>");
    EXPECT_EQ(pkg.GetLastError(), "file data is out of pack range! file : long.txt");
    EXPECT_EQ(read(pkg, "huge.txt"), "<null>");  // refused before allocating 4 GiB
    EXPECT_EQ(pkg.GetLastError(), "failed uncompress file buffer!");
    // Data longer than the record says but within the 10 spare bytes inflates;
    // the size stays the record's and zeros still follow the room.
    unsigned size = 0;
    // Loaded directly because read expects zeros from data[size] on, and here data[3] and data[4]
    // hold the "ha" of "alpha".
    std::unique_ptr<unsigned char[]> data(pkg.LoadFileToBuffer("short.txt", size));
    ASSERT_TRUE(data);
    EXPECT_EQ(size, 3u);
    // Built without a length, so it runs to the first zero and shows all five letters although
    // size is 3.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data.get())), "alpha");
}
