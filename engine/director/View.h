#pragma once
// The window (GL surface) the director draws into, and how the design
// resolution maps onto it. Platform backends (EGL, SDL) derive from it and
// implement the presentation hooks; the base class alone is a headless view.
//
// Resolution policies, with scaleX = frame width / design width and
// scaleY = frame height / design height:
//   ExactFit    (0)  both scales as computed (the picture may be stretched)
//   NoBorder    (1)  both = the larger scale (fills the frame, crops an axis)
//   ShowAll     (2)  both = the smaller scale (all visible, bars on an axis)
//   FixedHeight (3)  both = scaleY; design width = ceil(frame width / scale)
//   FixedWidth  (4)  both = scaleX; design height = ceil(frame height / scale)
// The viewport is design size × scale, centred in the frame. The visible
// size is the design size, except under NoBorder where it is the part of
// the design area inside the frame (frame / scale), centred.
#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace engine {

enum class ResolutionPolicy : int {
    ExactFit = 0,
    NoBorder = 1,
    ShowAll = 2,
    FixedHeight = 3,
    FixedWidth = 4,
    Unknown = 5,
};

class View : public Ref {
public:
    // A headless view with one reference owned by the caller.
    static View* create() { return new View(); }

    // The surface size in pixels. Recomputes the design mapping when a
    // design resolution is set.
    virtual void setFrameSize(float width, float height);
    const Size& getFrameSize() const { return frameSize_; }

    // Returns false (and changes nothing) for an empty size or an unknown policy.
    bool setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    // The design size after the policy (FixedWidth/FixedHeight adjust one axis).
    const Size& getDesignResolutionSize() const { return designSize_; }
    ResolutionPolicy getResolutionPolicy() const { return policy_; }

    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    // In frame pixels, origin bottom-left.
    const Rect& getViewPortRect() const { return viewport_; }
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;

    // Frame pixels (origin top-left, as platforms report touches) → world.
    Vec2 frameToWorld(const Vec2& framePoint) const;

    // Changes whenever the frame size or the design resolution changes, so
    // that the director knows when its projection is stale.
    unsigned geometryVersion() const { return geometryVersion_; }

    // --- presentation hooks (the platform backend overrides) ------------------
    virtual bool isReady() const { return true; }
    virtual void swapBuffers() {}
    // Called when the director ends; the backend closes its window.
    virtual void end() {}

protected:
    View() = default;
    void updateDesignResolution();

private:
    Size frameSize_;
    Size requestedDesignSize_;
    Size designSize_;
    ResolutionPolicy policy_ = ResolutionPolicy::Unknown;
    float scaleX_ = 1, scaleY_ = 1;
    Rect viewport_;
    unsigned geometryVersion_ = 0;
};

}  // namespace engine
