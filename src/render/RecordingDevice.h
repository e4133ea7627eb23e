// A device without a GPU: records every frame, 2D call and 3D draw so tests can see what a
// screen drew.
#pragma once
#include "render/RenderDevice.h"
#include "render/math/Math.h"

#include <string>
#include <vector>

namespace Dravo {

// One recorded 2D operation, in call order.
struct Draw2D {
    enum class Kind { FillRect, DrawRect, FillShape, Bitmap, Text };
    Kind kind = Kind::FillRect;
    RectF rect;                 // rectangle, bitmap target or text box; unused by FillShape
    Color3 color;               // the tint of a Bitmap (white when untinted)
    std::vector<Point2> points; // FillShape only
    std::string text;           // the text, or the cache name of the bitmap drawn
};

// One recorded 3D draw, in call order, with what was bound when it was issued.
struct Draw3D {
    enum class Kind { Mesh, Particles };
    Kind kind = Kind::Mesh;
    std::string object;             // name given by BeginObject before the draw
    Float4x4 world;                 // the model slot's matrix (row-vector form)
    float fogged = 0.0f;            // meshes: the model slot's fog flag (1: the fog map applies)
    float opacity = 1.0f;           // meshes: the model slot's opacity
    std::vector<Float4x4> palette;  // the joint slot's 256 matrices as written; empty if unbound
    size_t paletteUpdated = 0;      // of them, how many the last update of the slot's buffer wrote
    Float4x4 billboard;             // particles: the third frame matrix (row-vector form)
    uint32_t count = 0;             // indices, or instances of a particle draw
    uint32_t firstIndex = 0;        // meshes: where in the index buffer the draw starts
    std::vector<uint32_t> indices;  // meshes: the indices drawn, as the index buffer holds them
    std::vector<Float3> instances;  // particles: the instance positions drawn
    const DeviceTexture* texture = nullptr;
    std::string vertexShader;       // the source of the vertex shader bound
    BlendState blend = BlendState::Opaque;
    DepthState depth = DepthState::Default;
};

// A buffer of the recording device keeps its bytes.
class RecordingBuffer : public DeviceBuffer {
public:
    std::vector<uint8_t> data;
    size_t updatedBytes = 0; // how many bytes the last update wrote (the rest it discarded)
};

class RecordingDevice : public RenderDevice {
public:
    // What happened so far; `draws` holds the current (or last ended) frame's 2D calls.
    std::vector<Draw2D> draws;
    int beginFrames = 0;
    int endFrames = 0;
    int bitmapsCreated = 0;
    std::vector<bool> fullscreenCalls;
    std::vector<std::pair<int32_t, int32_t>> resizes;

    // 3D: the current frame's draws, every blend and depth state set, the states now.
    std::vector<Draw3D> draws3D;
    std::vector<std::string> stateChanges; // "blend opaque|alpha", "depth default|read-only"
    BlendState blend = BlendState::Opaque;
    DepthState depth = DepthState::Default;
    int texturesCreated = 0;
    int buffersCreated = 0;

    // The scene target of every frame begun, and how each frame opened its scene: "clear",
    // or "reuse" when it took the last frame's picture.
    std::vector<SceneTarget> sceneTargets;
    std::vector<std::string> sceneOpenings;
    // Set to act as a device that keeps an offscreen scene for the next frame, as the OpenGL
    // one does; by default every scene is cleared and drawn.
    bool keepsScenes = false;

    // Set to false to act as a device whose initialisation failed.
    bool initializeResult = true;
    // Shader sources are accepted when they start with "#version".
    // Set to make input layouts fail.
    bool failInputLayouts = false;

    bool Initialize(RenderSurface* surface, bool fullscreen) override;
    void BeginFrame() override;
    bool EndFrame() override;
    void Resize(int32_t width, int32_t height) override;
    void SetFullscreen(bool fullscreen) override;
    void SetSceneTarget(const SceneTarget& target) override { sceneTarget = target; }
    bool BeginScene(bool reuse) override;
    std::unique_ptr<DeviceBitmap> CreateBitmap(const Image& image) override;

    void FillRect(const RectF& rect, Color3 color) override;
    void DrawRect(const RectF& rect, Color3 color) override;
    void FillShape(std::span<const Point2> points, Color3 color) override;
    void DrawBitmap(const std::string& name, const DeviceBitmap& bitmap, const RectF& rect, Color3 tint) override;
    void DrawText(const RectF& box, Color3 color, const std::string& text) override;

    std::unique_ptr<DeviceShader> CreateVertexShader(std::span<const uint8_t> source) override;
    std::unique_ptr<DeviceShader> CreatePixelShader(std::span<const uint8_t> source, const DeviceShader&) override;
    std::unique_ptr<DeviceInputLayout> CreateInputLayout(InputLayoutKind kind, const DeviceShader&) override;
    std::unique_ptr<DeviceBuffer> CreateConstantBuffer(std::span<const uint8_t> initial) override;
    std::unique_ptr<DeviceSampler> CreateSampler() override;
    std::unique_ptr<DeviceBuffer> CreateVertexBuffer(std::span<const uint8_t> data, uint32_t count) override;
    std::unique_ptr<DeviceBuffer> CreateIndexBuffer(std::span<const uint32_t> indices) override;
    std::unique_ptr<DeviceBuffer> CreateInstanceBuffer(std::span<const uint8_t> data, uint32_t count,
                                                       uint32_t elementSize) override;
    std::unique_ptr<DeviceTexture> CreateTexture(const Image& image) override;
    void UpdateBuffer(DeviceBuffer& buffer, std::span<const uint8_t> bytes) override;

    void BindShaders(const DeviceShader* vertexShader, const DeviceShader*, const DeviceInputLayout*,
                     const DeviceSampler*) override;
    void BindConstantBuffer(int slot, const DeviceBuffer* buffer) override;
    void BindTexture(const DeviceTexture* texture) override { boundTexture = texture; }
    void SetBlendState(BlendState state) override;
    void SetDepthState(DepthState state) override;
    void DrawIndexed(const DeviceBuffer* vertices, const DeviceBuffer* indices, uint32_t indexCount,
                     uint32_t firstIndex) override;
    void DrawInstanced(const DeviceBuffer* quad, const DeviceBuffer* instances, uint32_t vertexCount,
                       uint32_t instanceCount) override;
    void BeginObject(const std::string& name) override { currentObject = name; }

private:
    std::unique_ptr<RecordingBuffer> MakeBuffer(std::span<const uint8_t> data, size_t byteSize);

    const RecordingBuffer* constantBuffers[3] = {};
    const DeviceTexture* boundTexture = nullptr;
    const DeviceShader* boundVertexShader = nullptr;
    std::string currentObject;
    SceneTarget sceneTarget;
    SceneTarget lastFrameTarget; // of the frame before the current one
    bool sceneOpened = false;
};

} // namespace Dravo
