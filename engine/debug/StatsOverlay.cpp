/*
 * Keeps recent frame times in a ring and draws them as text above a stacked bar graph at the
 * visible origin. The director calls the installed drawer while drawing; each call stores one
 * sample, refreshes the text on some frames, redraws the graph and visits a small node tree that
 * belongs to no scene. The tree is built on the first draw, so an overlay that is never shown
 * creates no nodes.
 */
#include "engine/debug/StatsOverlay.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>

#include "engine/director/Director.h"
#include "engine/draw/DrawNode.h"
#include "engine/label/LabelTTF.h"
#include "engine/renderer/Renderer.h"

namespace engine {

namespace {

constexpr size_t kFrames = 120;
constexpr float kBarWidth = 2;
constexpr float kGraphHeight = 80;
constexpr double kGraphSeconds = 2.0 / 60;  // the graph's height: two frames at 60 per second
constexpr float kMargin = 8;
constexpr int kTextEvery = 10;              // frames between text updates (relayout costs)

const Color4F kPanel(0, 0, 0, 0.6f);
const Color4F kScript(0.35f, 0.9f, 0.35f, 1);
const Color4F kEngine(0.35f, 0.6f, 1, 1);
const Color4F kRender(1, 0.6f, 0.2f, 1);
const Color4F kBudget(1, 1, 1, 0.5f);  // 1/60 s

class StatsOverlay {
public:
    StatsOverlay() = default;
    ~StatsOverlay() {
        if (root_) root_->release();
    }
    StatsOverlay(const StatsOverlay&) = delete;
    StatsOverlay& operator=(const StatsOverlay&) = delete;

    void draw(Renderer& renderer) {
        Director* director = Director::getInstance();
        // The director fills these in after drawing, so the sample is the previous frame's. Once
        // the ring is full it overwrites the oldest one.
        times_[next_] = director->lastFrameTimes();
        next_ = (next_ + 1) % kFrames;
        count_ = std::min(count_ + 1, kFrames);
        if (!root_) build();
        if (frame_++ % kTextEvery == 0) updateText(renderer.lastFrameStats());
        drawGraph();
        const Vec2 origin = director->getVisibleOrigin();
        root_->setPosition(Vec2(origin.x + kMargin, origin.y + kMargin));
        root_->visit(renderer, AffineTransform::identity());
    }

private:
    void build() {
        root_ = Node::create();
        // The destructor gives this reference back. graph_ and text_ are plain pointers with no
        // release of their own.
        root_->retain();
        graph_ = DrawNode::create();
        root_->addChild(graph_);
        text_ = LabelTTF::create("", "", 14);
        if (text_) {
            text_->setAnchorPoint(Vec2(0, 0));
            text_->setPosition(Vec2(0, kGraphHeight + 4));
            root_->addChild(text_);
        }
    }

    void updateText(const RenderStats& stats) {
        // Without a label the graph is still drawn.
        if (!text_) return;
        double intervals = 0, script = 0, engine = 0, render = 0;
        size_t timed = 0;
        for (size_t i = 0; i < count_; ++i) {
            const Director::FrameTimes& t = times_[i];
            script += t.script, engine += t.engine, render += t.render;
            // A frame with no predecessor reports 0 and is left out of the rate: 60 timed frames
            // over 1 s give 60 fps.
            if (t.interval > 0) intervals += t.interval, ++timed;
        }
        const double n = double(std::max<size_t>(count_, 1));
        char line[192];
        std::snprintf(line, sizeof line, "%.1f fps  %u draw calls  %u commands\nscript %.2f  engine %.2f  render %.2f ms",
                      timed && intervals > 0 ? double(timed) / intervals : 0.0, stats.drawCalls, stats.commands,
                      script / n * 1e3, engine / n * 1e3, render / n * 1e3);
        text_->setString(line);
    }

    void drawGraph() {
        graph_->clear();
        const float width = kBarWidth * kFrames;
        graph_->drawSolidRect(Vec2(-2, -2), Vec2(width + 2, kGraphHeight + 2), kPanel);
        // 80 units for 2/60 s is 2400 units per second, so 10 ms makes a bar 24 units high.
        const float scale = float(kGraphHeight / kGraphSeconds);
        for (size_t i = 0; i < count_; ++i) {
            // Oldest on the left.
            const Director::FrameTimes& t = times_[(next_ + kFrames - count_ + i) % kFrames];
            // Samples stay against the right edge while the ring fills: a single one is drawn at x
            // = 2 * 119 = 238.
            const float x = kBarWidth * float(kFrames - count_ + i);
            float y = 0;
            for (const auto& part : {std::make_pair(t.script, kScript), std::make_pair(t.engine, kEngine),
                                     std::make_pair(t.render, kRender)}) {
                // Parts stack until the graph is full: 20 ms of script takes 48 units, 20 ms of
                // engine is cut from 48 to 32, and render gets none.
                const float h = std::min(float(part.first) * scale, kGraphHeight - y);
                if (h > 0) graph_->drawSolidRect(Vec2(x, y), Vec2(x + kBarWidth, y + h), part.second);
                y += std::max(h, 0.0f);
            }
        }
        const float budget = float(kGraphHeight / 2);
        graph_->drawLine(Vec2(0, budget), Vec2(width, budget), kBudget);
    }

    std::array<Director::FrameTimes, kFrames> times_{};
    size_t next_ = 0, count_ = 0;
    unsigned frame_ = 0;
    Node* root_ = nullptr;
    DrawNode* graph_ = nullptr;
    LabelTTF* text_ = nullptr;
};

}  // namespace

void installStatsOverlay(Director* director) {
    // Owned by the director's drawer: it goes with the director.
    auto overlay = std::make_shared<StatsOverlay>();
    // std::function needs a copyable callable and StatsOverlay cannot be copied, so the lambda
    // shares it.
    director->setStatsOverlay([overlay](Renderer& renderer) { overlay->draw(renderer); });
}

}  // namespace engine
