#pragma once
// Timed changes of a node's geometry: delay, move, scale, rotate, bezier.
// "To" actions read the start value from the target when they start; "By"
// actions add a change to it.
#include "engine/actions/Action.h"
#include "engine/base/Geometry.h"

namespace engine {

// The start angle brought into −360 … 360 and the short way from it to
// `end` (what RotateTo turns by).
void shortTurn(float start, float end, float& normalisedStart, float& diff);

class DelayTime : public IntervalAction {
public:
    static DelayTime* create(float duration);
    explicit DelayTime(float duration) : IntervalAction(duration) {}
    DelayTime* clone() const override;
};

class MoveBy : public IntervalAction {
public:
    static MoveBy* create(float duration, const Vec2& delta);
    MoveBy(float duration, const Vec2& delta) : IntervalAction(duration), delta_(delta) {}
    MoveBy* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    Vec2 delta_;
    Vec2 start_;
    Vec2 end_;  // set exactly on the last step
};

class MoveTo : public MoveBy {
public:
    static MoveTo* create(float duration, const Vec2& position);
    MoveTo(float duration, const Vec2& position) : MoveBy(duration, Vec2()), position_(position) {}
    MoveTo* clone() const override;
    void startWithTarget(Node* target) override;

private:
    Vec2 position_;
};

class ScaleTo : public IntervalAction {
public:
    static ScaleTo* create(float duration, float scale) { return create(duration, scale, scale); }
    static ScaleTo* create(float duration, float scaleX, float scaleY);
    ScaleTo(float duration, float scaleX, float scaleY)
        : IntervalAction(duration), endX_(scaleX), endY_(scaleY) {}
    ScaleTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    float endX_, endY_;
    float startX_ = 1, startY_ = 1;
    float deltaX_ = 0, deltaY_ = 0;
    float finalX_ = 1, finalY_ = 1;  // set exactly on the last step
};

// Multiplies the start scale by the factors.
class ScaleBy : public ScaleTo {
public:
    static ScaleBy* create(float duration, float scale) { return create(duration, scale, scale); }
    static ScaleBy* create(float duration, float scaleX, float scaleY);
    ScaleBy(float duration, float scaleX, float scaleY) : ScaleTo(duration, scaleX, scaleY) {}
    ScaleBy* clone() const override;
    void startWithTarget(Node* target) override;
};

// Turns to an angle the short way round (at most 180 degrees); the start
// angle is first brought into −360 … 360. The two-angle form turns
// rotationX and rotationY separately, each the short way.
class RotateTo : public IntervalAction {
public:
    static RotateTo* create(float duration, float degrees);
    static RotateTo* create(float duration, float degreesX, float degreesY);
    RotateTo(float duration, float degreesX, float degreesY, bool separate)
        : IntervalAction(duration), endX_(degreesX), endY_(degreesY), separate_(separate) {}
    RotateTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    float endX_, endY_;
    bool separate_;
    float startX_ = 0, startY_ = 0;
    float diffX_ = 0, diffY_ = 0;
};

class RotateBy : public IntervalAction {
public:
    static RotateBy* create(float duration, float degrees);
    static RotateBy* create(float duration, float degreesX, float degreesY);
    RotateBy(float duration, float degreesX, float degreesY, bool separate)
        : IntervalAction(duration), deltaX_(degreesX), deltaY_(degreesY), separate_(separate) {}
    RotateBy* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    float deltaX_, deltaY_;
    bool separate_;
    float startX_ = 0, startY_ = 0;
};

// Cubic bezier: from the start, through two control points, to the end.
struct BezierConfig {
    Vec2 endPosition;
    Vec2 controlPoint1;
    Vec2 controlPoint2;
};

// Moves along a curve given relative to the start position. Moves made by
// other actions during the curve add up: the target's drift since the last
// step is added to the start position.
class BezierBy : public IntervalAction {
public:
    static BezierBy* create(float duration, const BezierConfig& config);
    BezierBy(float duration, const BezierConfig& config) : IntervalAction(duration), config_(config) {}
    BezierBy* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

    const BezierConfig& getConfig() const { return config_; }
    static float bezierAt(float a, float b, float c, float d, float t);

protected:
    BezierConfig config_;
    Vec2 startPosition_;
    Vec2 previousPosition_;
};

// The curve in absolute positions.
class BezierTo : public BezierBy {
public:
    static BezierTo* create(float duration, const BezierConfig& config);
    BezierTo(float duration, const BezierConfig& config) : BezierBy(duration, config), absolute_(config) {}
    BezierTo* clone() const override;
    void startWithTarget(Node* target) override;

private:
    BezierConfig absolute_;
};

}  // namespace engine
