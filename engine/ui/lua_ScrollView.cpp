#include "engine/ui/ScrollView.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// ScrollView: a layer that scrolls and zooms a container node; the directions and
/// handler kinds are also globals (kScrollViewDirection*, kScrollViewScroll, kScrollViewZoom).
///   getContentSize, setContentSize: the container's size (the scrollable area), as
///     scripts of scroll views expect.
///   setDirection: a direction outside -1..2 is ignored.
void bindScrollView(lua_State* L) {
    Module m(L);
    m.klass<ScrollView>("ScrollView").base<Layer>()
        .fn("create", [] { return ScrollView::create(); })
        .fn("create", [](const Size& size, std::optional<Node*> container) {
            return ScrollView::create(size, container.value_or(nullptr));
        })
        .method("setContentOffset", [](ScrollView* self, const Vec2& offset, std::optional<bool> animated) {
            self->setContentOffset(offset, animated.value_or(false));
        })
        .fn("getContentOffset", &ScrollView::getContentOffset)
        .fn("setContentOffsetInDuration", &ScrollView::setContentOffsetInDuration)
        .fn("minContainerOffset", &ScrollView::minContainerOffset)
        .fn("maxContainerOffset", &ScrollView::maxContainerOffset)
        .method("setZoomScale", [](ScrollView* self, float scale, std::optional<bool> animated) {
            self->setZoomScale(scale, animated.value_or(false));
        })
        .fn("getZoomScale", &ScrollView::getZoomScale)
        .fn("setZoomScaleInDuration", &ScrollView::setZoomScaleInDuration)
        .fn("setMinScale", &ScrollView::setMinScale)
        .fn("setMaxScale", &ScrollView::setMaxScale)
        .fn("getMinScale", &ScrollView::getMinScale)
        .fn("getMaxScale", &ScrollView::getMaxScale)
        .fn("setViewSize", &ScrollView::setViewSize)
        .method("getViewSize", [](ScrollView* self) { return self->getViewSize(); })
        .fn("getContainer", &ScrollView::getContainer)
        .fn("setContainer", &ScrollView::setContainer)
        .method("setContentSize", [](ScrollView* self, const Size& size) { self->setContentSize(size); })
        .fn("getContentSize", &ScrollView::getContainerSize)
        .method("setDirection", [](ScrollView* self, int direction) {
            if (direction >= -1 && direction <= 2) self->setDirection(static_cast<ScrollViewDirection>(direction));
        })
        .method("getDirection", [](ScrollView* self) { return static_cast<int>(self->getDirection()); })
        .fn("setBounceable", &ScrollView::setBounceable)
        .fn("isBounceable", &ScrollView::isBounceable)
        .fn("setClippingToBounds", &ScrollView::setClippingToBounds)
        .fn("isClippingToBounds", &ScrollView::isClippingToBounds)
        .fn("setBounceDamping", &ScrollView::setBounceDamping)
        .fn("getBounceDamping", &ScrollView::getBounceDamping)
        .fn("setCullingEnabled", &ScrollView::setCullingEnabled)
        .fn("isCullingEnabled", &ScrollView::isCullingEnabled)
        .fn("isDragging", &ScrollView::isDragging)
        .fn("isTouchMoved", &ScrollView::isTouchMoved)
        .fn("isBouncing", &ScrollView::isBouncing)
        .fn("isNodeVisible", &ScrollView::isNodeVisible)
        .fn("isNodeFullyVisible", &ScrollView::isNodeFullyVisible)
        .fn("getNodeFullyVisibleOffset", &ScrollView::getNodeFullyVisibleOffset)
        .fn("getViewRect", &ScrollView::getViewRect)
        .fn("registerScriptHandler", &ScrollView::registerScriptHandler)
        .fn("unregisterScriptHandler", &ScrollView::unregisterScriptHandler)
        .constant("kScrollViewScroll", ScrollView::kScrollViewScroll)
        .constant("kScrollViewZoom", ScrollView::kScrollViewZoom)
        .constant("kDirectionNone", -1)
        .constant("kDirectionHorizontal", 0)
        .constant("kDirectionVertical", 1)
        .constant("kDirectionBoth", 2);
    m.constant("kScrollViewDirectionNone", -1)
        .constant("kScrollViewDirectionHorizontal", 0.0)
        .constant("kScrollViewDirectionVertical", 1)
        .constant("kScrollViewDirectionBoth", 2)
        .constant("kScrollViewScroll", ScrollView::kScrollViewScroll)
        .constant("kScrollViewZoom", ScrollView::kScrollViewZoom);
}

}  // namespace engine::script
