// DES against the published FIPS 46-3 / FIPS 81 / NIST known answers and
// against OpenSSL, the ECB/CBC length rule and the mode word.
#include <gtest/gtest.h>

// OpenSSL 3 marks the low-level DES interface deprecated; it is the plainest
// peer for single-key DES, and only this test uses it.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/des.h>

#include <cstring>
#include <random>

#include "PackTestSupport.h"
#include "pack/des.h"
#include "pack/desParallel.h"

using namespace pack_test;

namespace {

// Runs one 8-byte block through ecb_crypt, which works in place on the local copy, and returns the
// result as hex. Mode 0 enciphers and kDesDecrypt deciphers.
std::string ecbOnce(const std::string& keyHex, const std::string& blockHex, unsigned mode) {
    Bytes key = fromHex(keyHex), block = fromHex(blockHex);
    ecb_crypt(reinterpret_cast<char*>(key.data()), reinterpret_cast<char*>(block.data()), 8, mode);
    return toHex(block);
}

// One key, plaintext and ciphertext as lowercase hex. The strings are compared directly with toHex
// output, so new entries need lowercase digits without spaces.
struct KnownAnswer {
    const char* key;
    const char* plain;
    const char* cipher;
};

// FIPS 46-3 worked example, NIST SP 800-17 variable-plaintext and
// variable-key entries, and FIPS 81's ECB sample.
const KnownAnswer kEcb[] = {
    {"133457799bbcdff1", "0123456789abcdef", "85e813540f0ab405"},
    {"0101010101010101", "8000000000000000", "95f8a5e5dd31d900"},
    {"0101010101010101", "4000000000000000", "dd7f121ca5015619"},
    {"8001010101010101", "0000000000000000", "95a8d72813daa94d"},
    {"0e329232ea6d0d73", "8787878787878787", "0000000000000000"},
    {"0123456789abcdef", "4e6f772069732074", "3fa40e8a984d4815"},
};

}  // namespace

TEST(Des, KnownAnswersBothWays) {
    for (const auto& v : kEcb) {
        EXPECT_EQ(ecbOnce(v.key, v.plain, 0), v.cipher) << v.key;
        EXPECT_EQ(ecbOnce(v.key, v.cipher, kDesDecrypt), v.plain) << v.key;
    }
}

TEST(Des, SingleBlockRoutineTakesTheScheduleLayout) {
    Bytes key = fromHex("133457799bbcdff1"), block = fromHex("0123456789abcdef");
    DesKeySchedule ks;
    des_key_schedule(reinterpret_cast<char*>(key.data()), ks);
    // Round 1 subkey of the FIPS worked example: 000110 110000 001011 101111
    // 111111 000111 000001 110010; groups 1,3,5,7 in word 0, 2,4,6,8 in word 1.
    EXPECT_EQ(ks[0][0], 0x060B3F01u);
    // Each six-bit group fills one byte, the earliest group in the highest byte: 110000, 101111,
    // 000111 and 110010 become 0x30, 0x2F, 0x07 and 0x32.
    EXPECT_EQ(ks[0][1], 0x302F0732u);
    // The last argument gives the direction, 0 to encipher and 1 to decipher. One schedule serves
    // both, so callers don't prepare a reversed one.
    des_crypt(reinterpret_cast<char*>(block.data()), ks, 0);
    EXPECT_EQ(toHex(block), "85e813540f0ab405");
    des_crypt(reinterpret_cast<char*>(block.data()), ks, 1);
    EXPECT_EQ(toHex(block), "0123456789abcdef");
}

TEST(Des, CbcMatchesFips81Sample) {
    Bytes key = fromHex("0123456789abcdef"), iv = fromHex("1234567890abcdef");
    Bytes data = toBytes("Now is the time for all ");
    const Bytes ivBefore = iv;
    EXPECT_EQ(cbc_crypt(reinterpret_cast<char*>(key.data()), reinterpret_cast<char*>(data.data()), 24, 0,
                        reinterpret_cast<char*>(iv.data())),
              1);
    EXPECT_EQ(toHex(data), "e5c7cdde872bf27c43e934008c389c0f683788499a7c05f6");
    EXPECT_EQ(iv, ivBefore);  // the chain is not written back
    // The same vector can be passed again because the first call left it unchanged. If the chain
    // were written back, the first block would decipher wrongly here.
    cbc_crypt(reinterpret_cast<char*>(key.data()), reinterpret_cast<char*>(data.data()), 24, kDesDecrypt,
              reinterpret_cast<char*>(iv.data()));
    EXPECT_EQ(std::string(data.begin(), data.end()), "Now is the time for all ");
}

// A length that isn't a multiple of 8 is rounded up, so 13 bytes are processed as 16. The buffer
// must therefore have room up to the next multiple of 8, and the bytes after the stated length
// change too.
TEST(Des, LengthIsRoundedUpToWholeBlocks) {
    Bytes key = fromHex("0123456789abcdef"), iv = fromHex("1234567890abcdef");
    Bytes a(24, 0x5A), b(24, 0x5A);
    char* k = reinterpret_cast<char*>(key.data());
    EXPECT_EQ(ecb_crypt(k, reinterpret_cast<char*>(a.data()), 13, 0), 1);
    ecb_crypt(k, reinterpret_cast<char*>(b.data()), 16, 0);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a[16], 0x5A);  // the third block is untouched

    Bytes c(24, 0x5A), d(24, 0x5A);
    cbc_crypt(k, reinterpret_cast<char*>(c.data()), 13, 0, reinterpret_cast<char*>(iv.data()));
    cbc_crypt(k, reinterpret_cast<char*>(d.data()), 16, 0, reinterpret_cast<char*>(iv.data()));
    EXPECT_EQ(c, d);

    // A length of zero is a success that touches nothing: both functions return 1 and the block
    // keeps its bytes.
    Bytes untouched(8, 0x11), e = untouched;
    EXPECT_EQ(ecb_crypt(k, reinterpret_cast<char*>(e.data()), 0, kDesDecrypt), 1);
    EXPECT_EQ(cbc_crypt(k, reinterpret_cast<char*>(e.data()), 0, 0, reinterpret_cast<char*>(iv.data())), 1);
    EXPECT_EQ(e, untouched);
}

// Mode bit 2 asks for hardware. The work is done in software all the same, and the return value 0
// says that no hardware was used. So 0 doesn't mean that the data was left alone.
TEST(Des, HardwareBitProcessesInSoftwareAndReturnsZero) {
    Bytes key = fromHex("133457799bbcdff1");
    char* k = reinterpret_cast<char*>(key.data());
    Bytes block = fromHex("0123456789abcdef");
    EXPECT_EQ(ecb_crypt(k, reinterpret_cast<char*>(block.data()), 8, 2), 0);
    EXPECT_EQ(toHex(block), "85e813540f0ab405");
    // Mode 3 combines the hardware bit with deciphering, so it restores the plaintext from the
    // call before.
    EXPECT_EQ(ecb_crypt(k, reinterpret_cast<char*>(block.data()), 8, 3), 0);
    EXPECT_EQ(toHex(block), "0123456789abcdef");
    Bytes iv(8, 0);
    EXPECT_EQ(cbc_crypt(k, reinterpret_cast<char*>(block.data()), 8, 2, reinterpret_cast<char*>(iv.data())), 0);
    EXPECT_EQ(toHex(block), "85e813540f0ab405");  // IV of zeros: CBC = ECB for one block
}

// Enciphering in pieces isn't the same as one long call, because each call begins again from the
// vector it is given. To continue a chain, the caller has to pass the last ciphertext block as the
// next vector.
TEST(Des, EachCbcCallRestartsFromItsVector) {
    Bytes key = fromHex("0123456789abcdef"), iv = fromHex("1234567890abcdef");
    char* k = reinterpret_cast<char*>(key.data());
    Bytes whole(16, 0x42), halves(16, 0x42);
    cbc_crypt(k, reinterpret_cast<char*>(whole.data()), 16, 0, reinterpret_cast<char*>(iv.data()));
    cbc_crypt(k, reinterpret_cast<char*>(halves.data()), 8, 0, reinterpret_cast<char*>(iv.data()));
    cbc_crypt(k, reinterpret_cast<char*>(halves.data()) + 8, 8, 0, reinterpret_cast<char*>(iv.data()));
    EXPECT_TRUE(std::equal(whole.begin(), whole.begin() + 8, halves.begin()));
    // In the single call the second block is mixed with the first ciphertext block. In the split
    // calls it is mixed with the original vector, so the results differ.
    EXPECT_FALSE(std::equal(whole.begin() + 8, whole.end(), halves.begin() + 8));
    // Both halves hold the same plaintext and start from the same vector, so their ciphertexts are
    // equal.
    EXPECT_TRUE(std::equal(halves.begin(), halves.begin() + 8, halves.begin() + 8));
}

// The payload is 32 bytes, four whole blocks, so no rounding takes part. The key goes in through a
// writable pointer, which is why the test compares it after each call.
TEST(Des, CsDecryptUndoesCsEncryptAndKeepsTheKey) {
    Bytes key = fromHex("0123456789abcdef");
    const Bytes keyBefore = key;
    Bytes data = toBytes("a protected payload of 32 bytes.");
    const Bytes original = data;
    cs_encrypt(reinterpret_cast<char*>(data.data()), data.size(), reinterpret_cast<char*>(key.data()));
    EXPECT_NE(data, original);
    EXPECT_EQ(key, keyBefore);
    cs_decrypt(reinterpret_cast<char*>(data.data()), data.size(), reinterpret_cast<char*>(key.data()));
    EXPECT_EQ(data, original);
    EXPECT_EQ(key, keyBefore);
}

// A byte with an even number of one bits gets its top bit flipped, and an odd one stays as it is.
// 0x55 has four ones and becomes 0xd5, 0xff has eight and becomes 0x7f, while 0x2a has three and
// is kept. DES by convention keeps parity in the lowest bit instead.
TEST(Des, SetParityMakesEveryByteOddThroughItsTopBit) {
    Bytes key = fromHex("00 01 7f 80 fe ff 55 2a");
    des_setparity(reinterpret_cast<char*>(key.data()));
    EXPECT_EQ(toHex(key), "80017f80fe7fd52a");
    for (unsigned char b : key) EXPECT_EQ(__builtin_popcount(b) % 2, 1);
}

TEST(Des, AgreesWithOpenSslOnRandomData) {
    // The fixed seed gives the same keys and data on each run, so a failing round number can be
    // reproduced.
    std::mt19937 rng(1234);
    for (int round = 0; round < 40; ++round) {
        // The remainder is 0 to 39, so the data is 1 to 40 whole blocks, 8 to 320 bytes. OpenSSL's
        // handling of partial blocks never comes into play.
        Bytes key(8), iv(8), data(8 * (1 + rng() % 40));
        for (auto& b : key) b = static_cast<unsigned char>(rng());
        for (auto& b : iv) b = static_cast<unsigned char>(rng());
        for (auto& b : data) b = static_cast<unsigned char>(rng());

        DES_key_schedule ks;
        // The unchecked call is needed because random keys rarely have the odd parity that
        // OpenSSL's checking variant demands.
        DES_set_key_unchecked(reinterpret_cast<const_DES_cblock*>(key.data()), &ks);
        Bytes expected(data.size());
        DES_cblock chain;
        // DES_ncbc_encrypt writes the last ciphertext block back into its vector, so it gets a
        // copy and iv stays intact for cbc_crypt.
        std::memcpy(chain, iv.data(), 8);
        DES_ncbc_encrypt(data.data(), expected.data(), long(data.size()), &ks, &chain, DES_ENCRYPT);

        Bytes ours = data;
        cbc_crypt(reinterpret_cast<char*>(key.data()), reinterpret_cast<char*>(ours.data()), unsigned(ours.size()), 0,
                  reinterpret_cast<char*>(iv.data()));
        ASSERT_EQ(ours, expected) << "encipher, round " << round;
        cbc_crypt(reinterpret_cast<char*>(key.data()), reinterpret_cast<char*>(ours.data()), unsigned(ours.size()),
                  kDesDecrypt, reinterpret_cast<char*>(iv.data()));
        ASSERT_EQ(ours, data) << "decipher, round " << round;

        // One block is enough for ECB, since no block depends on another. The OpenSSL schedule
        // from above is reused.
        Bytes ecbExpected(8), ecbOurs(data.begin(), data.begin() + 8);
        DES_ecb_encrypt(reinterpret_cast<const_DES_cblock*>(data.data()), reinterpret_cast<DES_cblock*>(ecbExpected.data()),
                        &ks, DES_ENCRYPT);
        ecb_crypt(reinterpret_cast<char*>(key.data()), reinterpret_cast<char*>(ecbOurs.data()), 8, 0);
        ASSERT_EQ(ecbOurs, ecbExpected);
    }
}

// Every deciphering variant this machine can run, against OpenSSL, across
// the sizes where the sliced widths hand over to one another; in place and
// into another buffer; the chain continues from the last ciphertext block.
TEST(DesParallel, EveryVariantAgreesWithOpenSsl) {
    std::mt19937 rng(99);
    // The counts lie one below, at and one above 64, 128 and 256 blocks. 600 leaves a remainder at
    // each of these widths: 24 blocks for 64, and 88 for 128 and 256.
    const size_t blockCounts[] = {0, 1, 63, 64, 65, 127, 128, 129, 255, 256, 257, 600};
    int variantsRun = 0;
    for (DesVariant variant : {DesVariant::Serial, DesVariant::Sliced64, DesVariant::Sliced128, DesVariant::Sliced256,
                                DesVariant::Sliced256Ternary}) {
        // A variant this machine can't run is skipped, not failed. The counter makes sure that
        // skipping can't empty the test unnoticed.
        if (!des_variant_available(variant)) continue;
        ++variantsRun;
        for (size_t blocks : blockCounts) {
            Bytes key(8), iv(8), cipher(8 * blocks);
            for (auto& b : key) b = static_cast<unsigned char>(rng());
            for (auto& b : iv) b = static_cast<unsigned char>(rng());
            for (auto& b : cipher) b = static_cast<unsigned char>(rng());
            DES_key_schedule ks;
            DES_set_key_unchecked(reinterpret_cast<const_DES_cblock*>(key.data()), &ks);
            Bytes expected(cipher.size());
            DES_cblock chain;
            std::memcpy(chain, iv.data(), 8);
            if (blocks) DES_ncbc_encrypt(cipher.data(), expected.data(), long(cipher.size()), &ks, &chain, DES_DECRYPT);

            DesDecipherKey prepared;
            // One prepared key holds both the serial and the sliced form of the schedule, so the
            // same object is passed to whichever variant is running.
            des_prepare_decipher_key(key.data(), &prepared);
            // Working in place is the harder case: each plaintext block needs the ciphertext block
            // before it, which may already be overwritten unless the code keeps a copy.
            Bytes apart(cipher.size()), inPlace = cipher;
            // Each call updates its chain, so the two runs need separate copies of the vector.
            Bytes chainApart = iv, chainInPlace = iv;
            des_cbc_decipher_blocks(variant, prepared.schedule, prepared.sliced, cipher.data(), apart.data(), blocks,
                                    chainApart.data());
            des_cbc_decipher_blocks(variant, prepared.schedule, prepared.sliced, inPlace.data(), inPlace.data(), blocks,
                                    chainInPlace.data());
            const char* name = des_variant_name(variant);
            ASSERT_EQ(apart, expected) << name << ", " << blocks << " blocks";
            ASSERT_EQ(inPlace, expected) << name << ", " << blocks << " blocks in place";
            // This is read from cipher, which neither call changes. With zero blocks there is no
            // last ciphertext block, and the chain must still equal the vector.
            Bytes last = blocks ? Bytes(cipher.end() - 8, cipher.end()) : iv;
            EXPECT_EQ(chainApart, last) << name;
            EXPECT_EQ(chainInPlace, last) << name;
        }
    }
    // Only one of the five variants is serial, so two runs mean that at least one sliced variant
    // was compared.
    EXPECT_GE(variantsRun, 2);
    EXPECT_TRUE(des_variant_available(des_best_variant()));
}

// The published CBC example (FIPS 81: key 0123456789abcdef, vector
// 1234567890abcdef, "Now is the time for all ") deciphered by every variant:
// its three blocks end a run long enough for the sliced widths, chained from
// the example's vector placed just before them.
TEST(DesParallel, EveryVariantDeciphersThePublishedExample) {
    const Bytes key = fromHex("0123456789abcdef");
    const Bytes example = fromHex("1234567890abcdef e5c7cdde872bf27c 43e934008c389c0f 683788499a7c05f6");
    int variantsRun = 0;
    for (DesVariant variant : {DesVariant::Serial, DesVariant::Sliced64, DesVariant::Sliced128, DesVariant::Sliced256,
                                DesVariant::Sliced256Ternary}) {
        if (!des_variant_available(variant)) continue;
        ++variantsRun;
        // 64 and 256 blocks fill sliced runs exactly. 300 leaves 44 blocks over at widths 64, 128
        // and 256, so the example then lies in the remainder.
        for (size_t blocks : {size_t(64), size_t(256), size_t(300)}) {
            // The filler deciphers to meaningless bytes that aren't checked. It only makes the run
            // long enough.
            Bytes data(8 * blocks, 0xA5);
            // The copied 32 bytes are the vector and three ciphertext blocks. In CBC a block is
            // combined with the ciphertext before it, so the vector, placed fourth from the end,
            // acts as the example's own starting vector.
            std::copy(example.begin(), example.end(), data.end() - 32);
            DesDecipherKey prepared;
            des_prepare_decipher_key(key.data(), &prepared);
            // The starting chain affects just the first block, far ahead of the example, so its
            // value doesn't matter to the check.
            Bytes chain(8, 0);
            des_cbc_decipher_blocks(variant, prepared.schedule, prepared.sliced, data.data(), data.data(), blocks,
                                    chain.data());
            EXPECT_EQ(std::string(data.end() - 24, data.end()), "Now is the time for all ")
                << des_variant_name(variant) << ", " << blocks << " blocks";
        }
    }
    EXPECT_GE(variantsRun, 2);
}
