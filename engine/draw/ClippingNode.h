#pragma once
// Clips its children to the shape of a stencil node through the GL stencil
// buffer: children draw only where the stencil drew (or, inverted, only
// where it did not). With an alpha threshold below 1 the stencil's pixels
// of alpha at most the threshold do not count. Clipping nodes nest (up to
// eight deep, one stencil bit each: the inner content draws where every
// enclosing stencil lets it); the GL stencil state is put back as it was
// after each. The stencil is not a child: it is drawn with the clipping
// node's transform and runs its actions while the clipping node runs. It
// may not be the clipping node or one of its parents (refused, logged); a
// stencil that comes to hold the clipping node later draws it only once.
//
// The stencil work goes out as custom commands, which end the renderer's
// batch: the stencil and the content are batches of their own.
#include "engine/base/Ref.h"
#include "engine/scene/Node.h"

namespace engine {

class ClippingNode : public Node {
public:
    static ClippingNode* create();
    static ClippingNode* create(Node* stencil);

    void setStencil(Node* stencil);
    Node* getStencil() const { return stencil_.get(); }
    void setAlphaThreshold(float threshold) { alphaThreshold_ = threshold; }
    float getAlphaThreshold() const { return alphaThreshold_; }
    void setInverted(bool inverted) { inverted_ = inverted; }
    bool isInverted() const { return inverted_; }

    void visit(Renderer& renderer, const AffineTransform& parentWorld) override;
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    void cleanup() override;

    // Stencil bits in use by clipping nodes being drawn now (tests).
    static int activeLayers();

protected:
    ClippingNode() = default;
    ~ClippingNode() override;

private:
    class Walk;
    RefPtr<Node> stencil_;
    bool walking_ = false;
    float alphaThreshold_ = 1;
    bool inverted_ = false;
};

}  // namespace engine
