// The engine's HTTP client against a local server: methods, statuses,
// failures, time-outs and the hand-over of every completion to the main thread.
#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "engine/base/MainThread.h"
#include "engine/base/Settings.h"
#include "engine/network/HttpClient.h"
#include "engine/network/ReplyDecoder.h"
#include "support/LocalHttpServer.h"
#include "support/TestSupport.h"

using namespace engine;

namespace {
// Sends requests through the shared HttpClient to the fixture's own server and checks what each
// completion delivers. sendTo() starts a request whose callback copies the reply into a Result; a
// test then pumps the main thread until the calls counters it waits for are above zero, and only
// then reads the other fields. Time-outs and the reply limit are shared by the whole process, so
// they are put back for the next test. The last test feeds ReplyDecoder directly with bodies
// packed by zlib, and needs neither client nor server.
struct Result {
    int calls = 0;
    bool succeed = false;
    long code = 0;
    std::string body, error;
    std::thread::id thread;
};


// The callback keeps the bare out pointer, so the Result must stay where it is until its
// completion has run or the client is destroyed. Body and error are copied out of the response so
// that they can be compared after the callback has returned.
void sendTo(const std::string& url, Result* out, HttpRequest::Type type = HttpRequest::Type::Get,
            const std::string& body = "", std::vector<std::string> headers = {}) {
    AutoreleasePool pool;
    HttpRequest* r = HttpRequest::create();
    r->setUrl(url);
    r->setRequestType(type);
    r->setRequestData(body.data(), body.size());
    r->setHeaders(headers);
    r->setResponseCallback(nullptr, [out](HttpClient*, HttpResponse* response) {
        ++out->calls;
        out->succeed = response->isSucceed();
        out->code = response->getResponseCode();
        out->body.assign(response->getResponseData().begin(), response->getResponseData().end());
        out->error = response->getErrorBuffer();
        out->thread = std::this_thread::get_id();
    });
    HttpClient::getInstance()->send(r);
}
}  // namespace

class HttpClientTest : public ::testing::Test {
protected:
    // The limits are static and would otherwise leak into the next test. The client goes before
    // the drain, so whatever it had already queued is run here and not in a later test; the
    // server, a member, is destroyed only after this. Results are locals of the test body and are
    // gone by now, so an abandoned request must not call back.
    void TearDown() override {
        HttpClient::default_timeout_for_connect = 15;
        HttpClient::default_timeout_for_read = 30;
        HttpClient::destroyInstance();
        drainMainThreadTasks();
    }
    varn_test::LocalHttpServer server;
};

TEST_F(HttpClientTest, RepliesArriveOnTheMainThreadWithStatusBodyAndError) {
    Result ok, missing, posted, unreachable, reset;
    sendTo(server.url("/text/hello"), &ok);
    sendTo(server.url("/status/404"), &missing);
    // The explicit length 3 keeps the zero byte inside the body; a plain literal would end at "a".
    sendTo(server.url("/echo"), &posted, HttpRequest::Type::Post, std::string("a\0b", 3), {"X-Tag: 7"});
    sendTo("http://127.0.0.1:" + std::to_string(varn_test::closedPort()) + "/", &unreachable);
    sendTo(server.url("/reset"), &reset);
    ASSERT_TRUE(varn_test::pumpMainThreadUntil([&] { return ok.calls && missing.calls && posted.calls && unreachable.calls && reset.calls; }));
    EXPECT_EQ(ok.thread, std::this_thread::get_id());
    EXPECT_TRUE(ok.succeed);
    EXPECT_EQ(ok.code, 200);
    EXPECT_EQ(ok.body, "hello");
    EXPECT_TRUE(ok.error.empty());
    // An error status counts as failure, yet its code and body are still delivered.
    EXPECT_FALSE(missing.succeed);
    EXPECT_EQ(missing.code, 404);
    EXPECT_EQ(missing.body, "status 404");
    // 18 bytes: 5 for the method line, 9 for the header line, 1 for the blank line and 3 for the
    // body with its zero byte.
    EXPECT_EQ(posted.body, std::string("POST\nX-Tag: 7\n\na\0b", 18));
    EXPECT_FALSE(unreachable.succeed);
    // No HTTP status was ever received, which is reported as -1.
    EXPECT_EQ(unreachable.code, -1);
    EXPECT_FALSE(unreachable.error.empty());
    EXPECT_FALSE(reset.succeed);
    EXPECT_FALSE(reset.error.empty());
}

TEST_F(HttpClientTest, PutAndDeleteCarryTheirMethod) {
    Result put, del;
    sendTo(server.url("/echo"), &put, HttpRequest::Type::Put, "x");
    sendTo(server.url("/echo"), &del, HttpRequest::Type::Delete);
    ASSERT_TRUE(varn_test::pumpMainThreadUntil([&] { return put.calls && del.calls; }));
    EXPECT_EQ(put.body.substr(0, 4), "PUT\n");
    EXPECT_EQ(del.body.substr(0, 7), "DELETE\n");
}

TEST_F(HttpClientTest, ReadTimeOutChangesOnlyLaterRequests) {
    Result early, late;
    sendTo(server.url("/slow/1500/early"), &early);  // started under the 30 s limit
    // Gives the first request time to start before the limit changes. The 1500 ms reply lies
    // between the two limits, 1 s and 30 s, so each request's outcome shows which limit it was
    // given.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    HttpClient::default_timeout_for_read = 1;
    sendTo(server.url("/slow/1500/late"), &late);
    ASSERT_TRUE(varn_test::pumpMainThreadUntil([&] { return early.calls && late.calls; }));
    EXPECT_TRUE(early.succeed);
    EXPECT_EQ(early.body, "early");
    EXPECT_FALSE(late.succeed);
    EXPECT_FALSE(late.error.empty());
}

TEST_F(HttpClientTest, ManyParallelRequestsCompleteExactlyOnceEach) {
    constexpr int kCount = 300;
    // Sized once and never grown, because the callbacks hold pointers to the elements.
    std::vector<Result> results(kCount);
    for (int i = 0; i < kCount; ++i)
        sendTo(server.url(i % 10 == 0 ? "/status/500" : "/text/r" + std::to_string(i)), &results[i]);
    ASSERT_TRUE(varn_test::pumpMainThreadUntil([&] {
        for (auto& r : results)
            if (!r.calls) return false;
        return true;
    }, 60));
    // Every request has answered once by now; a second completion still in the queue would run
    // here and raise calls to 2.
    drainMainThreadTasks();
    for (int i = 0; i < kCount; ++i) {
        EXPECT_EQ(results[i].calls, 1) << i;
        if (i % 10) EXPECT_EQ(results[i].body, "r" + std::to_string(i));
        else EXPECT_EQ(results[i].code, 500);
    }
    EXPECT_EQ(HttpClient::getInstance()->pendingCount(), 0u);
}

TEST_F(HttpClientTest, DestroyingTheClientAbandonsHeldTransfersPromptly) {
    Result held;
    sendTo(server.url("/hold"), &held);
    // Lets the transfer get under way, so that a running one is abandoned and not one still
    // waiting to start.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    auto start = std::chrono::steady_clock::now();
    HttpClient::destroyInstance();
    drainMainThreadTasks();
    // 5 s is far below the 30 s read limit, so a shutdown that waited for the transfer to time out
    // would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(held.calls, 0);
}

// Hostile replies: encoded bodies arrive decoded, a cut-off or undecodable
// body is an error, and a body past "http_max_reply_mb" stops the transfer
// with an error and no body, whether its length was announced or not.
TEST_F(HttpClientTest, EncodedCutOffAndOversizedRepliesEndAsTheyShould) {
    // Must be set before the requests go out. 1 MB means 1048576 bytes here: the row of exactly
    // that size passes and the one a byte longer fails.
    Settings::instance().set("http_max_reply_mb", "1");
    // A null body stands for 1 MiB of 'x', too long to write in the table. An empty errorPart
    // demands nothing, since find("") succeeds at position 0 of any string.
    struct Case {
        const char* path;
        bool succeed;
        const char* body;
        const char* errorPart;
    };
    const Case cases[] = {
        {"/gzip/hello/gzip", true, "hello/gzip", ""},
        {"/deflate/hello/zlib", true, "hello/zlib", ""},
        {"/gzipcut/a/reply/long/enough/to/cut/in/two/halves", false, "", ""},
        {"/big/1048576", true, nullptr, ""},
        {"/big/1048577", false, "", "http_max_reply_mb"},
        {"/bigstream/3000000", false, "", "http_max_reply_mb"},
    };
    std::vector<Result> results(std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) sendTo(server.url(cases[i].path), &results[i]);
    ASSERT_TRUE(varn_test::pumpMainThreadUntil([&] {
        for (auto& r : results)
            if (!r.calls) return false;
        return true;
    }));
    // Settings is a singleton, so the limit is raised again once all transfers are over.
    Settings::instance().set("http_max_reply_mb", "64");
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].path);
        EXPECT_EQ(results[i].succeed, cases[i].succeed) << results[i].error;
        if (cases[i].body) EXPECT_EQ(results[i].body, cases[i].body);
        else EXPECT_EQ(results[i].body, std::string(1 << 20, 'x'));
        EXPECT_EQ(results[i].error.empty(), cases[i].succeed) << results[i].error;
        EXPECT_NE(results[i].error.find(cases[i].errorPart), std::string::npos) << results[i].error;
    }
}

namespace {
// zlib as the outside answer: windowBits 31 gzip, 15 zlib, -15 raw deflate.
std::string zlibPacked(const std::string& plain, int windowBits) {
    // The zeroed stream gives deflateInit2 null allocator fields, which select zlib's default
    // allocator.
    z_stream zs{};
    deflateInit2(&zs, 6, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    // deflateBound() covers the worst case, so the single Z_FINISH call below can write the whole
    // stream; resize() then cuts the string to the bytes produced.
    std::string out(deflateBound(&zs, plain.size()) + 32, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
    zs.avail_in = static_cast<uInt>(plain.size());
    zs.next_out = reinterpret_cast<Bytef*>(&out[0]);
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}
}  // namespace

// The content encodings a reply may carry, fed one byte at a time.
TEST(ReplyDecoder, EncodingsListsAndDamage) {
    using S = ReplyDecoder::Status;
    const std::string gz = zlibPacked("first ", 31) + zlibPacked("second", 31);  // two gzip members
    struct Case {
        const char* encoding;
        std::string body;
        S status;
        const char* decoded;
    };
    // Both forms of "deflate", with and without the zlib wrapper, must be recognised from the
    // data, and a lone first byte is reported as cut off, not as bad. A second gzip member
    // continues the text, whereas a stray byte after a zlib stream is damage. An empty body is
    // accepted.
    const Case cases[] = {
        {"", "as it is", S::Ok, "as it is"},
        {" Identity ", "as it is", S::Ok, "as it is"},
        {"gzip", gz, S::Ok, "first second"},
        {"x-gzip, identity", zlibPacked("listed", 31), S::Ok, "listed"},
        {"deflate", zlibPacked("zlib", 15), S::Ok, "zlib"},
        {"deflate", zlibPacked("raw", -15), S::Ok, "raw"},
        {"gzip", "", S::Ok, ""},
        {"deflate", zlibPacked("zlib", 15) + "x", S::BadData, nullptr},
        {"gzip", "not gzip at all", S::BadData, nullptr},
        {"deflate", zlibPacked("zlib", 15).substr(0, 1), S::Truncated, nullptr},
        {"br", "?", S::Unsupported, nullptr},
        {"gzip, deflate", "?", S::Unsupported, nullptr},
    };
    int checked = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.encoding) + " / " + std::to_string(c.body.size()) + " bytes");
        ReplyDecoder d;
        std::vector<char> out;
        S s = d.start(c.encoding, 1000);
        // Single bytes split every header and trailer across calls. The loop stops at the first
        // status other than Ok, so an encoding refused by start() is fed nothing, and finish() is
        // asked only when all bytes were accepted.
        for (size_t i = 0; s == S::Ok && i < c.body.size(); ++i) s = d.feed(&c.body[i], 1, &out);
        if (s == S::Ok) s = d.finish();
        EXPECT_EQ(s, c.status);
        if (c.decoded) EXPECT_EQ(std::string(out.begin(), out.end()), c.decoded);
        ++checked;
    }
    // Guards against rows being skipped; a new row needs this number raised.
    EXPECT_EQ(checked, 12);
    // The limit holds for what the body inflates to.
    ReplyDecoder bomb;
    std::vector<char> out;
    ASSERT_EQ(bomb.start("gzip", 1000), S::Ok);
    // 100000 zero bytes pack to far fewer than 1000, so only the inflated size can reach the
    // limit.
    const std::string zeros = zlibPacked(std::string(100000, '\0'), 31);
    EXPECT_EQ(bomb.feed(zeros.data(), zeros.size(), &out), S::TooLarge);
    // Even when all input comes in one call, the output stops at the limit and is not inflated
    // first and measured afterwards.
    EXPECT_LE(out.size(), 1000u);
}
