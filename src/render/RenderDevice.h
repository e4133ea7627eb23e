// The graphics backend beneath the Renderer: frame, 2D primitives and bitmaps, and the 3D
// resources and draws of models and particles. gl/GlDevice draws with OpenGL;
// RecordingDevice records the calls for tests.
#pragma once
#include "render/GraphicsContext.h"
#include "render/RenderTypes.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Dravo {

class RenderSurface;

// Decoded pixels, 8-bit RGBA, rows from the top.
struct Image {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgba;
};

// A bitmap the device can draw; owned by the Renderer's bitmap cache.
class DeviceBitmap {
public:
    virtual ~DeviceBitmap() = default;
    int32_t width = 0;
    int32_t height = 0;
};

// ---------------------------------------------------------------------------------------
// 3D resources. Each is owned by whoever asked for it and belongs to the device's context.

// Vertex, index, instance or constant buffer. Particle emitters keep theirs as GpuBuffer.
class DeviceBuffer : public GpuBuffer {
public:
    uint32_t byteSize = 0;
};

class DeviceTexture {
public:
    virtual ~DeviceTexture() = default;
    int32_t width = 0;
    int32_t height = 0;
};

// One compiled stage; a pixel shader is linked with the vertex shader it was created for.
class DeviceShader {
public:
    virtual ~DeviceShader() = default;
};

enum class InputLayoutKind {
    Model,    // one 52-byte vertex: position, normal, texcoord, 4 x uint8 joints, 4 weights
    Particle, // slot 0: 20-byte quad corner (position, texcoord); slot 1: 12-byte instance position
};

class DeviceInputLayout {
public:
    virtual ~DeviceInputLayout() = default;
    InputLayoutKind kind = InputLayoutKind::Model;
};

// Linear filtering, wrapping in every direction.
class DeviceSampler {
public:
    virtual ~DeviceSampler() = default;
};

// Where the 3D scene of a frame is drawn: straight into the window, or offscreen into a picture
// of width x height pixels that EndFrame stretches over the whole window (linear filtering)
// before the 2D is painted over it at the window's own resolution.
struct SceneTarget {
    int32_t width = 0;
    int32_t height = 0;
    bool offscreen = false;
    bool operator==(const SceneTarget&) const = default;
};

enum class BlendState { Opaque, AlphaBlend };
enum class DepthState { Default, ReadOnly }; // ReadOnly: tested, not written

// Constant buffer slots of the shaders.
constexpr int kFrameSlot = 0;
constexpr int kModelSlot = 1;
constexpr int kJointSlot = 2;

class RenderDevice {
public:
    virtual ~RenderDevice() = default;

    // Frame and window (main thread). Initialize returns false when the device cannot draw;
    // every later operation is then harmless and draws nothing.
    virtual bool Initialize(RenderSurface* surface, bool fullscreen) = 0;
    virtual void BeginFrame() = 0;
    virtual bool EndFrame() = 0;
    virtual void Resize(int32_t width, int32_t height) = 0;
    virtual void SetFullscreen(bool fullscreen) = 0;
    // The scene target of the frames from the next BeginFrame on (the window by default).
    virtual void SetSceneTarget(const SceneTarget&) {}
    // Opens the frame's 3D scene, before its first draw. With reuse, the frame takes the last
    // frame's offscreen picture and depth as they are, when that frame drew offscreen at the same
    // size; returns whether it did. Otherwise the target is cleared and false returned.
    virtual bool BeginScene(bool) { return false; }

    // Brackets object creation on the loading thread; objects created in between are
    // complete and usable from the main thread once EndLoading has returned.
    virtual void BeginLoading() {}
    virtual void EndLoading() {}
    // Null when the device cannot hold the image.
    virtual std::unique_ptr<DeviceBitmap> CreateBitmap(const Image& image) = 0;

    // 2D, painted in call order over the 3D scene of the frame (main thread).
    virtual void FillRect(const RectF& rect, Color3 color) = 0;
    // A 1-pixel outline along the rectangle's edges.
    virtual void DrawRect(const RectF& rect, Color3 color) = 0;
    // Fills the closed polygon with the alternate (even-odd) rule.
    virtual void FillShape(std::span<const Point2> points, Color3 color) = 0;
    // Stretches the bitmap over the rectangle with linear filtering, each texel's colour
    // multiplied by the tint; name is the cache key.
    virtual void DrawBitmap(const std::string& name, const DeviceBitmap& bitmap, const RectF& rect, Color3 tint) = 0;
    // Centred both ways in the box, wrapped at its width, not clipped.
    virtual void DrawText(const RectF& box, Color3 color, const std::string& text) = 0;

    // 3D resources (loading thread or main thread). Each returns null on failure; the
    // buffer operations log their own failure line.
    // A vertex shader from its source; null when it does not compile.
    virtual std::unique_ptr<DeviceShader> CreateVertexShader(std::span<const uint8_t>) { return nullptr; }
    // A pixel shader from its source, linked with the vertex shader; null when it does not
    // compile or the pair does not link.
    virtual std::unique_ptr<DeviceShader> CreatePixelShader(std::span<const uint8_t>, const DeviceShader&)
    {
        return nullptr;
    }
    // Null when the vertex shader lacks the layout's inputs.
    virtual std::unique_ptr<DeviceInputLayout> CreateInputLayout(InputLayoutKind, const DeviceShader&)
    {
        return nullptr;
    }
    // Dynamic, rewritten whole before each draw that uses it; initial holds its bytes.
    virtual std::unique_ptr<DeviceBuffer> CreateConstantBuffer(std::span<const uint8_t>) { return nullptr; }
    virtual std::unique_ptr<DeviceSampler> CreateSampler() { return nullptr; }
    // Immutable vertices; count is informational.
    virtual std::unique_ptr<DeviceBuffer> CreateVertexBuffer(std::span<const uint8_t>, uint32_t) { return nullptr; }
    // Immutable 32-bit indices.
    virtual std::unique_ptr<DeviceBuffer> CreateIndexBuffer(std::span<const uint32_t>) { return nullptr; }
    // count x elementSize bytes, CPU-writable, filled from data (as much as it holds).
    virtual std::unique_ptr<DeviceBuffer> CreateInstanceBuffer(std::span<const uint8_t>, uint32_t, uint32_t)
    {
        return nullptr;
    }
    // 8-bit RGBA, one mip level; null when the device cannot hold it.
    virtual std::unique_ptr<DeviceTexture> CreateTexture(const Image&) { return nullptr; }
    // Replaces the texture's texels with the image's, of the same size (main thread).
    virtual void UpdateTexture(DeviceTexture&, const Image&) {}
    // Replaces the buffer's first bytes (at most its size) and discards the rest (main thread).
    virtual void UpdateBuffer(DeviceBuffer&, std::span<const uint8_t>) {}

    // 3D drawing (main thread), before the 2D of the frame. Null arguments draw nothing.
    virtual void BindShaders(const DeviceShader*, const DeviceShader*, const DeviceInputLayout*,
                             const DeviceSampler*) {}
    virtual void BindConstantBuffer(int, const DeviceBuffer*) {}
    // Null unbinds: the shader then samples black.
    virtual void BindTexture(const DeviceTexture*) {}
    // The fog map the model pixel shader reads, filtered linearly and clamped at its edges;
    // null unbinds.
    virtual void BindFogTexture(const DeviceTexture*) {}
    virtual void SetBlendState(BlendState) {}
    virtual void SetDepthState(DepthState) {}
    // A triangle list of indexCount 32-bit indices into 52-byte vertices, from index firstIndex
    // of the index buffer on.
    virtual void DrawIndexed(const DeviceBuffer*, const DeviceBuffer*, uint32_t, uint32_t) {}
    // vertexCount quad vertices per instance, instanceCount 12-byte instance positions.
    virtual void DrawInstanced(const DeviceBuffer*, const DeviceBuffer*, uint32_t, uint32_t) {}
    // Names the object whose draws follow (recording only).
    virtual void BeginObject(const std::string&) {}
};

} // namespace Dravo
