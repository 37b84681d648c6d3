/*
 * Turns single-pointer window events into layer callbacks. handle() maps the event's position to
 * world coordinates; a begin gathers the candidate layers of the running scene, orders them and
 * keeps those that accept the touch in claimed_. Later moves and the end go to that list without a
 * new search, and touch_ carries the locations from one event to the next.
 */
#include "engine/platform/TouchDispatcher.h"

#include <algorithm>

#include "engine/director/Director.h"
#include "engine/director/View.h"
#include "engine/scene/Scene.h"

namespace engine {

namespace {

// Touch-enabled running layers in draw order.
void collectLayers(Node* node, std::vector<Layer*>* out) {
    // A hidden node ends the walk here, so layers anywhere below it get no new touches either.
    if (!node->isVisible()) return;
    // Sorting comes first because the two loops split the children at z-order 0: negative ones are
    // collected before the node itself, the rest after it.
    node->sortAllChildren();
    const auto& children = node->getChildren();
    size_t i = 0;
    for (; i < children.size() && children[i]->getZOrder() < 0; ++i) collectLayers(children[i], out);
    auto* layer = dynamic_cast<Layer*>(node);
    if (layer && layer->isTouchEnabled() && layer->isRunning()) out->push_back(layer);
    for (; i < children.size(); ++i) collectLayers(children[i], out);
}

}  // namespace

void TouchDispatcher::handle(const WindowEvent& event) {
    Director* director = Director::getInstance();
    Vec2 location = director->getView()->frameToWorld(Vec2(event.x, event.y));
    switch (event.kind) {
        case WindowEvent::TouchBegan: {
            Scene* scene = director->getRunningScene();
            if (!scene) return;
            std::vector<Layer*> layers;
            collectLayers(scene, &layers);
            // Reversing and then sorting stably settles ties. Layers A, B, C in draw order with
            // priorities 0, 1, 0 become C, B, A here and B, C, A after the sort.
            std::reverse(layers.begin(), layers.end());  // later in draw order first
            std::stable_sort(layers.begin(), layers.end(), [](Layer* a, Layer* b) {
                return a->getTouchPriority() > b->getTouchPriority();
            });
            touch_ = Touch();
            touch_.location = touch_.previousLocation = touch_.startLocation = location;
            claimed_.clear();
            active_ = true;
            for (Layer* layer : layers) {
                if (!layer->onTouchBegan(touch_)) continue;
                claimed_.emplace_back(layer);
                if (layer->isSwallowsTouches()) break;
            }
            break;
        }
        case WindowEvent::TouchMoved:
        case WindowEvent::TouchEnded: {
            // With no touch begun, moves and ends are dropped.
            if (!active_) return;
            // Must run before location is overwritten, or the layers would see no movement between
            // the two.
            touch_.previousLocation = touch_.location;
            touch_.location = location;
            bool ended = event.kind == WindowEvent::TouchEnded;
            for (auto& layer : claimed_) {
                if (ended) layer->onTouchEnded(touch_);
                else layer->onTouchMoved(touch_);
            }
            if (ended) {
                claimed_.clear();
                active_ = false;
            }
            break;
        }
        case WindowEvent::Quit:
            break;
    }
}

}  // namespace engine
