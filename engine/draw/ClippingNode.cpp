/*
 * Turns one visit into a fixed sequence of commands: begin, the stencil's own drawing, content,
 * the children's drawing, end. The begin, content and end steps are custom commands whose
 * callbacks set the GL stencil state, and they share a stack of levels whose depth picks the
 * stencil bit. They must run in that order and in pairs, since the end step pops what the begin
 * step pushed. Entering, leaving, cleanup and visiting are each passed on to the stencil by hand,
 * under a guard that stops a stencil which contains this node from recursing.
 */
#include "engine/draw/ClippingNode.h"

#include <vector>

#include "engine/base/Log.h"
#include "engine/renderer/gl/GL.h"
#include "engine/renderer/gl/GLContext.h"
#include "engine/renderer/gl/GLProgramCache.h"
#include "engine/renderer/gl/GLRenderer.h"

namespace engine {

namespace {

constexpr int kStencilBits = 8;

// The GL stencil state as beginStencil() found it, so that endClipping() can put it back. The
// fields other than the flag keep their defaults when the level does not clip, and are then not
// sent to GL.
struct SavedStencil {
    bool clipping = false;  // false: this level draws unclipped (no GL, or out of bits)
    GLboolean enabled = GL_FALSE;
    GLint writeMask = 0, func = GL_ALWAYS, ref = 0, valueMask = 0, fail = GL_KEEP, zFail = GL_KEEP, zPass = GL_KEEP;
    GLint clearValue = 0;
};
// One entry for each begin step that has no end step yet. The size before a push is the new
// level's bit number, so a missing pop would shift the bits of later clipping nodes.
std::vector<SavedStencil> g_levels;

// Forwards every submit with its program replaced (the stencil's alpha test).
class ProgramOverride : public Renderer {
public:
    ProgramOverride(Renderer& target, RenderHandle program) : target_(target), program_(program) {}
    void submitQuads(const QuadCommand& command) override {
        // The command arrives const and belongs to the caller, so the program is swapped in a
        // copy.
        QuadCommand copy = command;
        copy.program = program_;
        target_.submitQuads(copy);
    }
    void submitTriangles(const TriangleCommand& command) override {
        TriangleCommand copy = command;
        copy.program = program_;
        target_.submitTriangles(copy);
    }
    // A custom command runs its own callback, with no program field replaced here, so it goes
    // through as it is.
    void submitCustom(const CustomCommand& command) override { target_.submitCustom(command); }

private:
    Renderer& target_;
    RenderHandle program_;
};

void beginStencil(bool inverted, float alphaThreshold) {
    SavedStencil saved;
    const int layer = int(g_levels.size());
    if (GLContext::current() && layer < kStencilBits) {
        saved.clipping = true;
        saved.enabled = glIsEnabled(GL_STENCIL_TEST);
        glGetIntegerv(GL_STENCIL_WRITEMASK, &saved.writeMask);
        glGetIntegerv(GL_STENCIL_FUNC, &saved.func);
        glGetIntegerv(GL_STENCIL_REF, &saved.ref);
        glGetIntegerv(GL_STENCIL_VALUE_MASK, &saved.valueMask);
        glGetIntegerv(GL_STENCIL_FAIL, &saved.fail);
        glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &saved.zFail);
        glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &saved.zPass);
        glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &saved.clearValue);
        // One bit for each level: the third nested level has layer 2 and bit 4. With the write
        // mask set to it, both the clear and the stencil's drawing leave the bits of the enclosing
        // levels alone.
        const GLuint bit = 1u << layer;
        glEnable(GL_STENCIL_TEST);
        glStencilMask(bit);
        // This level's bit: set everywhere when inverted (the stencil then
        // clears it), clear otherwise (the stencil sets it).
        glClearStencil(inverted ? 0xFF : 0);
        glClear(GL_STENCIL_BUFFER_BIT);
        // The stencil writes only the stencil buffer: its test never passes.
        glStencilFunc(GL_NEVER, GLint(bit), bit);
        // As each fragment fails the test, only the first operation acts. GL_REPLACE writes the
        // reference, which sets this level's bit; GL_ZERO clears it. Colour and depth stay
        // untouched.
        glStencilOp(inverted ? GL_ZERO : GL_REPLACE, GL_KEEP, GL_KEEP);
        if (alphaThreshold < 1) {
            if (GLProgram* program = GLProgramCache::instance().programForKey(kProgramPositionTextureColorAlphaTest)) {
                // The program must be in use before the uniform is set. The value stays with the
                // program object, so the stencil's draws that follow with this program see it.
                program->use();
                program->setUniform1f(program->uniformLocation("u_alpha_value"), alphaThreshold);
            }
        }
    } else if (layer >= kStencilBits) {
        static bool told = false;
        if (!told) log("ClippingNode: more than %d nested clipping nodes; the inner ones do not clip", kStencilBits);
        told = true;
    }
    // Pushed even when this level does not clip: endClipping() pops unconditionally, and the
    // deeper levels count on the size.
    g_levels.push_back(saved);
}

void beginContent() {
    if (g_levels.empty() || !g_levels.back().clipping) return;
    const int layer = int(g_levels.size()) - 1;
    // For layer 2 this gives (1 << 3) - 1 = 7. A pixel must hold all three bits to equal 7, so
    // content shows only where the three stencils agree.
    const GLuint bits = (1u << (layer + 1)) - 1;  // this level's bit and every enclosing one
    glStencilFunc(GL_EQUAL, GLint(bits), bits);
    // Content only reads the stencil; writing would spoil the shape for the siblings drawn after
    // it.
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

void endClipping() {
    if (g_levels.empty()) return;
    // Copied before the pop, which destroys the entry.
    SavedStencil saved = g_levels.back();
    g_levels.pop_back();
    if (!saved.clipping) return;
    glStencilFunc(GLenum(saved.func), saved.ref, GLuint(saved.valueMask));
    glStencilOp(GLenum(saved.fail), GLenum(saved.zFail), GLenum(saved.zPass));
    glStencilMask(GLuint(saved.writeMask));
    glClearStencil(saved.clearValue);
    // beginStencil() switched the test on, so it goes off only if it was off before; an enclosing
    // level still needs it.
    if (!saved.enabled) glDisable(GL_STENCIL_TEST);
}

}  // namespace

ClippingNode* ClippingNode::create() { return create(nullptr); }

ClippingNode* ClippingNode::create(Node* stencil) {
    auto* node = new ClippingNode();
    // A null stencil is allowed: the node then draws nothing, or everything when inverted.
    node->setStencil(stencil);
    node->autorelease();
    return node;
}

ClippingNode::~ClippingNode() = default;

int ClippingNode::activeLayers() { return int(g_levels.size()); }

// Marks a clipping node as being walked (entered, left, cleaned up or drawn),
// so that a stencil holding the node itself walks it only once.
class ClippingNode::Walk {
public:
    // Only the outermost walk finds the flag clear and owns it. A nested one gets first() false
    // and leaves the flag set when it ends, so the outer walk stays protected.
    explicit Walk(ClippingNode* node) : node_(node), first_(!node->walking_) { node->walking_ = true; }
    ~Walk() {
        if (first_) node_->walking_ = false;
    }
    bool first() const { return first_; }

private:
    ClippingNode* node_;
    bool first_;
};

void ClippingNode::setStencil(Node* stencil) {
    if (stencil_.get() == stencil) return;
    // Starts at the node itself and climbs to the root, so one loop refuses both self and parents.
    // A null stencil skips it.
    for (Node* n = this; stencil && n; n = n->getParent()) {
        if (n == stencil) {
            log("ClippingNode: a stencil cannot be the clipping node itself or one of its parents; the stencil is kept");
            return;
        }
    }
    RefPtr<ClippingNode> keep(this);  // the old stencil may hold the last reference to this node
    if (stencil_ && isRunning()) stencil_->onExit();
    stencil_ = RefPtr<Node>(stencil);
    // The node has already had its own enter calls, so a stencil set while it runs gets both of
    // them here.
    if (stencil_ && isRunning()) {
        stencil_->onEnter();
        stencil_->onEnterTransitionDidFinish();
    }
}

void ClippingNode::onEnter() {
    Walk walk(this);
    if (!walk.first()) return;
    Node::onEnter();
    if (stencil_) stencil_->onEnter();
}

void ClippingNode::onEnterTransitionDidFinish() {
    Walk walk(this);
    if (!walk.first()) return;
    Node::onEnterTransitionDidFinish();
    if (stencil_) stencil_->onEnterTransitionDidFinish();
}

void ClippingNode::onExit() {
    Walk walk(this);
    if (!walk.first()) return;
    // The reverse of onEnter(): the stencil leaves while the node itself is still running.
    if (stencil_) stencil_->onExit();
    Node::onExit();
}

void ClippingNode::cleanup() {
    Walk walk(this);
    if (!walk.first()) return;
    if (stencil_) stencil_->cleanup();
    Node::cleanup();
}

void ClippingNode::visit(Renderer& renderer, const AffineTransform& parentWorld) {
    Walk walk(this);
    if (!isVisible() || !walk.first()) return;
    if (!stencil_ || !stencil_->isVisible()) {
        // Nothing to clip to: all shows when inverted, nothing otherwise.
        if (inverted_) Node::visit(renderer, parentWorld);
        return;
    }
    // The stencil has no parent link to this node, so it is handed the node's full transform as
    // its parent's. Node::visit() below is given parentWorld instead.
    const AffineTransform world = parentWorld.after(nodeToParentTransform());
    // Copied into locals so that the callback holds values and not the node, and needs neither its
    // lifetime nor its later settings.
    const bool inverted = inverted_;
    const float threshold = alphaThreshold_;
    CustomCommand begin;
    begin.draw = [inverted, threshold](const AffineTransform&) { beginStencil(inverted, threshold); };
    renderer.submitCustom(begin);
    if (threshold < 1) {
        ProgramOverride alphaTest(renderer, GLRenderer::handleOf(GLProgramCache::instance().programForKey(
                                                kProgramPositionTextureColorAlphaTest)));
        stencil_->visit(alphaTest, world);
    } else {
        stencil_->visit(renderer, world);
    }
    CustomCommand content;
    content.draw = [](const AffineTransform&) { beginContent(); };
    renderer.submitCustom(content);
    Node::visit(renderer, parentWorld);
    CustomCommand end;
    end.draw = [](const AffineTransform&) { endClipping(); };
    renderer.submitCustom(end);
}

}  // namespace engine
