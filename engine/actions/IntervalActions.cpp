#include "engine/actions/IntervalActions.h"

#include <cmath>

#include "engine/scene/Node.h"

namespace engine {

// fmod keeps the sign of the start, which lands strictly between −360 and 360. One correction by a
// full turn is enough while the raw difference is within ±540. Start 350 and end 10 give −340,
// corrected to 20. Exactly 180 or −180 is left alone.
void shortTurn(float start, float end, float& normalisedStart, float& diff) {
    normalisedStart = start > 0 ? std::fmod(start, 360.0f) : std::fmod(start, -360.0f);
    diff = end - normalisedStart;
    if (diff > 180) diff -= 360;
    if (diff < -180) diff += 360;
}

DelayTime* DelayTime::create(float duration) { return autoreleased(new DelayTime(duration)); }
DelayTime* DelayTime::clone() const { return create(duration_); }

// --- move ------------------------------------------------------------------

MoveBy* MoveBy::create(float duration, const Vec2& delta) { return autoreleased(new MoveBy(duration, delta)); }
MoveBy* MoveBy::clone() const { return create(duration_, delta_); }

void MoveBy::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    start_ = target->getPosition();
    end_ = start_ + delta_;
}

// Positions come from the stored start, so a move made by something else between steps is
// overwritten, unlike in BezierBy.
void MoveBy::update(float t) {
    if (!target_) return;
    if (t >= 1) target_->setPosition(end_);
    else target_->setPosition(Vec2(start_.x + delta_.x * t, start_.y + delta_.y * t));
}

MoveTo* MoveTo::create(float duration, const Vec2& position) { return autoreleased(new MoveTo(duration, position)); }
MoveTo* MoveTo::clone() const { return create(duration_, position_); }

// Fills delta_ so that MoveBy::update can do the stepping. It skips MoveBy::startWithTarget, which
// would derive the end from the old delta_.
void MoveTo::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    start_ = target->getPosition();
    end_ = position_;
    delta_ = end_ - start_;
}

// --- scale -----------------------------------------------------------------

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY) {
    return autoreleased(new ScaleTo(duration, scaleX, scaleY));
}
ScaleTo* ScaleTo::clone() const { return create(duration_, endX_, endY_); }

void ScaleTo::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
    deltaX_ = endX_ - startX_;
    deltaY_ = endY_ - startY_;
    finalX_ = endX_;
    finalY_ = endY_;
}

void ScaleTo::update(float t) {
    if (!target_) return;
    // Through the per-axis setters, which derived nodes may override. The end
    // values are set exactly (start + delta may be off by rounding).
    const float x = t >= 1 ? finalX_ : startX_ + deltaX_ * t;
    const float y = t >= 1 ? finalY_ : startY_ + deltaY_ * t;
    target_->setScaleX(x);
    target_->setScaleY(y);
}

ScaleBy* ScaleBy::create(float duration, float scaleX, float scaleY) {
    return autoreleased(new ScaleBy(duration, scaleX, scaleY));
}
ScaleBy* ScaleBy::clone() const { return create(duration_, endX_, endY_); }

// Here endX_ and endY_ are factors and stay unchanged, so a clone or restart multiplies afresh.
// Start 2 with factor 3 gives final 6 and delta 4, and ScaleTo::update sets 4 at t = 0.5.
void ScaleBy::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
    finalX_ = startX_ * endX_;
    finalY_ = startY_ * endY_;
    deltaX_ = finalX_ - startX_;
    deltaY_ = finalY_ - startY_;
}

// --- rotate ----------------------------------------------------------------

RotateTo* RotateTo::create(float duration, float degrees) {
    return autoreleased(new RotateTo(duration, degrees, degrees, false));
}
RotateTo* RotateTo::create(float duration, float degreesX, float degreesY) {
    return autoreleased(new RotateTo(duration, degreesX, degreesY, true));
}
// Uses the constructor because the create overloads fix separate_ by the number of angles.
RotateTo* RotateTo::clone() const { return autoreleased(new RotateTo(duration_, endX_, endY_, separate_)); }

void RotateTo::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    shortTurn(target->getRotationX(), endX_, startX_, diffX_);
    shortTurn(target->getRotationY(), endY_, startY_, diffY_);
}

void RotateTo::update(float t) {
    if (!target_) return;
    if (separate_) {
        target_->setRotationX(startX_ + diffX_ * t);
        target_->setRotationY(startY_ + diffY_ * t);
    } else {
        // Both axes were given the same end angle, so the X values stand for the whole turn.
        target_->setRotation(startX_ + diffX_ * t);
    }
}

RotateBy* RotateBy::create(float duration, float degrees) {
    return autoreleased(new RotateBy(duration, degrees, degrees, false));
}
RotateBy* RotateBy::create(float duration, float degreesX, float degreesY) {
    return autoreleased(new RotateBy(duration, degreesX, degreesY, true));
}
RotateBy* RotateBy::clone() const { return autoreleased(new RotateBy(duration_, deltaX_, deltaY_, separate_)); }

// The change is not shortened as in RotateTo: 720 degrees makes two full turns.
void RotateBy::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    startX_ = target->getRotationX();
    startY_ = target->getRotationY();
}

void RotateBy::update(float t) {
    if (!target_) return;
    if (separate_) {
        target_->setRotationX(startX_ + deltaX_ * t);
        target_->setRotationY(startY_ + deltaY_ * t);
    } else {
        target_->setRotation(startX_ + deltaX_ * t);
    }
}

// --- bezier ----------------------------------------------------------------

float BezierBy::bezierAt(float a, float b, float c, float d, float t) {
    // The four weights add up to 1; t = 0 gives a and t = 1 gives d.
    const float u = 1 - t;
    return u * u * u * a + 3 * t * u * u * b + 3 * t * t * u * c + t * t * t * d;
}

BezierBy* BezierBy::create(float duration, const BezierConfig& config) {
    return autoreleased(new BezierBy(duration, config));
}
BezierBy* BezierBy::clone() const { return create(duration_, config_); }

void BezierBy::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    startPosition_ = previousPosition_ = target->getPosition();
}

void BezierBy::update(float t) {
    if (!target_) return;
    const BezierConfig& c = config_;
    float x = bezierAt(0, c.controlPoint1.x, c.controlPoint2.x, c.endPosition.x, t);
    float y = bezierAt(0, c.controlPoint1.y, c.controlPoint2.y, c.endPosition.y, t);
    // Must run before the new position is set. If the last step left the node at x = 10 and it is
    // now at 13, the start shifts by 3, and the rest of the curve with it.
    startPosition_ += target_->getPosition() - previousPosition_;
    Vec2 position = startPosition_ + Vec2(x, y);
    target_->setPosition(position);
    previousPosition_ = position;
}

BezierTo* BezierTo::create(float duration, const BezierConfig& config) {
    return autoreleased(new BezierTo(duration, config));
}
// Copies the absolute points, since config_ is relative once the action has started.
BezierTo* BezierTo::clone() const { return create(duration_, absolute_); }

// The base call comes first because it sets startPosition_. Reading from absolute_ each time keeps
// a restart from subtracting the start twice.
void BezierTo::startWithTarget(Node* target) {
    BezierBy::startWithTarget(target);
    config_.controlPoint1 = absolute_.controlPoint1 - startPosition_;
    config_.controlPoint2 = absolute_.controlPoint2 - startPosition_;
    config_.endPosition = absolute_.endPosition - startPosition_;
}

}  // namespace engine
