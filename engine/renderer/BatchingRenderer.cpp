/*
 * Gathers quads and triangles into one vertex list and one index list and hands them to drawBatch
 * as merged draws. A submit culls or rejects its input, resolves its state, lets prepare open or
 * reuse a batch, appends its geometry and ends in finishCommand, which may draw at once. The
 * lists, state_ and quadsOnly_ describe the single open batch, which flush draws and empties.
 * prepare must come before the append, since its flush changes the offset the new vertices get.
 */
#include "engine/renderer/BatchingRenderer.h"

#include <algorithm>

#include "engine/base/Log.h"

namespace engine {

namespace {

// Whether the bounding box of `count` vertices lies wholly outside `area`
// (a box touching its edge counts as inside).
bool outside(const RenderVertex* v, size_t count, const Rect& area) {
    // Reads v[0] before the loop, so count must be at least 1; both callers turn empty commands
    // away first.
    float minX = v[0].position.x, maxX = minX, minY = v[0].position.y, maxY = minY;
    for (size_t i = 1; i < count; ++i) {
        const Vec2& p = v[i].position;
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return maxX < area.minX() || minX > area.maxX() || maxY < area.minY() || minY > area.maxY();
}

}  // namespace

bool BatchingRenderer::visibleArea(Rect* area) const {
    Size size = projectionSize();
    if (size.width <= 0 || size.height <= 0) return false;
    *area = Rect(0, 0, size.width, size.height);
    return true;
}

void BatchingRenderer::prepare(const BatchState& state, size_t vertexCount) {
    // Room is checked before anything is added. With 65,532 vertices batched one more quad still
    // fits exactly; with 65,536 it starts a new batch.
    if (open_ && (state != state_ || vertices_.size() + vertexCount > kMaxBatchVertices)) flush();
    if (!open_) {
        state_ = state;
        open_ = true;
        quadsOnly_ = true;
    }
}

namespace {

// For firstVertex 4 this gives 4 5 6 and 7 6 5, the same triangles drawBatch expects of quads
// passed without indices.
void appendQuadIndices(std::vector<uint16_t>* indices, size_t firstVertex) {
    // bottom-left, bottom-right, top-left, top-right → two triangles
    const uint16_t base = uint16_t(firstVertex);
    const uint16_t corners[6] = {base, uint16_t(base + 1), uint16_t(base + 2),
                                 uint16_t(base + 3), uint16_t(base + 2), uint16_t(base + 1)};
    indices->insert(indices->end(), corners, corners + 6);
}

}  // namespace

// Runs after the vertices are inserted, as it sizes the stream from vertices_. When a coloured
// quad follows 8 plain vertices, the first resize fills in 8 zeros and the second adds the colour
// 4 times.
void BatchingRenderer::appendAdditive(const Color4F* color, size_t count) {
    const bool has = color && isAdditive(*color);
    if (!has && additive_.empty()) return;
    const Color4F zero(0, 0, 0, 0);
    additive_.resize(vertices_.size() - count, zero);
    additive_.resize(vertices_.size(), has ? *color : zero);
}

void BatchingRenderer::finishCommand(const BatchState& state) {
    if (!isBatchingEnabled() || !inFrame() || customDepth_ > 0 || drawsAlone(state)) flush();
    afterDraws();
}

void BatchingRenderer::submitQuads(const QuadCommand& command) {
    ++frameStats().commands;
    if (!command.vertices || command.quadCount == 0) return;
    Rect area;
    const bool cull = isCullingEnabled() && visibleArea(&area);
    const BatchState state = resolveState(command.texture, command.program, command.blend);
    const Color4F* additive = state.additiveProgram ? command.additive : nullptr;
    bool any = false;
    for (size_t q = 0; q < command.quadCount; ++q) {
        const RenderVertex* quad = command.vertices + q * 4;
        if (cull && outside(quad, 4, area)) {
            ++frameStats().culled;
            continue;
        }
        // Asked for each quad, so a command too large for one batch splits between quads: of
        // 20,000 visible quads, an empty batch takes 16,384 and the next one 3,616.
        prepare(state, 4);
        any = true;
        if (!quadsOnly_) appendQuadIndices(&indices_, vertices_.size());
        vertices_.insert(vertices_.end(), quad, quad + 4);
        appendAdditive(additive ? additive + q : nullptr, 4);
    }
    // A command culled entirely leaves the batch in progress open and unchanged.
    if (any) finishCommand(state);
}

void BatchingRenderer::submitTriangles(const TriangleCommand& command) {
    ++frameStats().commands;
    if (!command.vertices || !command.indices || command.vertexCount == 0 || command.triangleCount == 0) return;
    if (command.vertexCount > kMaxBatchVertices) {
        log("Renderer: %zu vertices do not fit 16-bit indices; the triangles are not drawn", command.vertexCount);
        return;
    }
    const size_t indexCount = command.triangleCount * 3;
    // The largest index tells (a loop the compiler widens); the first one
    // past the end is looked for only to be reported.
    uint16_t largest = 0;
    for (size_t i = 0; i < indexCount; ++i) largest = std::max(largest, command.indices[i]);
    // Checked before prepare, so a refused command neither flushes nor alters the batch.
    if (largest >= command.vertexCount) {
        if (!warnedIndices_) {
            warnedIndices_ = true;
            const uint16_t* beyond = std::find_if(command.indices, command.indices + indexCount,
                                                  [&](uint16_t index) { return index >= command.vertexCount; });
            log("Renderer: triangle index %u is beyond the %zu vertices given; the triangles are not drawn",
                unsigned(*beyond), command.vertexCount);
        }
        return;
    }
    Rect area;
    if (isCullingEnabled() && visibleArea(&area) && outside(command.vertices, command.vertexCount, area)) {
        ++frameStats().culled;
        return;
    }
    const BatchState state = resolveState(command.texture, command.program, command.blend);
    prepare(state, command.vertexCount);
    if (quadsOnly_) {
        // The quads batched so far get their indices now.
        for (size_t v = 0; v < vertices_.size(); v += 4) appendQuadIndices(&indices_, v);
        quadsOnly_ = false;
    }
    // prepare left room for at least one vertex, so the size is at most 65,535 here and fits. With
    // 8 vertices batched, the command's index 2 becomes 10.
    const uint16_t base = uint16_t(vertices_.size());
    vertices_.insert(vertices_.end(), command.vertices, command.vertices + command.vertexCount);
    appendAdditive(nullptr, command.vertexCount);
    const size_t firstIndex = indices_.size();
    indices_.resize(firstIndex + indexCount);
    uint16_t* out = indices_.data() + firstIndex;
    if (base == 0) {
        std::copy(command.indices, command.indices + indexCount, out);
    } else {
        for (size_t i = 0; i < indexCount; ++i) out[i] = uint16_t(base + command.indices[i]);
    }
    finishCommand(state);
}

void BatchingRenderer::submitCustom(const CustomCommand& command) {
    ++frameStats().commands;
    flush();
    // A depth rather than a flag: after a nested custom command returns, the outer callback's
    // further commands are still drawn at once.
    ++customDepth_;
    runCustom(command);
    --customDepth_;
    flush();
    afterDraws();
}

void BatchingRenderer::runCustom(const CustomCommand& command) {
    if (command.draw) command.draw(command.world);
}

void BatchingRenderer::flush() {
    // flushing_ turns away a flush called from within drawBatch, while the lists are still being
    // read.
    if (!open_ || flushing_) return;
    flushing_ = true;
    if (!vertices_.empty()) {
        ++frameStats().batches;
        const Color4F* additive = additive_.empty() ? nullptr : additive_.data();
        if (quadsOnly_)
            drawBatch(state_, vertices_.data(), additive, vertices_.size(), nullptr, vertices_.size() / 4 * 6);
        else
            drawBatch(state_, vertices_.data(), additive, vertices_.size(), indices_.data(), indices_.size());
    }
    // Cleared only after drawBatch, which gets pointers into these lists.
    vertices_.clear();
    additive_.clear();
    indices_.clear();
    open_ = false;
    flushing_ = false;
    afterDraws();
}

}  // namespace engine
