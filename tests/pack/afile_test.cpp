// The AFLE protected-file container: round trips, key selection and the
// refusals, which all give null without output.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "PackTestSupport.h"
#include "pack/AFile.h"
#include "pack/PackFormat.h"
#include "pack/PackageFileHook.h"
#include "pack/checksum.h"
#include "support/TestSupport.h"

using namespace pack_test;

namespace {

// A failed expectation marks the test but does not stop it, so the caller still receives whatever
// was written.
Bytes protect(const std::string& plain, const unsigned char* key) {
    Bytes out;
    EXPECT_TRUE(AFile::EncryptBuffer(reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), key, out, kTestIv));
    return out;
}

// Answers "<null>" for a refusal, which keeps it apart from an empty text, a valid content. The
// size is handed out in both cases, so a test can look at it after a refusal too.
std::string open(const Bytes& container, const std::string& key, unsigned* sizeOut = nullptr) {
    unsigned size = 0;
    std::unique_ptr<unsigned char[]> data(AFile::DecryptBuffer(container.data(), unsigned(container.size()), size, key));
    if (sizeOut) *sizeOut = size;
    if (!data) return "<null>";
    // The ten bytes after the content must be zero, which lets callers read the buffer as a C
    // string.
    for (unsigned i = 0; i < 10; ++i) EXPECT_EQ(data[size + i], 0);
    return std::string(reinterpret_cast<char*>(data.get()), size);
}

// Rewrites one deciphered header field of a container (keeps everything else).
Bytes withHeaderField(Bytes container, const unsigned char* key, size_t offset, std::uint32_t value) {
    // Bytes 4 to 27 are three enciphered blocks, and the vector at 28 to 35 is in clear. The
    // offset must therefore lie between 4 and 24 for the four bytes written to stay inside the
    // deciphered part.
    pack::decipherWholeBlocks(container.data() + 4, 24, key, container.data() + 28);
    pack::writeLE32(container.data() + offset, value);
    pack::encipherWholeBlocks(container.data() + 4, 24, key, container.data() + 28);
    return container;
}

}  // namespace

TEST(AFile, RoundTripsWithTheDefaultKeyAndStoredSizesOfEveryRemainder) {
    for (std::string plain : {std::string("local x = 1"), std::string(1000, 'r'), std::string("12345678"), std::string()}) {
        Bytes c = protect(plain, afileKey());
        EXPECT_EQ(open(c, ""), plain);
        unsigned size = 0;
        // The second way in takes no key and must agree with the default-key result.
        std::unique_ptr<unsigned char[]> d(des_decrypt(c.data(), unsigned(c.size()), &size));
        ASSERT_TRUE(d);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(d.get()), size), plain);
    }
    // Stored sizes with every remainder mod 8 appear among these lengths.
    std::set<size_t> remainders;
    // Gives 59 texts of 13 to 767 characters.
    for (int n = 1; n < 60; ++n) {
        std::string plain;
        for (int i = 0; i < n * 13; ++i) plain += char(i * i % 251);
        Bytes c = protect(plain, afileKey());
        // 36 is the header: 4 bytes of magic, 24 enciphered and 8 of vector.
        remainders.insert((c.size() - 36) % 8);
        ASSERT_EQ(open(c, ""), plain) << n;
    }
    // Guards the coverage itself: it fails if the compressed lengths stop reaching all of the
    // remainders 0 to 7.
    EXPECT_EQ(remainders.size(), 8u);
}

TEST(AFile, KeyStringSelection) {
    const std::string twelve = "abcdKEY-8BYT";  // its last 8 bytes are the key
    const unsigned char* k = reinterpret_cast<const unsigned char*>(twelve.data()) + 4;
    Bytes c = protect("secret", k);
    EXPECT_EQ(open(c, twelve), "secret");
    EXPECT_EQ(open(c, "KEY-8BYT"), "secret");
    EXPECT_EQ(open(c, ""), "<null>");

    Bytes d = protect("default", afileKey());
    EXPECT_EQ(open(d, "7 bytes"), "default");  // shorter than 8: the default key
    // Eight characters are enough to be taken as a key, and there is no falling back to the
    // default one.
    EXPECT_EQ(open(d, "12345678"), "<null>");
}

TEST(AFile, RefusesWhatDoesNotOpen) {
    const Bytes good = protect("some protected text", afileKey());
    Bytes badMagic = good;
    badMagic[0] = 'X';
    Bytes flipped = good;
    // Byte 40 lies past the 36-byte header, so this changes stored data.
    flipped[40] ^= 0x20;
    Bytes flippedPlainTail = good;  // the unenciphered tail is covered by the checksum too
    flippedPlainTail.back() ^= 0x01;
    Bytes truncated(good.begin(), good.end() - 1);
    // One byte short of a whole header.
    Bytes shortInput(good.begin(), good.begin() + 35);
    // Adding the 36 header bytes in 32 bits would wrap round to 20, so a length check done that
    // way would let this through.
    Bytes storedTooLong = withHeaderField(good, afileKey(), 4, 0xFFFFFFF0u);
    Bytes hugeUnpacked = withHeaderField(good, afileKey(), 8, 0xFFFFFFF0u);
    // Even with ten spare bytes a declared 2 gives 12, too few for the 19 characters of text.
    Bytes tooSmallUnpacked = withHeaderField(good, afileKey(), 8, 2);
    const Bytes cases[] = {badMagic, flipped, flippedPlainTail, truncated, shortInput, storedTooLong, hugeUnpacked,
                           tooSmallUnpacked};
    for (const auto& c : cases) EXPECT_EQ(open(c, ""), "<null>");
    unsigned size = 0;
    EXPECT_EQ(AFile::DecryptBuffer(nullptr, 0, size, ""), nullptr);
}

TEST(AFile, ReportsTheInflatedLengthAndIgnoresTrailingBytes) {
    Bytes c = protect("0123456789abcdef", afileKey());
    unsigned size = 0;
    // The header claims 100, but the size reported is the 16 bytes really inflated.
    EXPECT_EQ(open(withHeaderField(c, afileKey(), 8, 100), "", &size), "0123456789abcdef");
    EXPECT_EQ(size, 16u);
    // Here 8 + 10 = 18 leaves room for the 16 characters.
    EXPECT_EQ(open(withHeaderField(c, afileKey(), 8, 8), ""), "0123456789abcdef");  // within the 10 spare bytes
    c.insert(c.end(), {'j', 'u', 'n', 'k'});
    EXPECT_EQ(open(c, ""), "0123456789abcdef");
}

TEST(AFile, LoadToBufferAndProtectedChunks) {
    varn_test::ScratchDir dir;
    Bytes c = protect("return 42", afileKey());
    dir.write("su", std::string(c.begin(), c.end()));
    unsigned size = 0;
    std::unique_ptr<unsigned char[]> data(AFile::LoadToBuffer(dir.file("su").c_str(), size, ""));
    ASSERT_TRUE(data);
    // Built without a length, so it relies on the zero after the content.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data.get())), "return 42");
    EXPECT_EQ(AFile::LoadToBuffer(dir.file("missing").c_str(), size, ""), nullptr);

    size_t plainSize = 0;
    std::unique_ptr<unsigned char[]> chunk(pack::decryptProtectedChunk(c.data(), c.size(), &plainSize));
    ASSERT_TRUE(chunk);
    EXPECT_EQ(plainSize, 9u);
    // A plain script lacks the magic, so it gives null, and the size left at 9 by the call before
    // must return to 0.
    EXPECT_EQ(pack::decryptProtectedChunk(reinterpret_cast<const unsigned char*>("print(1)"), 8, &plainSize), nullptr);
    EXPECT_EQ(plainSize, 0u);
    EXPECT_FALSE(pack::protectedScriptsEnabled());  // off in the development settings
}
