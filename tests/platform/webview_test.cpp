// The web view and the web login layer on the desktop: placement in pixels,
// stored positions and sizes, page messages to the script handler, and the
// no-op forwarding when there is no plug-in web view.
#include "PlatformFixture.h"
#include "engine/director/Director.h"
#include "engine/director/View.h"
#include "engine/script/ScriptHandlers.h"
#include "platform/KESOLogin.h"
#include "platform/WebView.h"
#include "support/TestSupport.h"

namespace {

using engine::Size;
using engine::Vec2;

// Design coordinates count y from the bottom, pixel rectangles from the top, so y becomes (design
// height - y - height) * scale with the fraction dropped. In the first case the scale is 1280 /
// 1136 = 1.1268: x is 112.7, giving 112, and y is (639 - 50 - 300) * 1.1268 = 325.6, giving 325.
TEST(WebViewPlacement, DesignRectanglesBecomeTopLeftPixelRectangles) {
    struct Case {
        float frameW, frameH;  // fixed-width policy over 1136 design units
        Vec2 position;
        Size size;
        varn::PixelRect expected;
    };
    const Case cases[] = {
        {1280, 720, {100, 50}, {400, 300}, {112, 325, 450, 338}},
        {1280, 720, {0, 0}, {1136, 639}, {0, 0, 1280, 720}},
        {1136, 640, {10, 20}, {30, 40}, {10, 580, 30, 40}},
        {1920, 1080, {100, 50}, {400, 300}, {169, 488, 676, 507}},
    };
    for (const Case& c : cases) {
        engine::View* view = engine::View::create();
        view->setFrameSize(c.frameW, c.frameH);
        ASSERT_TRUE(view->setDesignResolutionSize(1136, 640, engine::ResolutionPolicy::FixedWidth));
        // The height has to be read back from the view, since fixed width replaces the 640 asked
        // for: a 1280 x 720 frame gets 720 / 1.1268 = 639. With 640 the first case would give y
        // 326 instead of 325.
        const varn::PixelRect r = varn::designToPixelRect(c.position, c.size, view->getScaleX(), view->getScaleY(),
                                                          view->getDesignResolutionSize().height);
        EXPECT_EQ(r.x, c.expected.x) << c.frameW;
        EXPECT_EQ(r.y, c.expected.y) << c.frameW;
        EXPECT_EQ(r.width, c.expected.width) << c.frameW;
        EXPECT_EQ(r.height, c.expected.height) << c.frameW;
        view->release();
    }
}

// Adds script handlers to the platform fixture, whose SetUp must have started the script runtime
// before one can be made.
class WebLayerTest : public PlatformFixture {
protected:
    // Compiles the body into a function of one argument, message, and returns the id it is
    // registered under. Running the loaded chunk leaves that function on the Lua stack, where
    // registerHandler picks it up; the pop then restores the stack. The checks are EXPECT because
    // ASSERT can't be used in a function that returns a value.
    int handler(const char* body) {
        lua_State* L = lua()->getState();
        EXPECT_EQ(luaL_loadstring(L, (std::string("return function(message) ") + body + " end").c_str()), 0);
        EXPECT_EQ(lua_pcall(L, 0, 1, 0), 0);
        const int id = engine::script::registerHandler(L, -1);
        lua_pop(L, 1);
        return id;
    }
};

TEST_F(WebLayerTest, WithoutAPluginViewTheLayerKeepsItsPlacementAndForwardsNothing) {
    // Capture starts before the layer is created, so that a placement logged during creation would
    // be caught too.
    varn_test::LogCapture log;
    varn::WebView* layer = varn::WebView::create({100, 50}, {400, 300}, 0);
    EXPECT_EQ(varn::WebView::currentWebView(), nullptr);
    EXPECT_EQ(layer->getWebViewPosition(), Vec2(100, 50));
    EXPECT_EQ(layer->getWebViewSize(), Size(400, 300));
    // setRect changes the stored rectangle even without a web view, unlike the two single setters
    // below, whose (9, 9) must be discarded.
    layer->setRect({1, 2}, {3, 4});
    EXPECT_EQ(layer->getWebViewPosition(), Vec2(1, 2));
    layer->setWebViewPosition({9, 9});  // only with a current web view
    layer->setWebViewSize({9, 9});
    EXPECT_EQ(layer->getWebViewPosition(), Vec2(1, 2));
    EXPECT_EQ(layer->getWebViewSize(), Size(3, 4));
    // With no view behind the layer these calls must simply return, also for a null address and
    // for a second destroy.
    layer->loadUrl(nullptr);
    layer->setWebViewVisible(false);
    layer->destroyWebView();
    layer->destroyWebView();
    EXPECT_FALSE(log.contains("WebView Rect"));  // nothing was placed
    // Destroying the web view does not end the layer's role as receiver of page messages.
    EXPECT_EQ(varn::PluginWebView::pageMessageReceiver(), layer);
}

TEST_F(WebLayerTest, PageMessagesReachTheHandlerUntilTheLayerGoes) {
    // The table must exist before the first message, because the handler appends to it.
    run("pages = {}");
    varn::WebView* layer = varn::WebView::create({0, 0}, {10, 10}, handler("pages[#pages + 1] = message"));
    // create hands out an object owned by the pool; this reference keeps the layer alive past the
    // pool.drain() below.
    layer->retain();
    layer->callbackFromJS(nullptr, engine::String::create("first"));
    // JSON is passed on as plain text and not decoded, as the joined result shows.
    layer->callbackFromJS(nullptr, engine::String::create("{\"k\":2}"));
    run("joined = table.concat(pages, '|')");
    EXPECT_EQ(global("joined"), "first|{\"k\":2}");

    varn::WebView* silent = varn::WebView::create({0, 0}, {10, 10}, 0);
    silent->callbackFromJS(nullptr, engine::String::create("dropped"));  // no handler
    EXPECT_EQ(varn::PluginWebView::pageMessageReceiver(), silent);       // the newest layer receives
    // The pair leaves the count as it was, so the pool holds the last reference and draining it
    // destroys the layer.
    silent->retain();
    silent->release();  // gone: no receiver is left pointing at it
    pool.drain();
    // The receiver becomes null and does not fall back to the older layer, although that one is
    // still alive.
    EXPECT_EQ(varn::PluginWebView::pageMessageReceiver(), nullptr);
    layer->release();
}

TEST_F(WebLayerTest, WebLoginKeepsPlacementAndHandlerButHasNoView) {
    run("logins = {}");
    varn::KESOLogin* login = varn::KESOLogin::create({100, 50}, {400, 300}, handler("logins[#logins + 1] = message"));
    EXPECT_EQ(varn::KESOLogin::loginView(), nullptr);
    // Without a login view the single setters are ignored, and setRect alone moves the stored
    // rectangle, as with the web view layer.
    login->setWebViewPosition({5, 6});
    login->setWebViewSize({7, 8});
    EXPECT_EQ(login->getWebViewPosition(), Vec2(100, 50));
    EXPECT_EQ(login->getWebViewSize(), Size(400, 300));
    login->setRect({5, 6}, {7, 8});
    EXPECT_EQ(login->getWebViewPosition(), Vec2(5, 6));
    EXPECT_EQ(login->getWebViewSize(), Size(7, 8));
    login->loadUrl("http://127.0.0.1/");
    login->setWebViewVisible(true);
    login->destroyWebView();
    // The handler belongs to the layer and not to a view, so messages still reach it after
    // destroyWebView.
    login->callbackFromJS(nullptr, engine::String::create("token=abc"));
    run("joined = table.concat(logins, '|')");
    EXPECT_EQ(global("joined"), "token=abc");

    // With a login view set (a build that has one), the moves apply.
    engine::Ref* view = engine::String::create("login view");
    // The view is passed as a plain engine::Ref, so a string object can take its place.
    varn::KESOLogin::setLoginView(view);
    login->setWebViewPosition({1, 1});
    EXPECT_EQ(login->getWebViewPosition(), Vec2(1, 1));
    // The login view is static and would outlast this test; the check for null at the top relies
    // on it being cleared.
    varn::KESOLogin::setLoginView(nullptr);
}

}  // namespace
