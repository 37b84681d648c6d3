#pragma once
// A move along a quadratic curve (start → control point → end, both given
// relative to the start) that can turn the node to face its direction of
// motion: arrows, projectiles, thrown items. Moves that other actions make
// in the same frames add up, as with the engine's bezier-by action. Only
// the configuration's first control point shapes the curve.
#include "engine/actions/IntervalActions.h"

namespace varn {

class CCArrowBezier : public engine::BezierBy {
public:
    // Autoreleased.
    static CCArrowBezier* create(float duration, const engine::BezierConfig& config, bool faceMotion = true);
    CCArrowBezier(float duration, const engine::BezierConfig& config, bool faceMotion);
    void initWithDuration(float duration, const engine::BezierConfig& config, bool faceMotion);

    CCArrowBezier* clone() const override;
    void startWithTarget(engine::Node* target) override;
    void update(float t) override;

    const engine::Vec2& getEndPoint() const { return endPoint; }
    const engine::Vec2& getControlPoint() const { return controlPoint; }
    bool isFacingMotion() const { return faceMotion; }

private:
    engine::Vec2 endPoint;
    engine::Vec2 controlPoint;
    engine::Vec2 secondControlPoint;
    bool faceMotion = true;
};

}  // namespace varn
