/*
 * Draws sprites through blur shaders and turns textures or the screen into blurred sprites. Each
 * sprite class builds a program, caches its uniform locations and keeps the uniform values in its
 * own fields; draw copies these into a command that sets them when the renderer runs it. The
 * foreground event renews the program and locations but leaves the values alone. TextureBlur
 * chains two SpriteBlur2 passes through render textures, and the captures supply pictures for it.
 * Row order matters throughout: a picture stored bottom row first has to be flipped each time it
 * is drawn.
 */
#include "effects/SpriteBlur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/director/View.h"
#include "engine/events/NotificationCenter.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/gl/GLContext.h"
#include "engine/renderer/gl/GLProgram.h"
#include "engine/renderer/gl/GLRenderer.h"
#include "engine/renderer/gl/GLState.h"
#include "engine/renderer/gl/Shaders.h"
#include "engine/scene/Scene.h"
#include "engine/sprites/RenderTexture.h"
#include "engine/renderer/gl/Texture2D.h"
#include "engine/textures/TextureCache.h"

namespace varn {

namespace {

const char* const kForeground = "event_come_to_foreground";
const char* const kBlurShader = "res/shader/example_Blur.fsh";
const char* const kGaussianShader = "res/shader/TextureBlur.fsh";

// The position-texture-colour vertex shader with the fragment shader file;
// null (logged) when the file is missing or the program does not build.
engine::GLProgram* buildProgram(const char* fragmentFile) {
    engine::FileUtils& files = engine::FileUtils::instance();
    const std::string path = files.fullPathForFilename(fragmentFile);
    const std::string source = files.isFileExist(path) ? files.getStringFromFile(path) : std::string();
    if (source.empty()) {
        engine::log("blur: shader file %s is missing", fragmentFile);
        return nullptr;
    }
    engine::GLProgram* program =
        engine::GLProgram::createWithSources(engine::kShaderPositionTextureColorVert, source);
    if (!program) return nullptr;
    // Attribute locations take effect at link time, so they are bound before link(). They must
    // match the indices drawBlurQuad passes to glVertexAttribPointer. Uniform locations exist only
    // after linking, hence updateUniforms last.
    program->bindAttribLocation(engine::kAttributeNamePosition, engine::kVertexAttribPosition);
    program->bindAttribLocation(engine::kAttributeNameColor, engine::kVertexAttribColor);
    program->bindAttribLocation(engine::kAttributeNameTexCoord, engine::kVertexAttribTexCoord);
    if (!program->link()) return nullptr;
    program->updateUniforms();
    return program;
}

// Draws the sprite's quad with its own program: `setUniforms` runs with the
// program in use. One draw call, outside any batch.
template <class SetUniforms>
void drawBlurQuad(engine::Renderer& renderer, const engine::Sprite& sprite, const engine::AffineTransform& world,
                  SetUniforms setUniforms) {
    // The command holds copies of the program and texture pointers, the blend mode and the four
    // vertices, so it does not go back to the sprite's fields when it runs. setUniforms is copied
    // along with them and must likewise carry its values itself.
    engine::CustomCommand command;
    command.world = world;
    engine::GLProgram* program = sprite.getShaderProgram();
    engine::Texture2D* texture = sprite.getTexture();
    const engine::BlendFunc blend = sprite.getBlendFunc();
    std::array<engine::RenderVertex, 4> quad;
    // A sprite that yields no quad submits nothing.
    if (!sprite.buildQuad(world, quad.data())) return;
    command.draw = [program, texture, blend, quad, setUniforms](const engine::AffineTransform&) {
        // Checked when the command runs, not when it is submitted: a sprite whose program could
        // not be rebuilt is skipped here instead of drawing with no program.
        if (!engine::GLContext::current() || !program || !program->isLinked()) return;
        program->use();
        program->setUniformsForBuiltins();
        setUniforms(program);
        engine::glstate::bindTexture2D(texture ? texture->name() : 0);
        engine::glstate::blendFunc(blend);
        engine::glstate::enableVertexAttribs(engine::kVertexAttribFlagPosColorTex);
        const GLsizei stride = sizeof(engine::RenderVertex);
        // Points into the closure's own copy of the quad, which outlives the draw call below. The
        // offsets pick each attribute out of the interleaved vertices; colour bytes are
        // normalised, so 255 reaches the shader as 1.0.
        const char* base = reinterpret_cast<const char*>(quad.data());
        glVertexAttribPointer(engine::kVertexAttribPosition, 2, GL_FLOAT, GL_FALSE, stride,
                              base + offsetof(engine::RenderVertex, position));
        glVertexAttribPointer(engine::kVertexAttribTexCoord, 2, GL_FLOAT, GL_FALSE, stride,
                              base + offsetof(engine::RenderVertex, texCoord));
        glVertexAttribPointer(engine::kVertexAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              base + offsetof(engine::RenderVertex, color));
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        engine::glstate::addDrawCalls(1);
    };
    renderer.submitCustom(command);
}

// The sprite's own initialisation, then the subscription that rebuilds its
// program in a re-created GL context.
template <class BlurSprite>
bool initListening(BlurSprite* sprite, engine::Texture2D* texture, const engine::Rect& rect, bool rotated) {
    // The qualified call bypasses virtual dispatch; a plain initWithTexture would land in the
    // subclass override, which calls this function, and recurse without end. The observer captures
    // a raw pointer, so both sprite classes unsubscribe in their destructors.
    if (!texture || !sprite->engine::Sprite::initWithTexture(texture, rect, rotated)) return false;
    engine::NotificationCenter::instance().addObserver(
        sprite, kForeground, [sprite](engine::Ref* sender) { sprite->listenBackToForeground(sender); });
    return true;
}

engine::Rect wholeTexture(engine::Texture2D* texture) {
    return engine::Rect(engine::Vec2(), texture->contentSize());
}

}  // namespace

// --- SpriteBlur ----------------------------------------------------------------

SpriteBlur* SpriteBlur::create(const std::string& imagePath) {
    engine::Texture2D* texture = engine::TextureCache::instance().addImage(imagePath);
    return texture ? createWithTexture(texture) : nullptr;
}

SpriteBlur* SpriteBlur::createWithTexture(engine::Texture2D* texture) {
    if (!texture) return nullptr;
    auto* sprite = new SpriteBlur();
    // Nothing has been autoreleased at this point, so a failed sprite is deleted directly. Its
    // destructor also removes the observer, which is already registered if it was the program that
    // failed.
    if (!sprite->initWithTexture(texture, wholeTexture(texture), false)) {
        delete sprite;
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}

SpriteBlur::~SpriteBlur() { engine::NotificationCenter::instance().removeObserver(this, kForeground); }

bool SpriteBlur::initWithTexture(engine::Texture2D* texture, const engine::Rect& rect, bool rotated) {
    if (!initListening(this, texture, rect, rotated)) return false;
    // Starts with a spread of one texel, the same as setBlurSize(1): a 256 x 128 pixel texture
    // gives (0.00390625, 0.0078125). An empty side gives 0 instead of a division by zero.
    const engine::Size size = texture->contentSizeInPixels();
    blurSize[0] = size.width > 0 ? 1.0f / size.width : 0;
    blurSize[1] = size.height > 0 ? 1.0f / size.height : 0;
    substract[0] = substract[1] = substract[2] = substract[3] = 0;
    return initProgram();
}

// Works from the current texture's pixel size, so the result is not adjusted if the texture is
// changed later. A size of 2 on a texture 256 pixels wide gives 0.0078125 horizontally. Without a
// texture the old values stay.
void SpriteBlur::setBlurSize(float size) {
    if (!texture_) return;
    const engine::Size px = texture_->contentSizeInPixels();
    blurSize[0] = px.width > 0 ? size / px.width : 0;
    blurSize[1] = px.height > 0 ? size / px.height : 0;
}

bool SpriteBlur::initProgram() {
    engine::GLProgram* program = buildProgram(kBlurShader);
    if (!program) return false;
    setShaderProgram(program);
    // Locations belong to one linked program, so they are looked up again whenever a new one is
    // built.
    substractLocation = program->uniformLocation("substract");
    blurSizeLocation = program->uniformLocation("blurSize");
    return true;
}

void SpriteBlur::listenBackToForeground(engine::Ref*) {
    // Cleared first, so that if the rebuild fails the sprite does not keep a program from the lost
    // context. The values in blurSize and substract need no restoring, since draw sends them with
    // each command.
    setShaderProgram(nullptr);
    initProgram();
}

void SpriteBlur::draw(engine::Renderer& renderer, const engine::AffineTransform& world) {
    // Local copies make the lambda capture plain values; naming the members inside it would
    // capture `this` and read the sprite when the command runs.
    const float size[2] = {blurSize[0], blurSize[1]};
    const float sub[4] = {substract[0], substract[1], substract[2], substract[3]};
    const int sizeAt = blurSizeLocation, subAt = substractLocation;
    drawBlurQuad(renderer, *this, world, [=](engine::GLProgram* program) {
        program->setUniform2f(sizeAt, size[0], size[1]);
        program->setUniform4f(subAt, sub[0], sub[1], sub[2], sub[3]);
    });
}

// --- SpriteBlur2 -------------------------------------------------------------------

SpriteBlur2* SpriteBlur2::createWithTexture(engine::Texture2D* texture, const engine::Vec2& dir, int range,
                                            int step) {
    if (!texture) return nullptr;
    auto* sprite = new SpriteBlur2();
    if (!sprite->initWithTexture(texture, wholeTexture(texture), false)) {
        delete sprite;
        return nullptr;
    }
    // The program does not depend on the weights, so they can be filled in after initialisation. A
    // sprite set up through initWithTexture alone has radius 0 and zero weights until this is
    // called.
    sprite->calculateGaussianWeights(texture->contentSize(), dir, range, step);
    sprite->autorelease();
    return sprite;
}

SpriteBlur2::~SpriteBlur2() { engine::NotificationCenter::instance().removeObserver(this, kForeground); }

bool SpriteBlur2::initWithTexture(engine::Texture2D* texture, const engine::Rect& rect, bool rotated) {
    return initListening(this, texture, rect, rotated) && initProgram();
}

bool SpriteBlur2::initProgram() {
    engine::GLProgram* program = buildProgram(kGaussianShader);
    if (!program) return false;
    setShaderProgram(program);
    pixelSizeLocation = program->uniformLocation("pixelSize");
    directionLocation = program->uniformLocation("direction");
    radiusLocation = program->uniformLocation("radius");
    weightsLocation = program->uniformLocation("weights");
    return true;
}

void SpriteBlur2::listenBackToForeground(engine::Ref*) {
    // Just the program and its locations are renewed; radius, weights, direction and pixel size
    // survive in the fields.
    setShaderProgram(nullptr);
    initProgram();
}

// Fills in one side of a symmetric kernel. weights[0] is the centre and each other entry counts
// twice, so the centre takes what is left of 1 and the blur keeps the brightness. Range 10 and
// step 2 give radius 5 and, for i = 1 to 4, about 0.181, 0.078, 0.019 and 0.003; the centre is
// then about 0.440. pixelSize is step divided by the content size, so a larger step spaces the
// samples further apart.
void SpriteBlur2::calculateGaussianWeights(const engine::Size& size, const engine::Vec2& dir, int range, int step) {
    if (step < 1) step = 1;
    pixelSize[0] = size.width > 0 ? static_cast<float>(step) / size.width : 0;
    pixelSize[1] = size.height > 0 ? static_cast<float>(step) / size.height : 0;
    int r = range / step;
    if (r < 0) r = 0;
    // Keeps the loop below within the weights array.
    if (r > kMaxRadius) r = kMaxRadius;
    radius = r;
    direction[0] = dir.x;
    direction[1] = dir.y;
    // Clears entries left by an earlier call with a larger radius.
    for (float& w : weights) w = 0;
    weights[0] = 1.0f;
    // With radius 0 or 1 the loop does not run: the centre keeps weight 1, which leaves the
    // picture unblurred, and the division by radius - 1 never meets a zero.
    for (int i = 1; i < radius; ++i) {
        const float x = static_cast<float>(i) / static_cast<float>(radius - 1);
        const float w = std::exp(-4.4999995f * x * x) / (static_cast<float>(radius) * 0.8355428f);
        weights[i] = w;
        weights[0] -= 2 * w;
    }
}

void SpriteBlur2::draw(engine::Renderer& renderer, const engine::AffineTransform& world) {
    struct Uniforms {
        int pixelSizeAt, directionAt, radiusAt, weightsAt, radius;
        float pixelSize[2], direction[2];
        float weights[kMaxRadius];
    };
    // The weights array is too large to copy with each copy of the closure, so the values sit in
    // one shared block that lives as long as the last closure holding it. It is a snapshot:
    // recalculating the weights afterwards does not alter a command already submitted.
    auto u = std::make_shared<Uniforms>();
    *u = Uniforms{pixelSizeLocation, directionLocation, radiusLocation, weightsLocation, radius,
                  {pixelSize[0], pixelSize[1]}, {direction[0], direction[1]}, {}};
    std::copy(std::begin(weights), std::end(weights), u->weights);
    drawBlurQuad(renderer, *this, world, [u](engine::GLProgram* program) {
        program->setUniform2f(u->pixelSizeAt, u->pixelSize[0], u->pixelSize[1]);
        program->setUniform2f(u->directionAt, u->direction[0], u->direction[1]);
        program->setUniform1i(u->radiusAt, u->radius);
        // The centre weight is read even when the radius is 0.
        program->setUniform1fv(u->weightsAt, u->weights, u->radius > 1 ? u->radius : 1);
    });
}

// --- TextureBlur and the captures -------------------------------------------------

namespace {
// One pass of `texture` into a new render texture of its size.
engine::RenderTexture* blurPass(engine::Texture2D* texture, const engine::Vec2& dir, int range, int step,
                                bool flip) {
    SpriteBlur2* pass = SpriteBlur2::createWithTexture(texture, dir, range, step);
    if (!pass) return nullptr;
    const engine::Size size = texture->contentSize();
    // Centres the pass on the target, so that a sprite anchored at its middle covers it exactly.
    pass->setPosition(size.width * 0.5f, size.height * 0.5f);
    pass->setFlippedY(flip);
    // Fractions of the size are cut off, so 100.5 becomes 100. RGB888 stores no alpha, so the
    // blurred picture comes out opaque.
    engine::RenderTexture* target = engine::RenderTexture::create(static_cast<int>(size.width),
                                                                  static_cast<int>(size.height),
                                                                  engine::PixelFormat::RGB888);
    if (!target) return nullptr;
    // This empty begin and end pair does nothing but clear the target, before drawNode renders the
    // pass into it.
    target->beginWithClear(0, 0, 0, 0);
    target->end();
    target->drawNode(pass);
    return target;
}
}  // namespace

// A Gaussian separates into rows and columns, so a horizontal pass followed by a vertical one over
// its result gives the full blur. The first pass flips according to the source's row order; its
// output is a render texture, so the second pass and the final sprite flip unconditionally. Null
// from either pass ends the work with null.
engine::Sprite* TextureBlur::create(engine::Texture2D* texture, int range, int step) {
    if (!texture) return nullptr;
    // A texture of bottom-first rows (a render texture, a read-back of the
    // frame buffer) is drawn flipped to come out upright; an image texture
    // as it is.
    const bool bottomFirst = texture->rowOrder() == engine::Texture2D::RowOrder::BottomFirst;
    engine::RenderTexture* first = blurPass(texture, engine::Vec2(1, 0), range, step, bottomFirst);
    if (!first) return nullptr;
    engine::RenderTexture* second = blurPass(first->getTexture(), engine::Vec2(0, 1), range, step, true);
    if (!second) return nullptr;
    engine::Sprite* result = engine::Sprite::createWithTexture(second->getTexture());
    if (result) result->setFlippedY(true);
    return result;
}

// Reads pixels the frame buffer already holds, without drawing anything, so it needs a view, a
// renderer and a current GL context. The argument has no effect.
engine::Sprite* captureScreen(int) {
    engine::Director* director = engine::Director::getInstance();
    engine::View* view = director->getView();
    engine::GLRenderer* renderer = engine::GLRenderer::current();
    if (!view || !renderer || !engine::GLContext::current()) return nullptr;
    const int w = static_cast<int>(view->getFrameSize().width);
    const int h = static_cast<int>(view->getFrameSize().height);
    std::vector<uint8_t> pixels;
    if (!renderer->readFramePixels(0, 0, w, h, &pixels)) return nullptr;
    engine::Texture2D* texture = engine::Texture2D::create();
    if (!texture->initWithData(pixels.data(), pixels.size(), engine::PixelFormat::RGBA8888, w, h,
                               engine::Size(static_cast<float>(w), static_cast<float>(h)), true,
                               engine::Texture2D::RowOrder::BottomFirst))
        return nullptr;
    engine::Sprite* sprite = engine::Sprite::createWithTexture(texture);
    if (!sprite) return nullptr;
    // The texture is measured in frame pixels, so it is divided by the view's scale: 1280 pixels
    // at a scale of 2 are shown 640 units wide. A scale of 0 leaves the sprite unscaled.
    sprite->setScaleX(view->getScaleX() != 0 ? 1.0f / view->getScaleX() : 1.0f);
    sprite->setScaleY(view->getScaleY() != 0 ? 1.0f / view->getScaleY() : 1.0f);
    sprite->setFlippedY(true);
    return sprite;
}

// Draws the running scene again into a target the size of the design window, so unlike
// captureScreen the sprite needs no scaling. Without a running scene the result is a sprite of the
// cleared target, not null.
engine::Sprite* captureScreen2(int format) {
    engine::Director* director = engine::Director::getInstance();
    const engine::Size size = director->getWinSize();
    // Checked before the cast to PixelFormat below; anything outside 0 to 7 falls back to 0.
    if (format < 0 || format > 7) format = 0;
    engine::RenderTexture* target = engine::RenderTexture::create(
        static_cast<int>(size.width), static_cast<int>(size.height), static_cast<engine::PixelFormat>(format));
    if (!target) return nullptr;
    target->beginWithClear(0, 0, 0, 0);
    target->end();
    if (engine::Scene* scene = director->getRunningScene()) target->drawNode(scene);
    engine::Sprite* sprite = engine::Sprite::createWithTexture(target->getTexture());
    if (sprite) sprite->setFlippedY(true);
    return sprite;
}

engine::Sprite* TextureBlur::createLike(engine::Sprite* picture, int range, int step) {
    if (!picture) return nullptr;
    engine::Sprite* blurred = create(picture->getTexture(), range, step);
    if (!blurred) return nullptr;
    // Only the scale is carried over. The vertical flip is already set by create to suit the new
    // texture, and position, rotation or colour are left for the caller to set.
    blurred->setScaleX(picture->getScaleX());
    blurred->setScaleY(picture->getScaleY());
    return blurred;
}

// A failed capture reaches createLike as null and comes back as null, so no check is needed here.
engine::Sprite* captureScreenBlur(int range, int step) { return TextureBlur::createLike(captureScreen2(0), range, step); }

}  // namespace varn
