// The OpenGL device: the D3DContext's frame, the batched 2D layer, text and bitmaps.
#pragma once
#include "render/RenderDevice.h"
#include "render/gl/Batch2D.h"
#include "render/gl/D3DContext.h"
#include "render/gl/GlText.h"

#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace Dravo {

class GlDevice : public RenderDevice {
public:
    GlDevice() = default;
    ~GlDevice() override;

    bool Initialize(RenderSurface* surface, bool fullscreen) override;
    void BeginFrame() override;
    bool EndFrame() override;
    void Resize(int32_t width, int32_t height) override;
    void SetFullscreen(bool fullscreen) override;
    void SetSceneTarget(const SceneTarget& target) override { sceneTarget = target; }
    bool BeginScene(bool reuse) override;

    void BeginLoading() override;
    void EndLoading() override;
    std::unique_ptr<DeviceBitmap> CreateBitmap(const Image& image) override;

    void FillRect(const RectF& rect, Color3 color) override;
    void DrawRect(const RectF& rect, Color3 color) override;
    void FillShape(std::span<const Point2> points, Color3 color) override;
    void DrawBitmap(const std::string& name, const DeviceBitmap& bitmap, const RectF& rect, Color3 tint) override;
    void DrawText(const RectF& box, Color3 color, const std::string& text) override;

    std::unique_ptr<DeviceShader> CreateVertexShader(std::span<const uint8_t> source) override;
    std::unique_ptr<DeviceShader> CreatePixelShader(std::span<const uint8_t> source,
                                                    const DeviceShader& vertexShader) override;
    std::unique_ptr<DeviceInputLayout> CreateInputLayout(InputLayoutKind kind, const DeviceShader&) override;
    std::unique_ptr<DeviceBuffer> CreateConstantBuffer(std::span<const uint8_t> initial) override;
    std::unique_ptr<DeviceSampler> CreateSampler() override;
    std::unique_ptr<DeviceBuffer> CreateVertexBuffer(std::span<const uint8_t> data, uint32_t count) override;
    std::unique_ptr<DeviceBuffer> CreateIndexBuffer(std::span<const uint32_t> indices) override;
    std::unique_ptr<DeviceBuffer> CreateInstanceBuffer(std::span<const uint8_t> data, uint32_t count,
                                                       uint32_t elementSize) override;
    std::unique_ptr<DeviceTexture> CreateTexture(const Image& image) override;
    void UpdateBuffer(DeviceBuffer& buffer, std::span<const uint8_t> bytes) override;
    void UpdateTexture(DeviceTexture& texture, const Image& image) override;

    void BindShaders(const DeviceShader* vertexShader, const DeviceShader* pixelShader,
                     const DeviceInputLayout* layout, const DeviceSampler* sampler) override;
    void BindConstantBuffer(int slot, const DeviceBuffer* buffer) override;
    void BindTexture(const DeviceTexture* texture) override;
    void BindFogTexture(const DeviceTexture* texture) override;
    void SetBlendState(BlendState state) override;
    void SetDepthState(DepthState state) override;
    void DrawIndexed(const DeviceBuffer* vertices, const DeviceBuffer* indices, uint32_t indexCount,
                     uint32_t firstIndex) override;
    void DrawInstanced(const DeviceBuffer* quad, const DeviceBuffer* instances, uint32_t vertexCount,
                       uint32_t instanceCount) override;

    D3DContext& Context() { return context; }
    // GPU draw calls of the last frame's 2D pass.
    int LastDrawCalls() const { return batch.LastDrawCalls(); }
    // Keeps a copy of every frame as presented from now on (a read-back per frame).
    void CaptureFrames(bool capture) { captureFrames = capture; }
    // Copies the last frame captured by EndFrame, rows from the top, 8-bit RGBA; false when
    // nothing was captured.
    bool ReadFrame(std::vector<uint8_t>& rgba, int32_t& width, int32_t& height) const;

private:
    void CaptureBackBuffer();
    // The offscreen scene: colour texture and depth-stencil renderbuffer of width x height,
    // made or remade at that size; false (logged once) when the driver refuses it.
    bool MakeSceneBuffer(int32_t width, int32_t height);
    void ClearScene();
    // Stretches the offscreen scene over the whole window with linear filtering: a triangle
    // covering the window, which the software rasteriser fills several times faster than a
    // scaling framebuffer blit. False when its program does not build.
    bool DrawSceneOverWindow();

    SceneTarget sceneTarget;
    unsigned int sceneFramebuffer = 0;
    unsigned int sceneColor = 0;
    unsigned int sceneDepth = 0;
    int32_t sceneWidth = 0;
    int32_t sceneHeight = 0;
    bool sceneFailed = false;     // the offscreen scene could not be made: the window is used
    bool drawingOffscreen = false; // this frame's scene goes to the offscreen buffer
    bool sceneKept = false;       // the buffer holds the last frame's whole scene
    bool sceneClearPending = false;
    unsigned int upscaleProgram = 0;
    unsigned int upscaleVertexArray = 0;
    bool upscaleFailed = false;
    // GL calls are possible here: the main thread, or a loading thread with its context.
    bool CanCallGl() const;

    // Constant buffers live in memory and are appended to one ring when bound after a change,
    // so no draw waits for the GPU to finish with a buffer it is about to rewrite.
    // Appends the bytes with room for `reserved` bytes from their start; returns their offset.
    size_t AppendConstants(std::span<const uint8_t> bytes, size_t reserved);
    void BindRingRange(int slot, size_t offset, uint32_t byteSize);
    static constexpr int kConstantSlots = 3;
    // The bytes bound to each slot and how many of them are defined, taken again when the
    // ring gets new storage.
    std::pair<std::shared_ptr<const std::vector<uint8_t>>, size_t> boundConstants[kConstantSlots];
    unsigned int constantRing = 0;
    size_t ringSize = 0;
    size_t ringOffset = 0;
    size_t ringAlignment = 256;
    uint64_t frameIndex = 1; // grows with every new ring storage

    // An opaque, depth-writing draw repeated with nothing changed in between cannot change a
    // pixel (the depth test rejects it everywhere), so it is skipped: a model node without
    // a mesh draws its model's first mesh once more in the same pose.
    struct DrawKey {
        unsigned int program, vertices, indices, first, count, texture;
        unsigned int ranges[kConstantSlots][2];
        bool operator==(const DrawKey&) const = default;
    };
    DrawKey lastDraw{};
    bool hasLastDraw = false;
    unsigned int boundTexture = 0;
    unsigned int boundRanges[kConstantSlots][2] = {};
    bool opaqueDepthWrites = true;

    unsigned int boundProgram = 0;           // 0: the bound shader set cannot draw
    const DeviceInputLayout* boundLayout = nullptr;

    bool ready = false;
    bool loaderCurrent = false;
    std::thread::id mainThread;
    D3DContext context;
    Batch2D batch;
    GlText text;
    std::vector<Point2> triangles; // scratch for FillShape
    bool captureFrames = false;
    std::vector<uint8_t> captured; // rows from the top
    int32_t capturedWidth = 0;
    int32_t capturedHeight = 0;
};

} // namespace Dravo
