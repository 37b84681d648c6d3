// A re-created GL context, asynchronous texture loads and the image codecs.
#include <gtest/gtest.h>

#include <jpeglib.h>

#include <cstdio>
#include <thread>

#include "support/GLTestSupport.h"
#include "engine/base/MainThread.h"
#include "engine/events/NotificationCenter.h"
#include "engine/image/Image.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/gl/GLProgramCache.h"
#include "engine/renderer/gl/Shaders.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteBatchNode.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "engine/sprites/RenderTexture.h"
#include "engine/textures/TextureCache.h"

namespace render_test {
namespace {

using namespace engine;

// Draws through a real GL context and reads pixels back to check context re-creation, asynchronous
// loading, image decoding, program building and texture caching. The fixtures add nothing to
// GLSession, which supplies the scene, the view, the scratch folder and the frame() and pixel()
// helpers. A frame() both renders and drains the autorelease pool, so an object that must outlive
// it has to be in the scene, in a cache or retained. The texture cache, program cache, search
// paths and default alpha format are shared state, so tests that change the last two put them
// back.
class ContextLoss : public GLSession {};

TEST_F(ContextLoss, EveryTextureAndProgramDrawsAgainAfterTheReload) {
    const Color4B red(255, 0, 0, 255), green(0, 255, 0, 255), blue(0, 0, 255, 255), yellow(255, 255, 0, 255),
        grey(128, 128, 128, 255);
    // A file texture with the sprite program.
    Sprite* fromFile = Sprite::create(solidPNG("red.png", 16, 16, red));
    // Raw pixels, drawn with the built-in position-texture program.
    std::vector<uint8_t> rawGreen(16 * 16 * 4);
    for (size_t i = 0; i < rawGreen.size(); i += 4) {
        // The vector starts zeroed, so setting only bytes 1 and 3 of each pixel gives (0, 255, 0,
        // 255).
        rawGreen[i + 1] = 255;
        rawGreen[i + 3] = 255;
    }
    auto* raw = Texture2D::create();
    // This texture has no file behind it, so its return after the context loss cannot come from
    // reading an image again.
    ASSERT_TRUE(raw->initWithData(rawGreen.data(), rawGreen.size(), PixelFormat::RGBA8888, 16, 16, Size(16, 16)));
    Sprite* fromRaw = Sprite::createWithTexture(raw);
    fromRaw->setShaderProgram(GLProgramCache::instance().programForKey(kProgramPositionTexture));
    // A custom program held only by its sprite (blue channel only).
    GLProgram* custom = GLProgram::createWithSources(
        kShaderPositionTextureColorVert,
        "#version 100\nprecision mediump float;\nvarying vec2 v_texCoord;\nuniform sampler2D u_texture;\n"
        "void main() { gl_FragColor = vec4(0.0, 0.0, texture2D(u_texture, v_texCoord).r, 1.0); }\n");
    ASSERT_NE(custom, nullptr);
    // Attribute slots bound in GL take effect at the next link, so this has to come before link();
    // uniform locations exist only after linking, so updateUniforms() follows it.
    custom->bindStandardAttributes();
    ASSERT_TRUE(custom->link());
    custom->updateUniforms();
    // The custom shader writes the texture's red channel into blue, so a white texel (255, 255,
    // 255) must come out as (0, 0, 255). A white pixel here would mean the sprite was drawn with
    // another program.
    Sprite* withCustom = Sprite::create(solidPNG("white.png", 16, 16, Color4B(255, 255, 255, 255)));
    withCustom->setShaderProgram(custom);
    // A batch from an atlas.
    SpriteBatchNode* batch = SpriteBatchNode::create(solidPNG("yellow.png", 8, 8, yellow));
    Sprite* batched = Sprite::createWithTexture(batch->getTexture());
    batch->addChild(batched);
    // A render target, grey inside.
    RenderTexture* rt = RenderTexture::create(16, 16);
    ASSERT_TRUE(fromFile && fromRaw && withCustom && batch && rt);
    // 0.5 of 255 is 127.5, so the read-back may be 127 or 128; near() absorbs the difference from
    // grey.
    rt->clear(0.5f, 0.5f, 0.5f, 1);

    fromFile->setPosition(32, 32);
    fromRaw->setPosition(64, 32);
    withCustom->setPosition(96, 32);
    batched->setPosition(128, 32);
    rt->setPosition(160, 32);
    // The batched sprite is left out because it is already a child of the batch. The batch stays
    // at the origin, so the child's position is also its place in the scene.
    for (Node* n : std::vector<Node*>{fromFile, fromRaw, withCustom, batch, rt}) scene->addChild(n);

    // The target's pixels were drawn on the GPU and have no source to be reloaded from, so
    // withTarget is false for the frame between the context loss and the next clear().
    auto expectAll = [&](bool withTarget) {
        EXPECT_TRUE(near(pixel(32, 32), red));
        EXPECT_TRUE(near(pixel(64, 32), green));
        EXPECT_TRUE(near(pixel(96, 32), blue));
        EXPECT_TRUE(near(pixel(128, 32), yellow));
        if (withTarget) {
            EXPECT_TRUE(near(pixel(160, 32), grey));
        }
    };
    frame();
    expectAll(true);
    // Reloading while the context is alive changes nothing.
    reloadGLResources();
    frame();
    expectAll(true);

    int foregroundPosts = 0;
    // The callback captures a local by reference, so the observer has to be removed before this
    // test returns.
    NotificationCenter::instance().addObserver(this, "event_come_to_foreground",
                                               [&](Ref*) { ++foregroundPosts; });
    std::string error;
    ASSERT_TRUE(view->recreateContext(&error)) << error;
    // Runs after recreateContext(), since new GL objects can only be made in the new context. The
    // count below covers both calls together: one foreground event in all.
    reloadGLResourcesAfterContextLoss();
    NotificationCenter::instance().removeAllObservers(this);
    EXPECT_EQ(foregroundPosts, 1);
    // No cache was given this program, so its relinking shows that programs held only by a sprite
    // are rebuilt too.
    EXPECT_TRUE(custom->isLinked());

    frame();
    expectAll(false);
    // The render target is back, cleared; it can be drawn into again.
    rt->clear(0.5f, 0.5f, 0.5f, 1);
    frame();
    expectAll(true);
}

class AsyncLoad : public GLSession {};

TEST_F(AsyncLoad, CallsBackOnTheMainThreadOnALaterFrame) {
    std::string path = solidPNG("async.png", 8, 8, Color4B(0, 0, 255, 255));
    std::thread::id mainThread = std::this_thread::get_id();
    int calls = 0;
    Texture2D* loaded = nullptr;
    std::thread::id calledOn;
    TextureCache::instance().addImageAsync(path, [&](Texture2D* t) {
        ++calls;
        loaded = t;
        calledOn = std::this_thread::get_id();
    });
    EXPECT_EQ(calls, 0);  // never inside the call
    // Waits up to 500 rounds of 2 ms, about a second plus drawing time. The frame() call is what
    // lets the callback run on this thread, so sleeping alone would never finish the wait.
    for (int i = 0; i < 500 && calls == 0; ++i) {
        frame();
        if (calls == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Catches a wait that ran out (0 calls) as well as a callback delivered twice.
    ASSERT_EQ(calls, 1);
    EXPECT_EQ(calledOn, mainThread);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(TextureCache::instance().textureForKey(path), loaded);
    EXPECT_EQ(TextureCache::instance().pendingAsyncLoads(), 0u);

    // Cached now: still called back later, not inside the call; the target
    // stays alive until then.
    Node* waiting = Node::create();
    // Keeps the node alive through the drain below, as it is never added to the scene.
    waiting->retain();
    frame();  // the pool lets go of its reference
    // Read after the drain, so the only later changes to the count are the request's own retain
    // and release.
    unsigned before = waiting->referenceCount();
    TextureCache::instance().addImageAsync(path, [&](Texture2D* t) {
        ++calls;
        EXPECT_EQ(t, loaded);
    }, waiting);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(waiting->referenceCount(), before + 1);
    frame();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(waiting->referenceCount(), before);
    waiting->release();

    // Two requests for one missing file: one decode, both told of the failure.
    varn_test::LogCapture log;
    int failures = 0;
    for (int k = 0; k < 2; ++k)
        TextureCache::instance().addImageAsync(scratch.file("missing.png"), [&](Texture2D* t) {
            EXPECT_EQ(t, nullptr);
            ++failures;
        });
    // Nothing needs drawing here, so the main thread's task queue is drained directly instead of
    // running whole frames.
    for (int i = 0; i < 500 && failures < 2; ++i) {
        drainMainThreadTasks();
        if (failures < 2) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(failures, 2);
    EXPECT_TRUE(log.contains("missing.png"));
}

// Writes a single-colour JPEG by sending the same row h times. It returns false only when the file
// cannot be opened.
bool writeJPEG(const std::string& path, int w, int h, Color4B c) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    jpeg_compress_struct info;
    jpeg_error_mgr err;
    // The error manager must be in place before jpeg_create_compress(), which may already report
    // errors through it.
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, f);
    info.image_width = JDIMENSION(w);
    info.image_height = JDIMENSION(h);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; the quality comes afterwards
    // because the defaults would overwrite it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(size_t(w) * 3);
    for (int x = 0; x < w; ++x) {
        row[size_t(x) * 3] = c.r;
        row[size_t(x) * 3 + 1] = c.g;
        row[size_t(x) * 3 + 2] = c.b;
    }
    // jpeg_write_scanlines() advances next_scanline, which is what ends this loop.
    while (info.next_scanline < info.image_height) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&info, &r, 1);
    }
    // Finishing flushes the remaining data to the stream, so it must precede fclose(); libjpeg
    // does not close the file itself.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    fclose(f);
    return true;
}

class Images : public GLSession {};

TEST_F(Images, JPEGAndPNGDecodeAndDamagedFilesFail) {
    std::string jpeg = scratch.file("photo.jpg");
    ASSERT_TRUE(writeJPEG(jpeg, 16, 8, Color4B(40, 160, 220, 255)));
    Image image;
    std::string error;
    ASSERT_TRUE(loadImageFile(jpeg, &image, &error)) << error;
    // Width and height differ so that swapping them would fail.
    EXPECT_EQ(image.width, 16);
    EXPECT_EQ(image.height, 8);
    EXPECT_EQ(image.channels, 3);
    Sprite* photo = Sprite::create(jpeg);
    ASSERT_NE(photo, nullptr);
    EXPECT_EQ(photo->getTexture()->pixelFormat(), PixelFormat::RGB888);
    EXPECT_TRUE(photo->getTexture()->hasPremultipliedAlpha());  // trivially, being opaque
    photo->setPosition(128, 128);
    scene->addChild(photo);
    frame();
    // JPEG is lossy even at quality 95, hence the explicit tolerance of 4.
    EXPECT_TRUE(near(pixel(128, 128), Color4B(40, 160, 220, 255), 4));

    // PNG alpha is premultiplied on load.
    ASSERT_TRUE(loadImageFile(solidPNG("half.png", 2, 2, Color4B(200, 100, 0, 128)), &image, nullptr));
    EXPECT_FALSE(image.premultiplied);
    premultiplyAlpha(&image);
    // 200 * 128 / 255 is 100.4 and 100 * 128 / 255 is 50.2, giving 100 and 50.
    EXPECT_EQ(image.pixels[0], 100);
    EXPECT_EQ(image.pixels[1], 50);

    // Truncated, damaged or foreign data.
    std::string png = readFileBytes(solidPNG("whole.png", 8, 8, Color4B(1, 2, 3, 255)));
    std::string jpg = readFileBytes(jpeg);
    // A PNG's signature and header chunk take 33 bytes, so the 40-byte piece still has a readable
    // size and must fail on its missing data.
    const std::string bad[] = {png.substr(0, 40), jpg.substr(0, 60), std::string("GIF89a...."), std::string()};
    for (const std::string& bytes : bad) {
        EXPECT_FALSE(decodeImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &image, &error));
        // On the first pass the image still holds the pixels of half.png, so this also checks that
        // a failed decode empties its output.
        EXPECT_TRUE(image.empty());
        EXPECT_FALSE(error.empty());
    }
    varn_test::LogCapture log;
    EXPECT_EQ(Sprite::create(scratch.file("nothing.png")), nullptr);
}

}  // namespace
}  // namespace render_test

namespace render_test {
namespace {

using namespace engine;

class Programs : public GLSession {};

TEST_F(Programs, CompileAndLinkErrorsAreLoggedAndReported) {
    varn_test::LogCapture log;
    EXPECT_EQ(GLProgram::createWithSources(kShaderPositionTextureColorVert, "#version 100\nvoid main() { oops }\n"),
              nullptr);
    EXPECT_TRUE(log.contains("fragment shader failed to compile"));
    // Compiles, but the varying the fragment shader reads is never written.
    GLProgram* mismatched = GLProgram::createWithSources(
        kShaderPositionTextureVert,
        "#version 100\nprecision mediump float;\nvarying vec3 v_missing;\n"
        "void main() { gl_FragColor = vec4(v_missing, 1.0); }\n");
    // Both shaders compile on their own, so a program is returned; the mismatch between them can
    // only surface in link().
    ASSERT_NE(mismatched, nullptr);
    mismatched->bindStandardAttributes();
    EXPECT_FALSE(mismatched->link());
    EXPECT_TRUE(log.contains("failed to link"));
    EXPECT_FALSE(mismatched->isLinked());

    // The built-in programs are there by their names, linked, with the
    // standard attribute slots.
    for (const char* name : {kProgramPositionTexture, kProgramPositionTextureColor,
                             kProgramPositionTextureColorAdditive, kProgramPositionColor}) {
        SCOPED_TRACE(name);
        GLProgram* p = GLProgramCache::instance().programForKey(name);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(p->isLinked());
        EXPECT_EQ(p->attribLocation("a_position"), 0);
    }
    // With a_position at 0, these lines pin the standard slots: colour 1, texture coordinates 2.
    EXPECT_EQ(GLProgramCache::instance().programForKey(kProgramPositionTextureColor)->attribLocation("a_color"), 1);
    EXPECT_EQ(GLProgramCache::instance().programForKey(kProgramPositionTexture)->attribLocation("a_texCoord"), 2);
}

}  // namespace
}  // namespace render_test

namespace render_test {
namespace {

using namespace engine;

class Cache : public GLSession {};

TEST_F(Cache, LooksUpByKeyAndRemoves) {
    std::string a = solidPNG("img/a.png", 4, 4, Color4B(1, 2, 3, 255));
    solidPNG("img/b.png", 4, 4, Color4B(1, 2, 3, 255));
    auto& cache = TextureCache::instance();
    FileUtils::instance().addSearchPath(scratch.file("img"));
    Texture2D* byPath = cache.addImage(a);
    ASSERT_NE(byPath, nullptr);
    EXPECT_EQ(cache.addImage("a.png"), byPath);  // found through the search paths: one texture
    EXPECT_EQ(cache.textureForKey("a.png"), byPath);
    // The key is the full path, although the texture was also asked for by its short name.
    EXPECT_EQ(cache.keyForTexture(byPath), a);
    Texture2D* held = cache.addImage("b.png");
    // This extra reference is what makes b.png count as used when removeUnusedTextures() runs.
    held->retain();
    EXPECT_EQ(cache.textureCount(), 2u);
    frame();                       // the pool lets go: a is held by the cache alone
    cache.removeUnusedTextures();
    EXPECT_EQ(cache.textureForKey(a), nullptr);
    EXPECT_EQ(cache.textureForKey("b.png"), held);
    // Removal by key ignores other holders: the cache forgets the texture, while the test's
    // reference keeps it alive until release().
    cache.removeTextureForKey("b.png");
    EXPECT_EQ(cache.textureCount(), 0u);
    held->release();
    // The search paths belong to a singleton and would otherwise carry over into later tests.
    FileUtils::instance().setSearchPaths({});

    // Raw textures live under the caller's key.
    auto* raw = Texture2D::create();
    uint8_t px[4] = {9, 9, 9, 255};
    ASSERT_TRUE(raw->initWithData(px, 4, PixelFormat::RGBA8888, 1, 1, Size(1, 1)));
    cache.addTexture(raw, "capture");
    EXPECT_EQ(cache.textureForKey("capture"), raw);
    cache.removeTexture(raw);
    EXPECT_EQ(cache.textureForKey("capture"), nullptr);

    // Images with alpha take the default alpha format.
    Texture2D::setDefaultAlphaPixelFormat(PixelFormat::RGBA4444);
    Texture2D* packed = cache.addImage(solidPNG("c.png", 4, 4, Color4B(255, 255, 255, 128)));
    // Restored before the assertion, which returns early on failure and would leave the packed
    // format set for later tests.
    Texture2D::setDefaultAlphaPixelFormat(PixelFormat::RGBA8888);
    ASSERT_NE(packed, nullptr);
    EXPECT_EQ(packed->pixelFormat(), PixelFormat::RGBA4444);
}

}  // namespace
}  // namespace render_test
