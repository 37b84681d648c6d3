/*
 * Moves a node along a quadratic curve by writing its position on each update and, if asked, its
 * rotation from the step just made. The configured points stay in this class's own fields, which
 * update and clone read; startWithTarget rewrites only the inherited config_.
 */
#include "effects/CCArrowBezier.h"

#include <cmath>

#include "engine/scene/Node.h"

namespace varn {

CCArrowBezier* CCArrowBezier::create(float duration, const engine::BezierConfig& config, bool faceMotion) {
    return engine::autoreleased(new CCArrowBezier(duration, config, faceMotion));
}

CCArrowBezier::CCArrowBezier(float duration, const engine::BezierConfig& config, bool face)
    : engine::BezierBy(duration, config) {
    initWithDuration(duration, config, face);
}

void CCArrowBezier::initWithDuration(float duration, const engine::BezierConfig& config, bool face) {
    setDuration(duration < 0 ? 0 : duration);
    endPoint = config.endPosition;
    controlPoint = config.controlPoint1;
    secondControlPoint = config.controlPoint2;
    faceMotion = face;
}

CCArrowBezier* CCArrowBezier::clone() const {
    return create(duration_, engine::BezierConfig{endPoint, controlPoint, secondControlPoint}, faceMotion);
}

void CCArrowBezier::startWithTarget(engine::Node* target) {
    engine::BezierBy::startWithTarget(target);
    config_.endPosition = endPoint - startPosition_;
    config_.controlPoint1 = controlPoint - startPosition_;
    config_.controlPoint2 = secondControlPoint - startPosition_;
}

void CCArrowBezier::update(float t) {
    if (!target_) return;
    const float u = 1 - t;
    // The curve starts at the origin, hence the zero term. With control x 50 and end x 100, t =
    // 0.5 gives 2 * 0.25 * 50 + 0.25 * 100 = 50.
    const float x = u * u * 0 + 2 * t * u * controlPoint.x + t * t * endPoint.x;
    const float y = u * u * 0 + 2 * t * u * controlPoint.y + t * t * endPoint.y;
    const engine::Vec2 current = target_->getPosition();
    // Whatever else moved the node since the last update shifts the whole curve by the same
    // amount.
    startPosition_ += current - previousPosition_;
    const engine::Vec2 position = startPosition_ + engine::Vec2(x, y);
    target_->setPosition(position);
    previousPosition_ = position;
    if (t != 0 && faceMotion) {
        // This angle points backwards, from the new position to the old, and the 180 degrees below
        // turn it round: a move to the right gives 180, then -180 - 180 = -360, an unturned node.
        const float a = std::atan2(current.y - position.y, current.x - position.x);
        target_->setRotation(-(a * 57.29578f) - 180.0f);
    }
}

}  // namespace varn
