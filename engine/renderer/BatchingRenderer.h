#pragma once
// The backend-independent half of a batching renderer: it collects the
// quads and triangles of consecutive commands that share their state into
// one vertex and index list, leaves out what lies outside the visible area,
// and hands each finished batch to the backend (drawBatch). Renderer.h
// states when a batch ends. Additive colours are kept in a stream of their
// own, one per vertex, only from the first quad of the batch that has one
// (the vertices before it get zeros then).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/renderer/Renderer.h"

namespace engine {

class BatchingRenderer : public Renderer {
public:
    // 16-bit indices: a batch holds at most this many vertices.
    static constexpr size_t kMaxBatchVertices = 65536;

    void submitQuads(const QuadCommand& command) override;
    void submitTriangles(const TriangleCommand& command) override;
    void submitCustom(const CustomCommand& command) override;
    void flush() override;

    // What a batch is drawn with, as the backend resolves a command's
    // handles when it is submitted (so nothing is looked up again when the
    // batch is drawn, after the objects behind the handles may have gone).
    struct BatchState {
        uintptr_t texture = 0;
        uintptr_t program = 0;  // what the batch draws with when no quad has an additive colour
        // What it draws with when one has; 0: the program ignores additive colours.
        uintptr_t additiveProgram = 0;
        BlendFunc blend;
        bool operator==(const BatchState& o) const {
            return texture == o.texture && program == o.program && additiveProgram == o.additiveProgram &&
                   blend == o.blend;
        }
        bool operator!=(const BatchState& o) const { return !(*this == o); }
    };

    // The world rectangle the target shows now, which commands are culled
    // against; false when it is unknown (nothing is culled). The base takes
    // the 2D projection's design size.
    virtual bool visibleArea(Rect* area) const;

protected:
    virtual BatchState resolveState(RenderHandle texture, RenderHandle program, BlendFunc blend) = 0;
    // True when commands with this state must be drawn alone (a program with
    // uniforms of its own).
    virtual bool drawsAlone(const BatchState&) const { return false; }
    // Draws `indexCount` indices (triangles) over `vertexCount` vertices.
    // `indices` is null for a batch of quads alone: vertex 4q .. 4q+3 are
    // quad q's corners in the renderer's order (two triangles: 0 1 2, 3 2 1),
    // and `indexCount` is six per quad. `additive` is null when no vertex has
    // an additive colour (or the state's additiveProgram is 0), else one per
    // vertex.
    virtual void drawBatch(const BatchState& state, const RenderVertex* vertices, const Color4F* additive,
                           size_t vertexCount, const uint16_t* indices, size_t indexCount) = 0;
    // Runs a custom command's callback (the batch was flushed before).
    virtual void runCustom(const CustomCommand& command);
    // Called after every submit and flush: a backend counting draws elsewhere
    // brings the renderer's count up to date.
    virtual void afterDraws() {}

private:
    // Starts a batch with `state` unless the one in progress has it and room
    // for `vertexCount` more vertices.
    void prepare(const BatchState& state, size_t vertexCount);
    // After a command: draws at once when batching is off, outside a frame,
    // inside a custom command or for a program drawn alone.
    void finishCommand(const BatchState& state);

    // Appends the additive colour of the `count` vertices just added (zero
    // when null) once the batch has additive colours or `color` is one.
    void appendAdditive(const Color4F* color, size_t count);

    std::vector<RenderVertex> vertices_;
    std::vector<Color4F> additive_;  // empty, or one per vertex
    std::vector<uint16_t> indices_;
    BatchState state_;
    bool open_ = false;
    bool quadsOnly_ = true;  // no indices kept until triangles join the batch
    bool flushing_ = false;
    int customDepth_ = 0;
    bool warnedIndices_ = false;
};

}  // namespace engine
