// The script HTTP service end to end: Lua calls GameAPIServer, a local
// server answers, the handler gets (tag, body, code, error) exactly once.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <map>

#include "api/CCPushClient.h"
#include "api/gameAPI/GameAPI.h"
#include "api/gameAPI/ReplyCodec.h"
#include "engine/base/MainThread.h"
#include "engine/base/Settings.h"
#include "engine/director/Director.h"
#include "engine/network/HttpClient.h"
#include "engine/network/WebSocket.h"
#include "engine/scheduler/Scheduler.h"
#include "engine/script/ScriptHandlers.h"
#include "pack/des.h"
#include "script/host_fixture.h"
#include "support/LocalHttpServer.h"

namespace {

// Gives two lowercase digits for each byte, so a test can put any reply, zero bytes included, into
// the path of a "/bytes/" URL. The loop variable is unsigned char because a signed byte of 0x80 or
// above would shift to a negative index; 0xAB gives "ab".
std::string hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

const char* kKey = "12345678";

// Read anew on each call, so the development settings must have been loaded first, which SetUp
// does. The result is a temporary: its data() pointer holds only until the end of the expression
// that uses it.
std::vector<unsigned char> mask() { return engine::Settings::instance().getBytes("http_iv_mask"); }

// `plain` (a multiple of 8 bytes) enciphered as the server would, without padding.
std::string encipherRaw(std::string plain) {
    char key[8], iv[8];
    std::memcpy(key, kKey, 8);
    api::deriveInitialVector(kKey, mask().data(), iv);
    cbc_crypt(key, &plain[0], static_cast<unsigned>(plain.size()), 0, iv);
    return plain;
}

// Builds the payload form the client inflates: the bytes AA BB, the uncompressed length in four
// bytes, then the zlib stream. For "inflated!" (9 characters) the head is AA BB 09 00 00 00.
std::string compressed(const std::string& text) {
    uLongf n = compressBound(text.size());
    std::string z(n, '\0');
    // n goes in as the buffer's capacity and comes out as the length written, so the resize below
    // must follow to drop the unused tail.
    compress(reinterpret_cast<Bytef*>(&z[0]), &n, reinterpret_cast<const Bytef*>(text.data()), text.size());
    z.resize(n);
    uint32_t size = static_cast<uint32_t>(text.size());
    std::string head = "\xAA\xBB";
    // Lowest byte first, whatever the host's byte order: a size of 300 (0x12C) is written as 2C 01
    // 00 00.
    for (int i = 0; i < 4; ++i) head += static_cast<char>((size >> (8 * i)) & 0xff);
    return head + z;
}

class GameApiTest : public HostFixture {
protected:
    // The order matters: the base fixture comes first, then the settings, then the Lua host. The
    // handler count is taken last, as the baseline that the tests compare with to see that each
    // request gave its handler back.
    void SetUp() override {
        HostFixture::SetUp();
        varn_test::loadDevSettings();
        ASSERT_TRUE(lua()->init());
        lua()->executeString("calls = {} function record(tag, body, code, err)"
                             " calls[#calls + 1] = {tag = tag, body = body, code = code, err = err} end");
        baseHandlers = engine::script::handlerCount(lua()->getState());
    }
    // The client goes first and the queue is drained after it, so tasks it left for the main
    // thread run before the base fixture is torn down.
    void TearDown() override {
        engine::HttpClient::destroyInstance();
        engine::drainMainThreadTasks();
        HostFixture::TearDown();
    }
    int calls() { return readGlobal("#calls"); }
    // Reads calls[i][name]; i counts from 1 and the entry must exist, since indexing nil raises a
    // Lua error. Numbers come back as text (code 200 as "200"), and a nil field as "<nil>", which
    // keeps it apart from an empty string. The text is copied before the pop, because Lua
    // guarantees the pointer only while the value is on the stack; the pop of 3 removes the table,
    // the entry and the field.
    std::string field(int i, const char* name) {
        lua_State* L = lua()->getState();
        lua_getglobal(L, "calls");
        lua_rawgeti(L, -1, i);
        lua_getfield(L, -1, name);
        size_t n = 0;
        const char* s = lua_tolstring(L, -1, &n);
        std::string out = s ? std::string(s, n) : "<nil>";
        lua_pop(L, 3);
        return out;
    }
    void run(const std::string& code) { lua()->executeString(code.c_str()); }
    // Waits for the handler calls and also for the client to have nothing pending, so the handler
    // count can be compared right after. The test is >= so that a surplus call ends the wait
    // instead of running into the time limit.
    bool waitForCalls(int n) {
        return varn_test::pumpMainThreadUntil([&] { return calls() >= n && engine::HttpClient::getInstance()->pendingCount() == 0; });
    }
    std::string url(const std::string& path) { return server.url(path); }

    // A member, so it is destroyed only after TearDown has run, and requests still open at that
    // point keep their server until the client is gone.
    varn_test::LocalHttpServer server;
    int baseHandlers = 0;
};

TEST_F(GameApiTest, PlainRequestsDeliverTagBodyCodeAndErrorOnce) {
    run("local s = GameAPI:Get()"
        " s:scriptHttpRequest('a:b', '" + url("/text/hello") + "', record)"
        " s:scriptHTTPPostRequest('p', '" + url("/echo") + "', 'x=1', record)"
        " s:scriptHttpRequest('e', '" + url("/bytes/") + "', record)"
        " s:scriptHttpRequest('z', '" + url("/bytes/" + hex(compressed("inflated!"))) + "', record)"
        " s:scriptHttpRequest('six', '" + url("/bytes/aabb01000000") + "', record)");
    ASSERT_TRUE(waitForCalls(5));
    std::map<std::string, int> byTag;
    // Replies may finish in another order than they were requested, so results are looked up by
    // tag. A lost reply shows up as a smaller map.
    for (int i = 1; i <= calls(); ++i) byTag[field(i, "tag")] = i;
    ASSERT_EQ(byTag.size(), 5u);
    int a = byTag.at("a:b");  // everything after the first colon of "7:a:b"
    EXPECT_EQ(field(a, "body"), "hello");
    EXPECT_EQ(field(a, "code"), "200");
    EXPECT_EQ(field(a, "err"), "");
    EXPECT_EQ(field(byTag.at("p"), "body"), "POST\n\nx=1");
    EXPECT_EQ(field(byTag.at("e"), "body"), "");
    EXPECT_EQ(field(byTag.at("z"), "body"), "inflated!");
    EXPECT_EQ(field(byTag.at("six"), "body"), "\xAA\xBB\x01");  // six bytes: not a payload; cut at its zero
    EXPECT_EQ(engine::script::handlerCount(lua()->getState()), baseHandlers);
}

// Replies a server compresses with HTTP's own content encoding reach the
// script decoded; one cut off, or past "http_max_reply_mb", reaches it with
// an empty body and the reason as error text.
TEST_F(GameApiTest, EncodedCutOffAndOversizedRepliesReachTheScriptAsTheyShould) {
    // A limit of 1 is enough for the two short replies, while the 2,000,000 bytes of "big" go past
    // it. It is set before the requests start and put back once they have finished.
    engine::Settings::instance().set("http_max_reply_mb", "1");
    run("local s = GameAPI:Get()"
        " s:scriptHttpRequest('gz', '" + url("/gzip/zipped/words") + "', record)"
        " s:scriptHttpRequest('cut', '" + url("/gzipcut/a/reply/long/enough/to/cut/in/two") + "', record)"
        " s:scriptHttpRequest('big', '" + url("/bigstream/2000000") + "', record)");
    ASSERT_TRUE(waitForCalls(3));
    engine::Settings::instance().set("http_max_reply_mb", "64");
    std::map<std::string, int> byTag;
    for (int i = 1; i <= calls(); ++i) byTag[field(i, "tag")] = i;
    ASSERT_EQ(byTag.size(), 3u);
    EXPECT_EQ(field(byTag.at("gz"), "body"), "zipped/words");
    EXPECT_EQ(field(byTag.at("gz"), "err"), "");
    EXPECT_EQ(field(byTag.at("cut"), "body"), "");
    EXPECT_NE(field(byTag.at("cut"), "err").find("cut off"), std::string::npos) << field(byTag.at("cut"), "err");
    EXPECT_EQ(field(byTag.at("big"), "body"), "");
    EXPECT_NE(field(byTag.at("big"), "err").find("http_max_reply_mb"), std::string::npos);
    EXPECT_EQ(engine::script::handlerCount(lua()->getState()), baseHandlers);
}

TEST_F(GameApiTest, EncipheredRepliesAreCheckedAndBadOnesEndInTheErrorCompletion) {
    // A non-null log marks a case that must fail, and names the message expected in the log.
    struct Case {
        const char* tag;
        std::string reply;
        std::string body;  // expected; "" with a ":"-tag for the error completion
        const char* log;
    };
    // A padding length of 1 to 8 can pass. "pad8" is 8 text bytes plus 8 of padding; "pad9" fills
    // 16 bytes correctly (7 + 9) but its length is above 8, and so is that of "pad16". "len12" is
    // not a whole number of blocks, and "empty" gets the same message although 0 is divisible by
    // 8.
    const Case cases[] = {
        {"pad8", encipherRaw("abcdefgh" + std::string(8, '\x08')), "abcdefgh", nullptr},
        {"pad9", encipherRaw("abcdefg" + std::string(9, '\x09')), "", "pad is incorrect!"},
        {"pad16", encipherRaw(std::string(16, '\x10')), "", "pad is incorrect!"},
        {"len12", std::string(12, 'x'), "", "should multi times 8!"},
        {"empty", "", "", "should multi times 8!"},
    };
    varn_test::LogCapture logs;
    for (const Case& c : cases)
        run(std::string("GameAPI:Get():scriptHttpRequest_encrypt('") + c.tag + "', '" + url("/bytes/" + hex(c.reply)) +
            "', 'body', '" + kKey + "', record)");
    ASSERT_TRUE(waitForCalls(5));
    std::map<std::string, int> byTag;
    for (int i = 1; i <= calls(); ++i) byTag[field(i, "tag")] = i;
    for (const Case& c : cases) {
        // The error completion comes with a colon in front of the tag, so "pad9" is recorded as
        // ":pad9". The count check precedes byTag[tag] because operator[] would insert a missing
        // tag with index 0.
        std::string tag = c.log ? std::string(":") + c.tag : c.tag;
        ASSERT_TRUE(byTag.count(tag)) << tag;
        EXPECT_EQ(field(byTag[tag], "body"), c.body) << c.tag;
        if (c.log) {
            EXPECT_TRUE(logs.contains(c.log)) << c.log;
        }
    }
    EXPECT_EQ(engine::script::handlerCount(lua()->getState()), baseHandlers);
}

TEST_F(GameApiTest, EncipheredRequestBodiesArePaddedAndDecipherWithTheKey) {
    for (std::string text : {std::string("a"), std::string("1234567"), std::string("12345678")}) {
        std::string body = text;
        api::encipherBody(&body, kKey, mask().data());
        // Padding is added even when the text fills its blocks: 1 and 7 characters give 8 bytes,
        // and 8 characters give (8 / 8 + 1) * 8 = 16.
        EXPECT_EQ(body.size(), (text.size() / 8 + 1) * 8);
        EXPECT_EQ(api::decipherBody(&body, kKey, mask().data()), api::DecipherStatus::Ok);
        EXPECT_EQ(body, text);
    }
    // The server's rule: the padding must be shorter than the reply, so a
    // reply of padding alone is refused (the server never sends one).
    std::string empty;
    api::encipherBody(&empty, kKey, mask().data());
    EXPECT_EQ(api::decipherBody(&empty, kKey, mask().data()), api::DecipherStatus::BadPadding);
}

// Known answers from OpenSSL (des-cbc, key "12345678", initial vector = key
// XOR the development mask): "hello" with its padding, and blocks whose
// padding does not check (0, 9, or mixed values).
TEST_F(GameApiTest, EncipheredBodiesMatchOpenSsl) {
    // Turns pairs of hex digits back into bytes, "b87c" into B8 7C. An odd last digit would be
    // dropped, and std::stoi throws on a pair that does not start with a hex digit.
    auto bytes = [](const char* hexText) {
        std::string out;
        for (size_t i = 0; hexText[i] && hexText[i + 1]; i += 2)
            out += static_cast<char>(std::stoi(std::string(hexText + i, 2), nullptr, 16));
        return out;
    };
    // The codec functions receive the mask as a bare pointer without a length, so its size is
    // settled here before they read it.
    ASSERT_EQ(mask().size(), 8u);
    std::string body = "hello";
    api::encipherBody(&body, kKey, mask().data());
    EXPECT_EQ(body, bytes("b87c145afdeaafc2"));
    EXPECT_EQ(api::decipherBody(&body, kKey, mask().data()), api::DecipherStatus::Ok);
    EXPECT_EQ(body, "hello");
    for (const char* bad : {"d85f038b7f9c1274", "862257eacff14685", "9a7f66066ffd462f"}) {
        std::string reply = bytes(bad);
        EXPECT_EQ(api::decipherBody(&reply, kKey, mask().data()), api::DecipherStatus::BadPadding) << bad;
        EXPECT_EQ(reply, bytes(bad)) << "a refused reply is left as it came";
    }
}

// Every padding byte is checked, not only the last: plain texts enciphered
// as they are (the cipher itself is checked against OpenSSL above).
TEST_F(GameApiTest, EveryPaddingByteMustHoldThePaddingLength) {
    // The last byte tells how many bytes are padding, and each of those must hold the same value.
    // In "abcdef\3\3" the last byte claims bytes 5 to 7, but byte 5 is 'f', so the reply is
    // refused. The lengths passed with the literals must match their contents.
    const struct {
        std::string plain;
        bool ok;
        const char* name;
    } cases[] = {
        {std::string("abcde\3\3\3", 8), true, "three bytes of 3"},
        {std::string("abcde\1\3\3", 8), false, "the first padding byte differs"},
        {std::string("abcdef\3\3", 8), false, "a text byte where padding belongs"},
        {std::string("abcdefgh\x08\x08\x08\x07\x08\x08\x08\x08", 16), false, "a whole block, one byte off"},
        {std::string("abcdefgh\x08\x08\x08\x08\x08\x08\x08\x08", 16), true, "a whole block of padding"},
    };
    int n = 0;
    for (const auto& c : cases) {
        std::string body = c.plain;
        char k[8], iv[8];
        std::memcpy(k, kKey, 8);
        api::deriveInitialVector(kKey, mask().data(), iv);
        cbc_crypt(k, &body[0], static_cast<unsigned>(body.size()), 0, iv);
        // The enciphered bytes are kept because decipherBody works on the string in place, and a
        // refused body has to equal what was sent.
        const std::string sent = body;
        const api::DecipherStatus status = api::decipherBody(&body, kKey, mask().data());
        EXPECT_EQ(status, c.ok ? api::DecipherStatus::Ok : api::DecipherStatus::BadPadding) << c.name;
        // The last plain byte is the number of bytes to cut: 8 - 3 leaves "abcde", and 16 - 8
        // leaves "abcdefgh".
        if (c.ok) EXPECT_EQ(body, c.plain.substr(0, c.plain.size() - size_t(c.plain.back()))) << c.name;
        else EXPECT_EQ(body, sent) << c.name;
        ++n;
    }
    EXPECT_EQ(n, 5);
}

// The push stream as scripts take it: every batch of complete objects, then
// the rest with the status and the end's error text, reach the one handler,
// which is released after the last call only.
TEST_F(GameApiTest, PushStreamsReachTheScriptBatchByBatchUntilTheEnd) {
    // The slashes after the number separate the chunks the server sends. The first chunk therefore
    // stops inside the third object, at {"c", and the second brings the :3} that completes it.
    run("GameAPI:Get():scriptPushHttpStream('feed', '" +
        url("/stream/300/" "{\"a\":1}{\"b\":2}{\"c\"" "/" ":3}") + "', record)");
    engine::Scheduler* scheduler = engine::Director::getInstance()->getScheduler();
    // The predicate ticks the scheduler itself, because hand-overs arrive with its frames. The end
    // is recognised by error text on the last call, which batches of a running stream leave empty;
    // calls() > 0 is tested first since field() needs an existing entry.
    ASSERT_TRUE(varn_test::pumpMainThreadUntil([&] {
        scheduler->tick(1.0f / 60);
        return calls() > 0 && field(calls(), "err") != "" && CCPushClient::getInstance()->pendingCount() == 0;
    }));
    ASSERT_GE(calls(), 2) << "a batch while the stream runs, the rest at its end";
    std::string all;
    for (int i = 1; i <= calls(); ++i) {
        EXPECT_EQ(field(i, "tag"), "feed");
        all += field(i, "body");
        if (i < calls()) {
            EXPECT_EQ(field(i, "code"), "0") << i;
            EXPECT_EQ(field(i, "err"), "") << i;
        }
    }
    // The unfinished {"c" is held back, so the first batch ends at the last complete object.
    EXPECT_EQ(field(1, "body"), "{\"a\":1}{\"b\":2}");
    EXPECT_EQ(all, "{\"a\":1}{\"b\":2}{\"c\":3}") << "no byte lost or repeated";
    EXPECT_EQ(field(calls(), "code"), "200");
    // Even an orderly end carries error text, so a script tells the end from a batch by this text
    // and the status: 200 here, 0 while the stream runs.
    EXPECT_EQ(field(calls(), "err"), "pushclient disconnected!");
    EXPECT_EQ(engine::script::handlerCount(lua()->getState()), baseHandlers) << "released after the end";
    CCPushClient::destroyInstance();
}

// A push request's handler runs once, with the first hand-over (a long-poll
// script re-issues its request from there), and is released.
TEST_F(GameApiTest, APushRequestCallsItsHandlerOnce) {
    run("GameAPI:Get():scriptPushHttpRequest('poll', '" +
        url("/stream/300/" "{\"a\":1}" "/" "{\"b\":2}" "/" "{\"c\":3}") + "', record)");
    engine::Scheduler* scheduler = engine::Director::getInstance()->getScheduler();
    // Waiting until nothing is pending lets the whole stream end, so the second and third objects
    // have had their chance to cause another call.
    ASSERT_TRUE(varn_test::pumpMainThreadUntil([&] {
        scheduler->tick(1.0f / 60);
        return calls() > 0 && CCPushClient::getInstance()->pendingCount() == 0;
    }));
    for (int i = 0; i < 10; ++i) {  // later hand-overs have run
        scheduler->tick(1.0f / 60);
        engine::drainMainThreadTasks();
    }
    ASSERT_EQ(calls(), 1);
    EXPECT_EQ(field(1, "tag"), "poll");
    EXPECT_EQ(field(1, "body"), "{\"a\":1}");
    // The code is 0 because the single call is made while the stream is still running, before its
    // status is handed over.
    EXPECT_EQ(field(1, "code"), "0");
    EXPECT_EQ(engine::script::handlerCount(lua()->getState()), baseHandlers) << "released after its call";
    CCPushClient::destroyInstance();
}

// At shutdown every network worker stops before the process goes on to free
// what they report to: with an HTTP request, a push request and a WebSocket
// in flight, no worker is left once the world has shut down.
TEST_F(GameApiTest, ShutdownStopsTheNetworkWorkersWithRequestsInFlight) {
    varn_test::LocalWebSocketServer sockets;
    run("local s = GameAPI:Get()"
        " s:scriptHttpRequest('held', '" + url("/hold") + "', record)"
        " s:scriptPushHttpRequest('push', '" + url("/hold") + "', record)"
        " socket = WebSocket:create('" + sockets.url("/echo") + "')");
    // Both the socket and the push thread must be up before the shutdown; otherwise it could come
    // before the workers start and the counts of zero below would prove nothing.
    ASSERT_TRUE(varn_test::pumpMainThreadUntil([] {
        return engine::WebSocket::liveConnections() == 1 && CCPushClient::runningThreadCount() == 1;
    }));
    // The push request is counted by its own client, so only the held HTTP request is pending
    // here.
    EXPECT_EQ(engine::HttpClient::getInstance()->pendingCount(), 1u);
    varn::Singleton<varn::World>::Instance()->shutdown();
    EXPECT_FALSE(engine::HttpClient::hasInstance());
    EXPECT_EQ(CCPushClient::runningThreadCount(), 0);
    EXPECT_EQ(engine::WebSocket::liveConnections(), 0u);
    EXPECT_EQ(engine::pendingMainThreadTasks(), 0u) << "what they handed back is released";
}

// Both requests are turned down inside the script call, one for its 300-character tag and one for
// a key of 5 bytes. No pumping is needed: the handlers are already released, nothing is pending
// and record was not called.
TEST_F(GameApiTest, RefusedRequestsReleaseTheirHandler) {
    varn_test::LogCapture logs;
    run("local s = GameAPI:Get()"
        " s:scriptHttpRequest(string.rep('t', 300), '" + url("/text/x") + "', record)"
        " s:scriptHttpRequest_encrypt('k', '" + url("/text/x") + "', 'b', 'short', record)");
    EXPECT_TRUE(logs.contains("tag too long"));
    EXPECT_TRUE(logs.contains("at least 8 bytes"));
    EXPECT_EQ(engine::script::handlerCount(lua()->getState()), baseHandlers);
    EXPECT_EQ(engine::HttpClient::getInstance()->pendingCount(), 0u);
    EXPECT_EQ(calls(), 0);
}

TEST(GameApiCodec, TagStringsHoldTheHandlerAndTheWholeTag) {
    std::string tagString;
    ASSERT_TRUE(GameAPIServer::makeTagString(7, "a:b", &tagString));
    EXPECT_EQ(tagString, "7:a:b");
    EXPECT_TRUE(GameAPIServer::makeTagString(7, std::string(253, 't').c_str(), &tagString));  // 255 characters
    // The handler number and its colon share the limit with the tag: "7:" takes 2 characters, so
    // 253 more make 255 and fit, while 254 make 256 and are refused. A longer handler number
    // leaves less room for the tag.
    EXPECT_FALSE(GameAPIServer::makeTagString(7, std::string(254, 't').c_str(), &tagString));
}

// A space becomes "+", and other bytes outside the letters, digits and "-._~" become "%" with two
// uppercase digits. The 0xff byte checks that values above 127 are taken as unsigned. ToHex
// returns the character of a digit, not its value.
TEST(GameApiCodec, UrlEncodeAndHex) {
    EXPECT_EQ(api::UrlEncode("a b&c"), "a+b%26c");
    EXPECT_EQ(api::UrlEncode("-._~Az09/\xff"), "-._~Az09%2F%FF");
    EXPECT_EQ(api::ToHex(9), '9');
    EXPECT_EQ(api::ToHex(15), 'F');
}

}  // namespace

namespace {

// Multiples of 5 pick a failing address by (i / 5) % 4 + 1, as Lua tables start at 1: i = 5 takes
// the second, 10 the third, 15 the fourth and 20 the first. That makes 400 failures, 100 of each
// kind. A tag seen twice raises doubled, so repeated calls show even though seen keeps one entry
// per tag.
TEST_F(GameApiTest, TwoThousandConcurrentRequestsWithFaultsCallEveryHandlerOnce) {
    // Every fifth request fails in one of four ways; the rest succeed.
    run("seen = {} doubled = 0"
        " function count(tag, body, code, err)"
        "   if seen[tag] then doubled = doubled + 1 end seen[tag] = true end"
        " local s = GameAPI:Get()"
        " local bad = {'" + url("/status/503") + "', '" + url("/reset") + "', '" + url("/garbage") +
        "', 'http://127.0.0.1:" + std::to_string(varn_test::closedPort()) + "/'}"
        " for i = 1, 2000 do"
        "   local u = (i % 5 == 0) and bad[(i / 5) % 4 + 1] or ('" + url("/text/ok") + "')"
        "   s:scriptHttpRequest('r' .. i, u, count)"
        " end");
    ASSERT_TRUE(varn_test::pumpMainThreadUntil(
        [&] { return engine::HttpClient::getInstance()->pendingCount() == 0 && readGlobal("(function() local n = 0 for _ in pairs(seen) do n = n + 1 end return n end)()") >= 2000; },
        120));
    // Runs what is still queued, so a second call for some request would be counted before doubled
    // is read.
    engine::drainMainThreadTasks();
    EXPECT_EQ(readGlobal("doubled"), 0);
    EXPECT_EQ(engine::script::handlerCount(lua()->getState()), baseHandlers);
}

}  // namespace

#include "engine/image/Image.h"
#include "engine/director/GLView.h"

namespace {

TEST_F(GameApiTest, ImageRepliesBecomeTexturesAndUndecodableOnesCallNothing) {
    std::string error;
    // The view is made before the requests because the replies become textures, which need a GL
    // context.
    engine::GLView* view = engine::GLView::createHeadless(16, 16, &error);
    ASSERT_NE(view, nullptr) << "headless GL (EGL surfaceless) cannot be made here: " << error;
    std::vector<uint8_t> png;
    // Four RGBA pixels for a 2 by 2 image: red, green, blue and white.
    const uint8_t rgba[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    ASSERT_TRUE(engine::encodePNG(rgba, 2, 2, 4, 0, &png));
    run("function image(tag, tex, code, err) got = {tag = tag, w = tex:getPixelsWide(), code = code} end"
        " local s = GameAPI:Get()"
        " s:scriptHttpRequestImage('img', '" + url("/bytes/" + hex(std::string(png.begin(), png.end()))) + "', image)"
        " s:scriptHttpRequestImage('junk', '" + url("/text/not-an-image") + "', image)");
    // Waits on the pending count rather than on a number of calls, since the "junk" request ends
    // without calling its handler.
    ASSERT_TRUE(varn_test::pumpMainThreadUntil([&] { return engine::HttpClient::getInstance()->pendingCount() == 0; }));
    engine::drainMainThreadTasks();
    EXPECT_EQ(readGlobal("got.w"), 2);
    EXPECT_EQ(readGlobal("got.code"), 200);
    // readGlobal yields a number, so the comparison is turned into 1 or 0 inside Lua.
    EXPECT_EQ(readGlobal("got.tag == 'img' and 1 or 0"), 1);
    EXPECT_EQ(engine::script::handlerCount(lua()->getState()), baseHandlers);
    // The Lua state is shut down before the view is released, so textures that scripts still hold
    // can go while the GL context exists. The handler count above has to be read before this, as
    // it needs the state.
    lua()->shutdown();
    view->release();
}

}  // namespace
