// The push channel against a local server: stream hand-over at the last
// "}", the final hand-over, failures, order of requests and Close.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

#include "api/CCPushClient.h"
#include "api/PushStream.h"
#include "engine/base/Settings.h"
#include "engine/director/Director.h"
#include "engine/scheduler/Scheduler.h"
#include "support/LocalHttpServer.h"
#include "support/TestSupport.h"

using namespace engine;

namespace {
struct HandOver {
    std::string tag, text, error;
    long code;
};

class PushClientTest : public ::testing::Test {
protected:
    void TearDown() override {
        CCPushClient::destroyInstance();
        Director::destroyInstance();
    }

    void push(const std::string& url, const std::string& tag) {
        AutoreleasePool pool;
        HttpRequest* r = HttpRequest::create();
        r->setUrl(url);
        r->setTag(tag);
        r->setPushCallback([this](const std::string& t, const std::string& text, long code, const std::string& e) {
            got.push_back({t, text, e, code});
        });
        CCPushClient::getInstance()->send(r);
    }

    // Frames of the real scheduler until `n` hand-overs with a final one arrived.
    bool runUntilFinals(size_t finals, double seconds = 20) {
        Scheduler* s = Director::getInstance()->getScheduler();
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            size_t n = 0;
            for (auto& h : got) n += !h.error.empty();
            if (n >= finals && CCPushClient::getInstance()->pendingCount() == 0) return true;
            if (std::chrono::steady_clock::now() > end) return false;
            s->tick(1.0f / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    std::vector<HandOver> got;
    varn_test::LocalHttpServer server;
};
}  // namespace

TEST_F(PushClientTest, CompleteObjectsGoOverWhileTheStreamRunsAndTheRestAtItsEnd) {
    push(server.url("/stream/300/" "{\"a\":1}{\"b\":2}{\"c\"" "/" ":3}"), "7:t");
    ASSERT_TRUE(runUntilFinals(1));
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(got.front().text, "{\"a\":1}{\"b\":2}");
    EXPECT_EQ(got.front().code, 0);  // still running
    EXPECT_EQ(got.front().error, "");
    std::string all;
    for (auto& h : got) all += h.text;
    EXPECT_EQ(all, "{\"a\":1}{\"b\":2}{\"c\":3}");
    EXPECT_EQ(got.back().tag, "7:t");
    EXPECT_EQ(got.back().code, 200);
    EXPECT_EQ(got.back().error, "pushclient disconnected!");
    EXPECT_TRUE(CCPushClient::getInstance()->isDispatcherPaused());
}

// Each byte reaches the handler once: an object cut between two chunks goes
// over whole when it is complete, text without an object's end only with the
// transfer's end.
TEST_F(PushClientTest, EveryByteIsHandedOverOnceAndOnlyWholeObjectsWhileTheStreamRuns) {
    push(server.url("/stream/300/" "{\"a\":" "/" "1}{\"b\":2}"), "1:cut");
    push(server.url("/stream/300/abc/def"), "2:plain");
    ASSERT_TRUE(runUntilFinals(2));
    std::map<std::string, std::string> joined;
    for (auto& h : got) {
        joined[h.tag] += h.text;
        if (h.error.empty()) {
            EXPECT_EQ(h.text.back(), '}') << "a running stream hands over whole objects: " << h.text;
        }
    }
    EXPECT_EQ(joined["1:cut"], "{\"a\":1}{\"b\":2}");
    EXPECT_EQ(joined["2:plain"], "abcdef");
    EXPECT_EQ(got.back().text, "abcdef") << "text without an object's end comes once, at the end";
}

// A stream that never closes its object is stopped at the setting's bound
// and ends with an error; it never reaches the script in pieces.
TEST_F(PushClientTest, AnObjectThatNeverEndsStopsTheTransferAtTheBound) {
    Settings::instance().set("push_max_partial_kb", "1");
    const std::string open = "{\"a\":\"" + std::string(700, 'x');
    push(server.url("/stream/100/" + open + "/" + std::string(700, 'y') + "/" + std::string(700, 'z')), "1:long");
    ASSERT_TRUE(runUntilFinals(1));
    Settings::instance().set("push_max_partial_kb", "1024");
    ASSERT_EQ(got.size(), 1u) << got.front().text;
    EXPECT_NE(got[0].error.find("push_max_partial_kb"), std::string::npos) << got[0].error;
    EXPECT_EQ(got[0].text, open) << "what was held, once";
}

TEST_F(PushClientTest, EmptyStreamsAndUnreachableServersEndWithOneHandOver) {
    push(server.url("/stream/0"), "1:empty");
    push("http://127.0.0.1:" + std::to_string(varn_test::closedPort()) + "/", "2:gone");
    ASSERT_TRUE(runUntilFinals(2));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].tag, "1:empty");  // requests run one after the other, in order
    EXPECT_EQ(got[0].text, "");
    EXPECT_EQ(got[0].code, 200);
    EXPECT_EQ(got[0].error, "pushclient disconnected!");
    EXPECT_EQ(got[1].tag, "2:gone");
    EXPECT_EQ(got[1].code, -1);
    EXPECT_NE(got[1].error, "pushclient disconnected!");
    EXPECT_FALSE(got[1].error.empty());
}

TEST_F(PushClientTest, AnEndedTransferIsHandedOverBeforeTheNextOneAndOnlyDataWakesARunningOne) {
    // The first ends at once; the server holds the second open without a
    // byte. The first's end comes out while the second runs, and the second
    // hands nothing over until it ends (its first hand-over is the one a
    // script sees).
    push(server.url("/stream/0"), "1:quick");
    push(server.url("/hold"), "2:held");
    Scheduler* s = Director::getInstance()->getScheduler();
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (got.empty() && std::chrono::steady_clock::now() < end) {
        s->tick(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].tag, "1:quick");
    EXPECT_EQ(got[0].error, "pushclient disconnected!");
    for (int i = 0; i < 40; ++i) {  // the second keeps running, silent
        s->tick(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(got.size(), 1u);
    CCPushClient::getInstance()->Close();
    ASSERT_TRUE(runUntilFinals(2, 10));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].tag, "2:held");
    EXPECT_NE(got[1].error.find("imed out"), std::string::npos) << got[1].error;
}

TEST_F(PushClientTest, CloseEndsAHeldTransferWithinAboutASecond) {
    CCPushClient::getInstance()->Close();  // nothing runs: nothing happens
    push(server.url("/hold"), "3:held");
    Scheduler* s = Director::getInstance()->getScheduler();
    for (int i = 0; i < 40; ++i) {  // let the transfer start
        s->tick(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    auto start = std::chrono::steady_clock::now();
    CCPushClient::getInstance()->Close();
    ASSERT_TRUE(runUntilFinals(1, 10));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    EXPECT_EQ(got.back().tag, "3:held");
    EXPECT_NE(got.back().error.find("imed out"), std::string::npos) << got.back().error;
}

// The client destroyed while its thread sleeps or transfers: the thread ends
// and the transfer's request and response are released.
TEST_F(PushClientTest, DestroyingTheClientEndsItsThreadAndReleasesItsTransfer) {
    for (int i = 0; i < 200; ++i) {
        CCPushClient::getInstance()->send(nullptr);  // starts the thread, which goes to sleep
        CCPushClient::destroyInstance();
    }
    EXPECT_TRUE(varn_test::pumpMainThreadUntil([] { return CCPushClient::runningThreadCount() == 0; }, 20))
        << CCPushClient::runningThreadCount() << " threads missed their wake-up";

    RefPtr<HttpRequest> request;
    {
        AutoreleasePool pool;
        request = HttpRequest::create();
    }
    request->setUrl(server.url("/stream/200/" "{\"a\":1}" "/" "{\"b\":2}" "/" "{\"c\":3}" "/" "{\"d\":4}"));
    request->setPushCallback([this](const std::string& t, const std::string& text, long code, const std::string& e) {
        got.push_back({t, text, e, code});
    });
    {
        AutoreleasePool pool;
        CCPushClient::getInstance()->send(request.get());
    }
    Scheduler* s = Director::getInstance()->getScheduler();
    ASSERT_TRUE(varn_test::pumpMainThreadUntil([&] {
        s->tick(1.0f / 60);
        return !got.empty();
    }, 20));
    EXPECT_EQ(got.front().error, "") << "the transfer is still running";
    CCPushClient::destroyInstance();
    EXPECT_TRUE(varn_test::pumpMainThreadUntil(
        [&] { return request->referenceCount() == 1 && CCPushClient::runningThreadCount() == 0; }, 20))
        << "references left: " << request->referenceCount() << ", threads " << CCPushClient::runningThreadCount();
}

// The splitter alone: every cut of a stream hands over the same objects,
// each byte once, with "}" inside strings and escapes taken as text.
TEST(PushStreamSplitter, EveryCutOfAStreamGivesTheSameObjects) {
    const std::string stream = " {\"a\":\"}\\\"}\"}\n[1]{\"b\":{\"c\":[2,{}]}}x}tail{";
    // The objects end after: {"a":"}\"}"} ... {"b":...}} ... the stray "}"
    const std::vector<std::string> ends = {" {\"a\":\"}\\\"}\"}", "\n[1]{\"b\":{\"c\":[2,{}]}}", "x}"};
    int cuts = 0;
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        api::PushStreamSplitter s(1 << 20);
        std::string handed;
        ASSERT_TRUE(s.feed(stream.data(), cut));
        handed += s.takeComplete();
        ASSERT_TRUE(s.feed(stream.data() + cut, stream.size() - cut));
        handed += s.takeComplete();
        EXPECT_EQ(handed, ends[0] + ends[1] + ends[2]) << "cut at " << cut;
        EXPECT_EQ(s.takeRest(), "tail{");
        ++cuts;
    }
    EXPECT_EQ(cuts, static_cast<int>(stream.size()) + 1);

    api::PushStreamSplitter bounded(4);
    EXPECT_TRUE(bounded.feed("{\"a\"", 4));
    EXPECT_FALSE(bounded.feed(":", 1)) << "5 bytes held without an end";
    EXPECT_TRUE(bounded.feed("}", 1));
    EXPECT_EQ(bounded.takeComplete(), "{\"a\"}");
}
