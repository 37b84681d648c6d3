#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ani/xaniStrings/xaniStrs.h"
#include "support/TestSupport.h"

using an::xaniStrs;

TEST(StringPool, EqualTextsGiveOnePointerAndOneString) {
    static int run = 0;  // a text no earlier run has pooled
    std::string text = "pool_identity_walk_" + std::to_string(run++);
    int32_t before = xaniStrs::StrNum();
    const char* first = xaniStrs::Get(text.c_str());
    std::string copy = text;  // another buffer with the same text
    const char* second = xaniStrs::Get(copy.c_str());
    EXPECT_EQ(first, second);
    EXPECT_NE(first, text.c_str());
    EXPECT_EQ(std::string(first), text);
    EXPECT_EQ(xaniStrs::StrNum(), before + 1);
    EXPECT_NE(xaniStrs::Get("pool_identity_run"), first);
}

TEST(StringPool, NullAndEmptyGiveTheEmptyStringWithoutPooling) {
    int32_t before = xaniStrs::StrNum();
    const char* fromNull = xaniStrs::Get(nullptr);
    const char* fromEmpty = xaniStrs::Get("");
    ASSERT_NE(fromNull, nullptr);
    EXPECT_STREQ(fromNull, "");
    EXPECT_EQ(fromNull, fromEmpty);
    EXPECT_EQ(xaniStrs::StrNum(), before);
}

TEST(StringPool, AddStringCopiesEvenWhenTheTextIsPooled) {
    const char* interned = xaniStrs::Get("pool_add_twice");
    int32_t before = xaniStrs::StrNum();
    const char* added = xaniStrs::AddString("pool_add_twice");
    EXPECT_NE(added, interned);
    EXPECT_STREQ(added, "pool_add_twice");
    EXPECT_EQ(xaniStrs::StrNum(), before + 1);
    // Interning still answers the first copy.
    EXPECT_EQ(xaniStrs::Get("pool_add_twice"), interned);
}

TEST(StringPool, AFullBlockStringAndTheNextStringEachStartABlock) {
    // 65,535 characters plus the NUL fill a whole block, wherever the current
    // block stands; the next string no longer fits and opens another.
    std::string whole(65535, 'w');
    int32_t blocks = xaniStrs::BlockCount();
    int32_t mem = xaniStrs::Mem();
    const char* big = xaniStrs::AddString(whole.c_str());
    EXPECT_EQ(std::string(big), whole);
    EXPECT_EQ(xaniStrs::BlockCount(), blocks + 1);
    EXPECT_EQ(xaniStrs::Mem(), mem + 65536 + 4);
    const char* next = xaniStrs::AddString("after_full_block");
    EXPECT_EQ(xaniStrs::BlockCount(), blocks + 2);
    EXPECT_EQ(xaniStrs::Mem(), mem + 2 * 65536 + 8);
    EXPECT_STREQ(next, "after_full_block");
    // Earlier strings did not move.
    EXPECT_EQ(std::string(big), whole);
}

TEST(StringPool, ATextLongerThanABlockIsRefusedWithTheAssertionLine) {
    varn_test::LogCapture log;
    std::string tooLong(65536, 'x');
    int32_t before = xaniStrs::StrNum();
    const char* result = xaniStrs::Get(tooLong.c_str());
    EXPECT_STREQ(result, "");
    EXPECT_EQ(xaniStrs::StrNum(), before);
    EXPECT_TRUE(log.contains("ani/xaniStrings function:AddString line:89"));
    // Refused texts are not remembered either.
    EXPECT_STREQ(xaniStrs::Get(tooLong.c_str()), "");
}

TEST(StringPool, FillingABlockBoundaryMovesToANewBlock) {
    // Fill the current block up to a known remainder, then add a string one
    // byte longer than what is left.
    std::string whole(65535, 'a');
    xaniStrs::AddString(whole.c_str());  // current block is now full
    std::string half(32767, 'b');        // 32,768 bytes with the NUL
    xaniStrs::AddString(half.c_str());   // new block, 32,768 left
    int32_t blocks = xaniStrs::BlockCount();
    std::string fits(32767, 'c');
    xaniStrs::AddString(fits.c_str());  // exactly fills the rest
    EXPECT_EQ(xaniStrs::BlockCount(), blocks);
    xaniStrs::AddString("z");
    EXPECT_EQ(xaniStrs::BlockCount(), blocks + 1);
}

// Init speaks about the process's pool, so it runs in a child process of
// its own where the pool can be emptied without touching other tests.
TEST(StringPoolDeathTest, InitIsTrueOnlyForAnUntouchedPool) {
    EXPECT_EXIT(
        {
            xaniStrs::Free();
            bool fresh = xaniStrs::Init();
            xaniStrs pool;  // the constructor reserves, it writes nothing
            bool afterConstruct = xaniStrs::Init();
            xaniStrs::Get("init_probe");
            bool afterUse = xaniStrs::Init();
            std::exit(fresh && afterConstruct && !afterUse && xaniStrs::Mem() == 65536 + 4 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
