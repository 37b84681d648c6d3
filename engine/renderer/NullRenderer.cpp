/*
 * Counts submits instead of drawing them: nothing is merged or culled, so quads and triangles add
 * one draw call, command and batch per submit. With recording on, each submit also leaves an
 * entry, in submit order.
 */
#include "engine/renderer/NullRenderer.h"

namespace engine {

void NullRenderer::submitQuads(const QuadCommand& command) {
    addDrawCalls(1);
    ++frameStats().commands;
    ++frameStats().batches;
    if (recording_) {
        // An empty command still counts and is recorded; the check keeps it from reading a vertex
        // that is not there.
        Vec2 first = command.vertices && command.quadCount ? command.vertices[0].position : Vec2();
        submissions_.push_back({Kind::Quads, command.texture, command.quadCount, first});
    }
}

void NullRenderer::submitTriangles(const TriangleCommand& command) {
    addDrawCalls(1);
    ++frameStats().commands;
    ++frameStats().batches;
    if (recording_) {
        Vec2 first = command.vertices && command.vertexCount ? command.vertices[0].position : Vec2();
        submissions_.push_back({Kind::Triangles, command.texture, command.triangleCount, first});
    }
}

void NullRenderer::submitCustom(const CustomCommand& command) {
    // The callback runs (it may submit further commands or count its own
    // draws); the command itself counts once.
    addDrawCalls(1);
    ++frameStats().commands;
    // Recorded before the callback runs, so commands submitted inside it follow this entry.
    if (recording_) submissions_.push_back({Kind::Custom, 0, 1, Vec2()});
    if (command.draw) command.draw(command.world);
}

}  // namespace engine
