/*
 * Carries each claimed touch from its begin to its end or cancel. touchBegan works out the order
 * of the offer and stores the claiming layers in active_; touchMoved updates that entry, while
 * touchEnded, touchCancelled and cancelAll go through finish, which removes it. Handlers may call
 * back into the dispatcher, so entries are copied or taken out before a claiming layer is called.
 */
#include "engine/scene/TouchDispatcher.h"

#include <algorithm>

namespace engine {

void TouchDispatcher::touchBegan(Node* root, int id, const Vec2& location) {
    if (!root) return;
    if (active_.count(id)) finish(id, location, true);  // a lost end: cancel the old touch
    std::vector<Layer*> layers;
    collectLayersInDrawOrder(root, true, [](Layer* layer) { return layer->isTouchEnabled(); }, layers);
    std::reverse(layers.begin(), layers.end());  // top-most first
    // The stable sort keeps the reversed draw order among equals. Layers drawn as A(0), B(5), C(0)
    // are reversed to C, B, A and then sorted to B, C, A.
    std::stable_sort(layers.begin(), layers.end(),
                     [](Layer* a, Layer* b) { return a->getTouchPriority() > b->getTouchPriority(); });
    // Held while offering: a handler may remove layers from the tree.
    std::vector<RefPtr<Layer>> offered(layers.begin(), layers.end());
    Active active;
    active.touch.id = id;
    active.touch.location = active.touch.previousLocation = active.touch.startLocation = location;
    for (RefPtr<Layer>& layer : offered) {
        // Checked again at each step, since an earlier handler may have changed a later layer.
        if (!layer->isRunning() || !layer->isTouchEnabled()) continue;
        if (layer->onTouchBegan(active.touch)) {
            active.claimers.push_back(layer);
            if (layer->isSwallowsTouches()) break;
        }
    }
    // An unclaimed touch leaves no entry, so its later moves and end are ignored.
    if (!active.claimers.empty()) active_.emplace(id, std::move(active));
}

void TouchDispatcher::touchMoved(int id, const Vec2& location) {
    auto it = active_.find(id);
    if (it == active_.end()) return;
    it->second.touch.previousLocation = it->second.touch.location;
    it->second.touch.location = location;
    // Copies: a handler may end touches or drop the dispatcher's entries.
    Touch touch = it->second.touch;
    std::vector<RefPtr<Layer>> claimers = it->second.claimers;
    for (RefPtr<Layer>& layer : claimers) layer->onTouchMoved(touch);
}

void TouchDispatcher::touchEnded(int id, const Vec2& location) { finish(id, location, false); }

void TouchDispatcher::touchCancelled(int id, const Vec2& location) { finish(id, location, true); }

void TouchDispatcher::finish(int id, Vec2 location, bool cancelled) {
    auto it = active_.find(id);
    if (it == active_.end()) return;
    Active active = std::move(it->second);
    // Erased before the handlers run, so ending the same id from a handler finds nothing.
    active_.erase(it);
    active.touch.previousLocation = active.touch.location;
    active.touch.location = location;
    for (RefPtr<Layer>& layer : active.claimers) {
        if (cancelled) layer->onTouchCancelled(active.touch);
        else layer->onTouchEnded(active.touch);
    }
}

void TouchDispatcher::cancelAll() {
    // Starts from begin() each time, as handlers may change the map.
    while (!active_.empty()) {
        auto it = active_.begin();
        finish(it->first, it->second.touch.location, true);
    }
}

}  // namespace engine
