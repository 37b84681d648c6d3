/*
 * Maps a design resolution onto the frame and converts touch points back. Changing the frame size
 * or the design resolution leads to updateDesignResolution(), which derives the scales, the
 * adjusted design size and the viewport together. The queries read these stored results, and each
 * change raises the geometry version that tells the director to renew its projection.
 */
#include "engine/director/View.h"

#include <algorithm>
#include <cmath>

namespace engine {

void View::setFrameSize(float width, float height) {
    frameSize_ = Size(width, height);
    ++geometryVersion_;
    if (policy_ != ResolutionPolicy::Unknown) updateDesignResolution();
}

bool View::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    if (width <= 0 || height <= 0) return false;
    // The range stops at 4, so Unknown (5) cannot be requested and a policy, once set, can only be
    // exchanged for another.
    if (static_cast<int>(policy) < 0 || static_cast<int>(policy) > 4) return false;
    requestedDesignSize_ = Size(width, height);
    policy_ = policy;
    updateDesignResolution();
    return true;
}

void View::updateDesignResolution() {
    ++geometryVersion_;
    // Starts from the requested size, so a width or height rounded up for an earlier frame does
    // not carry over.
    designSize_ = requestedDesignSize_;
    if (frameSize_.width <= 0 || frameSize_.height <= 0) {
        // With no frame yet, a scale of 1 keeps later divisions by the scale valid; setFrameSize()
        // recomputes it.
        scaleX_ = scaleY_ = 1;
        viewport_ = Rect(0, 0, designSize_.width, designSize_.height);
        return;
    }
    scaleX_ = frameSize_.width / designSize_.width;
    scaleY_ = frameSize_.height / designSize_.height;
    switch (policy_) {
        case ResolutionPolicy::NoBorder:
            // Design 960 × 640 in a 1920 × 1080 frame has scales 2 and 1.6875. Taking 2 gives a
            // 1920 × 1280 picture, with 100 pixels cut off at top and bottom.
            scaleX_ = scaleY_ = std::max(scaleX_, scaleY_);
            break;
        case ResolutionPolicy::ShowAll:
            scaleX_ = scaleY_ = std::min(scaleX_, scaleY_);
            break;
        case ResolutionPolicy::FixedHeight:
            scaleX_ = scaleY_;
            // ceil(frame width / scale), with the quotient taken in double
            // precision as frame width × design height / frame height: the
            // float quotient of an exact result (1920 × 1080 → 639) may land
            // a hair above it and round up one unit too far.
            designSize_.width = static_cast<float>(std::ceil(
                static_cast<double>(frameSize_.width) * designSize_.height / frameSize_.height));
            break;
        case ResolutionPolicy::FixedWidth:
            scaleY_ = scaleX_;
            designSize_.height = static_cast<float>(std::ceil(
                static_cast<double>(frameSize_.height) * designSize_.width / frameSize_.width));
            break;
        default:
            break;
    }
    const float width = designSize_.width * scaleX_;
    const float height = designSize_.height * scaleY_;
    // The origin is negative on a cropped axis: (1080 - 1280) / 2 = -100 in the NoBorder example.
    viewport_ = Rect((frameSize_.width - width) / 2, (frameSize_.height - height) / 2, width, height);
}

Size View::getVisibleSize() const {
    if (policy_ == ResolutionPolicy::NoBorder) {
        return Size(frameSize_.width / scaleX_, frameSize_.height / scaleY_);
    }
    return policy_ == ResolutionPolicy::Unknown ? frameSize_ : designSize_;
}

Vec2 View::getVisibleOrigin() const {
    if (policy_ == ResolutionPolicy::NoBorder) {
        Size visible = getVisibleSize();
        // In that example 1080 / 2 = 540 of 640 units are visible, so the origin is (0, 50).
        return Vec2((designSize_.width - visible.width) / 2, (designSize_.height - visible.height) / 2);
    }
    return Vec2();
}

Vec2 View::frameToWorld(const Vec2& framePoint) const {
    if (policy_ == ResolutionPolicy::Unknown) return Vec2(framePoint.x, frameSize_.height - framePoint.y);
    // Flips y first, because the viewport is measured from the bottom. The top edge gives (1080 +
    // 100) / 2 = 590, which is the visible origin 50 plus 540.
    const float yUp = frameSize_.height - framePoint.y;
    return Vec2((framePoint.x - viewport_.origin.x) / scaleX_, (yUp - viewport_.origin.y) / scaleY_);
}

}  // namespace engine
