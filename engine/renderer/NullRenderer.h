#pragma once
// A renderer that draws nothing: every submit counts as one draw call.
// Tests and headless runs use it to check what would be drawn and in which
// order (the submitted commands can be recorded).
#include <vector>

#include "engine/renderer/Renderer.h"

namespace engine {

class NullRenderer : public Renderer {
public:
    enum class Kind { Quads, Triangles, Custom };
    struct Submission {
        Kind kind;
        RenderHandle texture;
        size_t primitives;  // quads, triangles, or 1 for a custom command
        Vec2 firstVertex;   // world position of the first vertex (0,0 for custom)
    };

    void submitQuads(const QuadCommand& command) override;
    void submitTriangles(const TriangleCommand& command) override;
    void submitCustom(const CustomCommand& command) override;

    // Recording is off by default so that long headless runs stay flat.
    void setRecording(bool on) { recording_ = on; }
    const std::vector<Submission>& submissions() const { return submissions_; }
    void clearSubmissions() { submissions_.clear(); }

private:
    bool recording_ = false;
    std::vector<Submission> submissions_;
};

}  // namespace engine
