// Collects a frame's 2D work into one vertex array and paints it at the end of the frame in
// as few draws as possible: solid shapes, glyphs and bitmaps share one program, and only a
// change of bitmap texture starts a new draw.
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
    float mode; // 0 solid colour, 1 bitmap texel, 2 glyph coverage times colour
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

    void AddSolidRect(float left, float top, float right, float bottom, Color3 color);
    // Three points per triangle.
    void AddSolidTriangles(std::span<const Point2> triangles, Color3 color);
    void AddBitmap(unsigned int texture, const RectF& rect);
    void AddGlyph(float left, float top, float right, float bottom, float u0, float v0, float u1, float v1,
                  Color3 color);

    // Paints everything collected over the frame buffer of width x height pixels with the
    // glyph atlas on texture unit 1, then clears. Leaves blending, depth and culling as it
    // found them in the 3D states (opaque, depth on, culling on).
    void Paint(int32_t width, int32_t height, unsigned int glyphAtlas);

    // Draw calls of the last Paint.
    int LastDrawCalls() const { return lastDrawCalls; }

private:
    struct Segment {
        unsigned int texture; // bitmap texture, 0 when the segment draws none
        size_t first;
        size_t count;
    };
    static Vertex2D Make(float x, float y, float u, float v, Color3 color, float mode);
    void UseTexture(unsigned int texture);

    std::vector<Vertex2D> vertices;
    std::vector<Segment> segments;
    unsigned int program = 0;
    unsigned int vertexArray = 0;
    unsigned int buffer = 0;
    size_t bufferCapacity = 0;
    int scaleLocation = -1;
    int lastDrawCalls = 0;
};

} // namespace Dravo
