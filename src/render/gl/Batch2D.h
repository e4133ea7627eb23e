// Collects a frame's 2D work into one vertex array and paints it at the end of the frame in
// as few draws as possible. Every vertex is colour times one texel: solid shapes sample a
// white texel of the glyph atlas and glyphs its coverage, so shapes and text share a draw;
// only switching to or from a bitmap's texture starts a new one.
#pragma once
#include "render/RenderTypes.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Dravo {

struct Vertex2D {
    float x, y; // pixels, top-left origin
    float u, v;
    uint8_t r, g, b, a;
};

class Batch2D {
public:
    Batch2D() = default;
    ~Batch2D();
    Batch2D(const Batch2D&) = delete;
    Batch2D& operator=(const Batch2D&) = delete;

    // Compiles the program and creates the buffers; false (with a log line) on failure.
    bool Create();
    void Clear();

    // Where solid shapes sample the atlas: the centre of its white corner texel.
    void SetWhiteTexel(float u, float v) { whiteU = u, whiteV = v; }

    void AddSolidRect(float left, float top, float right, float bottom, Color3 color);
    // Three points per triangle.
    void AddSolidTriangles(std::span<const Point2> triangles, Color3 color);
    // The bitmap's texels times the tint (white draws it unchanged).
    void AddBitmap(unsigned int texture, const RectF& rect, Color3 tint);
    void AddGlyph(float left, float top, float right, float bottom, float u0, float v0, float u1, float v1,
                  Color3 color);

    // Paints everything collected over the frame buffer of width x height pixels, with the
    // glyph atlas wherever no bitmap is drawn, then clears. Leaves blending, depth and culling as it
    // found them in the 3D states (opaque, depth on, culling on).
    void Paint(int32_t width, int32_t height, unsigned int glyphAtlas);

    // Draw calls of the last Paint.
    int LastDrawCalls() const { return lastDrawCalls; }

private:
    struct Segment {
        unsigned int texture; // bitmap texture, 0 for the glyph atlas
        size_t first;
        size_t count;
    };
    static Vertex2D Make(float x, float y, float u, float v, Color3 color);
    void UseTexture(unsigned int texture);

    std::vector<Vertex2D> vertices;
    std::vector<Segment> segments;
    unsigned int program = 0;
    unsigned int vertexArray = 0;
    unsigned int buffer = 0;
    size_t bufferCapacity = 0;
    int scaleLocation = -1;
    int lastDrawCalls = 0;
    float whiteU = 0.0f;
    float whiteV = 0.0f;
};

} // namespace Dravo
