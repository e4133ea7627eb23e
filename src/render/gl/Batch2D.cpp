/*
 * Turns rectangles, triangles, bitmaps and glyphs into plain triangles in memory, then uploads and
 * draws them together in Paint. The adding methods touch no GL: they append vertices and lengthen
 * the last segment, a run of neighbouring vertices that share a texture. Segments are drawn in the
 * order they were made, so later shapes land over earlier ones. Create has to succeed before
 * Paint, and the white texel has to be set before solid shapes are added, because its coordinates
 * are copied into each vertex.
 */
#include "render/gl/Batch2D.h"

#include "render/gl/GlError.h"
#include "render/gl/GlProgram.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>

namespace Dravo {

namespace {

// The 2D program belongs to the platform layer like the 2D rasteriser it replaces, so its
// source lives here rather than among the game's shader content.
const char* kVertexSource = R"(#version 330 core
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 texCoord;
layout(location = 2) in vec4 color;
uniform vec2 pixelToClip; // 2 / width, 2 / height
out vec2 vTexCoord;
out vec4 vColor;
void main()
{
    gl_Position = vec4(position.x * pixelToClip.x - 1.0, 1.0 - position.y * pixelToClip.y, 0.0, 1.0);
    vTexCoord = texCoord;
    vColor = color;
}
)";

const char* kFragmentSource = R"(#version 330 core
in vec2 vTexCoord;
in vec4 vColor;
uniform sampler2D image;
out vec4 fragColor;
void main()
{
    fragColor = vColor * texture(image, vTexCoord);
}
)";

// Maps 0..1 to a byte, rounding to nearest: 0.5 gives 127.5, which becomes 128.
uint8_t Channel(float value)
{
    // Written as a negated comparison so that NaN, which fails every comparison, also ends up as 0
    // and never reaches lround.
    if (!(value > 0.0f))
        return 0;
    if (value >= 1.0f)
        return 255;
    return static_cast<uint8_t>(std::lround(value * 255.0f));
}

} // namespace

// Needs the GL context to be current still. Names that are still 0, because Create was not called
// or stopped early, are skipped.
Batch2D::~Batch2D()
{
    if (buffer)
        glDeleteBuffers(1, &buffer);
    if (vertexArray)
        glDeleteVertexArrays(1, &vertexArray);
    if (program)
        glDeleteProgram(program);
}

bool Batch2D::Create()
{
    const GLuint vs = CompileStage(GL_VERTEX_SHADER, kVertexSource);
    const GLuint fs = CompileStage(GL_FRAGMENT_SHADER, kFragmentSource);
    // Either stage may have compiled while the other failed, so both are deleted; glDeleteShader
    // ignores 0.
    if (!vs || !fs) {
        glDeleteShader(vs);
        glDeleteShader(fs);
        return false;
    }
    program = LinkStages(vs, fs);
    glDeleteShader(vs);
    glDeleteShader(fs);
    if (!program)
        return false;
    glUseProgram(program);
    scaleLocation = glGetUniformLocation(program, "pixelToClip");
    // glUniform1i writes to the program in use, so this has to come before glUseProgram(0). Unit 0
    // matches the glActiveTexture call in Paint.
    glUniform1i(glGetUniformLocation(program, "image"), 0);
    glUseProgram(0);

    glGenVertexArrays(1, &vertexArray);
    glGenBuffers(1, &buffer);
    glBindVertexArray(vertexArray);
    // glVertexAttribPointer records the buffer bound at that moment in the vertex array, so both
    // must be bound first. Paint can later reallocate the storage without repeating this setup,
    // since the buffer's name stays the same.
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    const auto stride = static_cast<GLsizei>(sizeof(Vertex2D));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex2D, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex2D, u)));
    glEnableVertexAttribArray(2);
    // GL_TRUE normalises the bytes, so the shader sees 255 as 1.0.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(Vertex2D, r)));
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

void Batch2D::Clear()
{
    vertices.clear();
    segments.clear();
}

Vertex2D Batch2D::Make(float x, float y, float u, float v, Color3 color)
{
    return {x, y, u, v, Channel(color.r), Channel(color.g), Channel(color.b), 255};
}

// Callers add their vertices right after this and must raise the segment's count by the same
// number; otherwise the next segment's start no longer lines up with the vertices before it.
void Batch2D::UseTexture(unsigned int texture)
{
    if (!segments.empty() && segments.back().texture == texture)
        return;
    segments.push_back({texture, vertices.size(), 0});
}

void Batch2D::AddSolidRect(float left, float top, float right, float bottom, Color3 color)
{
    UseTexture(0);
    const Vertex2D a = Make(left, top, whiteU, whiteV, color);
    const Vertex2D b = Make(right, top, whiteU, whiteV, color);
    const Vertex2D c = Make(right, bottom, whiteU, whiteV, color);
    const Vertex2D d = Make(left, bottom, whiteU, whiteV, color);
    // The corners run clockwise from the top left, and the two triangles share the diagonal from a
    // to c.
    vertices.insert(vertices.end(), {a, b, c, a, c, d});
    segments.back().count += 6;
}

void Batch2D::AddSolidTriangles(std::span<const Point2> triangles, Color3 color)
{
    UseTexture(0);
    for (const Point2& p : triangles)
        vertices.push_back(Make(p.x, p.y, whiteU, whiteV, color));
    // An empty span may leave a segment with count 0, which Paint skips.
    segments.back().count += triangles.size();
}

void Batch2D::AddBitmap(unsigned int texture, const RectF& rect, Color3 tint)
{
    UseTexture(texture);
    const Vertex2D a = Make(rect.left, rect.top, 0, 0, tint);
    const Vertex2D b = Make(rect.right, rect.top, 1, 0, tint);
    const Vertex2D c = Make(rect.right, rect.bottom, 1, 1, tint);
    const Vertex2D d = Make(rect.left, rect.bottom, 0, 1, tint);
    vertices.insert(vertices.end(), {a, b, c, a, c, d});
    segments.back().count += 6;
}

void Batch2D::AddGlyph(float left, float top, float right, float bottom, float u0, float v0, float u1, float v1,
                       Color3 color)
{
    UseTexture(0);
    const Vertex2D a = Make(left, top, u0, v0, color);
    const Vertex2D b = Make(right, top, u1, v0, color);
    const Vertex2D c = Make(right, bottom, u1, v1, color);
    const Vertex2D d = Make(left, bottom, u0, v1, color);
    vertices.insert(vertices.end(), {a, b, c, a, c, d});
    segments.back().count += 6;
}

void Batch2D::Paint(int32_t width, int32_t height, unsigned int glyphAtlas)
{
    lastDrawCalls = 0;
    // Work collected for a frame buffer without area is dropped rather than kept for the next
    // frame; returning here also avoids dividing by zero below.
    if (vertices.empty() || width <= 0 || height <= 0) {
        Clear();
        return;
    }
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that an opaque target stays opaque: source 0.5 over 1.0 gives
    // 0.5 + 1.0 * 0.5 = 1.0.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    glUseProgram(program);
    // At a width of 800 the factor is 0.0025, so x = 400 lands on clip 0, the middle. The shader
    // flips y, because clip space points up.
    glUniform2f(scaleLocation, 2.0f / static_cast<float>(width), 2.0f / static_cast<float>(height));
    glBindVertexArray(vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    const size_t bytes = vertices.size() * sizeof(Vertex2D);
    // The buffer only grows; reallocating it every frame costs more than it saves.
    if (bytes > bufferCapacity) {
        // At least doubles, so slow growth does not reallocate each time: with 20-byte vertices,
        // going from 6 to 7 needs 140 bytes and takes 240.
        bufferCapacity = std::max(bytes, bufferCapacity * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bufferCapacity), nullptr, GL_DYNAMIC_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), vertices.data());

    glActiveTexture(GL_TEXTURE0);
    for (const Segment& segment : segments) {
        if (segment.count == 0)
            continue;
        glBindTexture(GL_TEXTURE_2D, segment.texture ? segment.texture : glyphAtlas);
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(segment.first), static_cast<GLsizei>(segment.count));
        ++lastDrawCalls;
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindVertexArray(0);
    glUseProgram(0);

    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    Clear();
}

} // namespace Dravo
