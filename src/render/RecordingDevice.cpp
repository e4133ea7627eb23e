/*
 * Stands in for a graphics device by writing each call into public lists and counters that a
 * caller can read afterwards. BeginFrame empties the 2D and 3D draw lists, while the state, scene
 * and resize logs keep growing across frames. Buffers hold real bytes, so a 3D draw can decode the
 * matrices, indices and positions that were bound when it was issued. Bind calls store plain
 * pointers that the next draw reads, so a bound object has to stay alive until the last draw that
 * uses it.
 */
#include "render/RecordingDevice.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace Dravo {

// A windowed start leaves fullscreenCalls empty; only a fullscreen one adds an entry. The surface
// is ignored, and the result is whatever the test set beforehand.
bool RecordingDevice::Initialize(RenderSurface*, bool fullscreen)
{
    if (fullscreen)
        fullscreenCalls.push_back(true);
    return initializeResult;
}

void RecordingDevice::BeginFrame()
{
    ++beginFrames;
    draws.clear();
    draws3D.clear();
    // Has to be read before the push below, or the frame would be compared with itself. With
    // targets A then B, the second frame sees A here. The first frame gets a default target.
    lastFrameTarget = sceneTargets.empty() ? SceneTarget{} : sceneTargets.back();
    sceneTargets.push_back(sceneTarget);
    sceneOpened = false;
}

// A kept picture exists when the frame before drew offscreen at the same size.
bool RecordingDevice::BeginScene(bool reuse)
{
    // Only the first opening in a frame counts; a repeated call adds no entry to sceneOpenings.
    if (sceneOpened)
        return false;
    sceneOpened = true;
    // Target equality covers the offscreen flag as well as the size, so testing the flag on the
    // current target settles it for the last one too.
    const bool reused = reuse && keepsScenes && sceneTarget.offscreen && beginFrames > 1 &&
                        lastFrameTarget == sceneTarget;
    sceneOpenings.push_back(reused ? "reuse" : "clear");
    return reused;
}

bool RecordingDevice::EndFrame()
{
    ++endFrames;
    return true;
}

void RecordingDevice::Resize(int32_t width, int32_t height)
{
    resizes.emplace_back(width, height);
}

void RecordingDevice::SetFullscreen(bool fullscreen)
{
    fullscreenCalls.push_back(fullscreen);
}

// Keeps the size and drops the pixels. It does not return null, even for an empty image.
std::unique_ptr<DeviceBitmap> RecordingDevice::CreateBitmap(const Image& image)
{
    auto bitmap = std::make_unique<DeviceBitmap>();
    bitmap->width = image.width;
    bitmap->height = image.height;
    ++bitmapsCreated;
    return bitmap;
}

void RecordingDevice::FillRect(const RectF& rect, Color3 color)
{
    // The braces fill Draw2D by position (kind, rect, color, points, text), so reordering its
    // members breaks each of these 2D calls.
    draws.push_back({Draw2D::Kind::FillRect, rect, color, {}, {}});
}

void RecordingDevice::DrawRect(const RectF& rect, Color3 color)
{
    draws.push_back({Draw2D::Kind::DrawRect, rect, color, {}, {}});
}

void RecordingDevice::FillShape(std::span<const Point2> points, Color3 color)
{
    // The points are copied, because the span does not own them and the record outlives the call.
    draws.push_back({Draw2D::Kind::FillShape, {}, color, {points.begin(), points.end()}, {}});
}

void RecordingDevice::DrawBitmap(const std::string& name, const DeviceBitmap&, const RectF& rect, Color3 tint)
{
    draws.push_back({Draw2D::Kind::Bitmap, rect, tint, {}, name});
}

void RecordingDevice::DrawText(const RectF& box, Color3 color, const std::string& text)
{
    draws.push_back({Draw2D::Kind::Text, box, color, {}, text});
}

// ---------------------------------------------------------------------------------------
// 3D

namespace {

bool IsShaderSource(std::span<const uint8_t> source)
{
    // A view with an explicit length, since the bytes need not end in a zero. An empty source is
    // rejected.
    const std::string_view text(reinterpret_cast<const char*>(source.data()), source.size());
    return text.starts_with("#version");
}

// The index-th matrix of a constant buffer, stored transposed, in row-vector form.
Float4x4 MatrixAt(const RecordingBuffer* buffer, size_t index)
{
    Float4x4 m;
    // A null or too short buffer yields a default-constructed matrix. Index 2 needs 192 bytes,
    // three matrices of 64.
    if (!buffer || buffer->data.size() < (index + 1) * sizeof(Float4x4))
        return m;
    std::memcpy(m.m, buffer->data.data() + index * sizeof(Float4x4), sizeof m.m);
    return Transpose(m);
}

// The float at `offset` bytes into the buffer, or `otherwise` past its end.
float FloatAt(const RecordingBuffer* buffer, size_t offset, float otherwise)
{
    float value = otherwise;
    if (buffer && buffer->data.size() >= offset + sizeof value)
        std::memcpy(&value, buffer->data.data() + offset, sizeof value);
    return value;
}

// A vertex shader keeps its source, which draws record.
struct RecordingShader : DeviceShader {
    std::string source;
};

} // namespace

std::unique_ptr<DeviceShader> RecordingDevice::CreateVertexShader(std::span<const uint8_t> source)
{
    if (!IsShaderSource(source))
        return nullptr;
    auto shader = std::make_unique<RecordingShader>();
    shader->source.assign(source.begin(), source.end());
    return shader;
}

void RecordingDevice::BindShaders(const DeviceShader* vertexShader, const DeviceShader*, const DeviceInputLayout*,
                                  const DeviceSampler*)
{
    // Only the vertex shader is remembered; the other three bindings leave no trace in a draw.
    boundVertexShader = vertexShader;
}

std::unique_ptr<DeviceShader> RecordingDevice::CreatePixelShader(std::span<const uint8_t> source, const DeviceShader&)
{
    return IsShaderSource(source) ? std::make_unique<DeviceShader>() : nullptr;
}

std::unique_ptr<DeviceInputLayout> RecordingDevice::CreateInputLayout(InputLayoutKind kind, const DeviceShader&)
{
    if (failInputLayouts)
        return nullptr;
    auto layout = std::make_unique<DeviceInputLayout>();
    layout->kind = kind;
    return layout;
}

std::unique_ptr<RecordingBuffer> RecordingDevice::MakeBuffer(std::span<const uint8_t> data, size_t byteSize)
{
    auto buffer = std::make_unique<RecordingBuffer>();
    buffer->byteSize = static_cast<uint32_t>(byteSize);
    // Zeroed first, so data shorter than the buffer leaves a zero tail: 12 bytes in a 36-byte
    // buffer are followed by 24 zeros. Longer data is cut at byteSize.
    buffer->data.assign(byteSize, 0);
    std::copy_n(data.begin(), std::min(data.size(), byteSize), buffer->data.begin());
    ++buffersCreated;
    return buffer;
}

std::unique_ptr<DeviceBuffer> RecordingDevice::CreateConstantBuffer(std::span<const uint8_t> initial)
{
    return MakeBuffer(initial, initial.size());
}

std::unique_ptr<DeviceSampler> RecordingDevice::CreateSampler()
{
    return std::make_unique<DeviceSampler>();
}

std::unique_ptr<DeviceBuffer> RecordingDevice::CreateVertexBuffer(std::span<const uint8_t> data, uint32_t)
{
    return MakeBuffer(data, data.size());
}

std::unique_ptr<DeviceBuffer> RecordingDevice::CreateIndexBuffer(std::span<const uint32_t> indices)
{
    return MakeBuffer({reinterpret_cast<const uint8_t*>(indices.data()), indices.size_bytes()}, indices.size_bytes());
}

std::unique_ptr<DeviceBuffer> RecordingDevice::CreateInstanceBuffer(std::span<const uint8_t> data, uint32_t count,
                                                                   uint32_t elementSize)
{
    // Widened before multiplying, so a large count cannot wrap in 32 bits.
    return MakeBuffer(data, size_t{count} * elementSize);
}

std::unique_ptr<DeviceTexture> RecordingDevice::CreateTexture(const Image& image)
{
    auto texture = std::make_unique<DeviceTexture>();
    texture->width = image.width;
    texture->height = image.height;
    ++texturesCreated;
    return texture;
}

void RecordingDevice::UpdateBuffer(DeviceBuffer& buffer, std::span<const uint8_t> bytes)
{
    // The cast is unchecked: the buffer must be one that this device created.
    auto& recording = static_cast<RecordingBuffer&>(buffer);
    recording.updatedBytes = std::min(bytes.size(), recording.data.size());
    // Older bytes past the written part stay in data; updatedBytes tells which part is fresh.
    std::copy_n(bytes.begin(), recording.updatedBytes, recording.data.begin());
}

void RecordingDevice::BindConstantBuffer(int slot, const DeviceBuffer* buffer)
{
    // Other slots are ignored. The pointer is stored, not the bytes, so an update made after
    // binding still shows in the next draw.
    if (slot >= 0 && slot < 3)
        constantBuffers[slot] = static_cast<const RecordingBuffer*>(buffer);
}

void RecordingDevice::SetBlendState(BlendState state)
{
    blend = state;
    // Logged on every call, even when the state does not change.
    stateChanges.push_back(state == BlendState::Opaque ? "blend opaque" : "blend alpha");
}

void RecordingDevice::SetDepthState(DepthState state)
{
    depth = state;
    stateChanges.push_back(state == DepthState::Default ? "depth default" : "depth read-only");
}

void RecordingDevice::DrawIndexed(const DeviceBuffer*, const DeviceBuffer* indices, uint32_t indexCount, uint32_t firstIndex)
{
    Draw3D draw;
    draw.kind = Draw3D::Kind::Mesh;
    draw.object = currentObject;
    draw.world = MatrixAt(constantBuffers[kModelSlot], 0);
    // After the world matrix: the fog area (4 floats), then the fog flag and the opacity.
    draw.fogged = FloatAt(constantBuffers[kModelSlot], sizeof(Float4x4) + 4 * sizeof(float), 0.0f);
    // With 64-byte matrices the flag lies at byte 80 and the opacity at 84. An unbound or short
    // buffer reads as no fog and fully opaque.
    draw.opacity = FloatAt(constantBuffers[kModelSlot], sizeof(Float4x4) + 5 * sizeof(float), 1.0f);
    if (const RecordingBuffer* joints = constantBuffers[kJointSlot]) {
        for (size_t i = 0; i < joints->data.size() / sizeof(Float4x4); ++i)
            draw.palette.push_back(MatrixAt(joints, i));
        draw.paletteUpdated = joints->updatedBytes / sizeof(Float4x4);
    }
    draw.count = indexCount;
    draw.firstIndex = firstIndex;
    if (const auto* buffer = static_cast<const RecordingBuffer*>(indices)) {
        // Indices past the buffer's end are left out while count keeps the requested number: 6
        // held, firstIndex 3 and indexCount 6 record three indices.
        const size_t held = buffer->data.size() / sizeof(uint32_t);
        for (size_t i = firstIndex; i < held && i < size_t{firstIndex} + indexCount; ++i) {
            uint32_t index;
            std::memcpy(&index, buffer->data.data() + i * sizeof index, sizeof index);
            draw.indices.push_back(index);
        }
    }
    draw.texture = boundTexture;
    // Yields null for no shader or one of another type, and the recorded source then stays empty.
    if (const auto* shader = dynamic_cast<const RecordingShader*>(boundVertexShader))
        draw.vertexShader = shader->source;
    draw.blend = blend;
    draw.depth = depth;
    draws3D.push_back(std::move(draw));
}

void RecordingDevice::DrawInstanced(const DeviceBuffer*, const DeviceBuffer* instances, uint32_t, uint32_t instanceCount)
{
    // Object name and vertex shader are not recorded for particles, unlike for meshes.
    Draw3D draw;
    draw.kind = Draw3D::Kind::Particles;
    draw.world = MatrixAt(constantBuffers[kModelSlot], 0);
    draw.billboard = MatrixAt(constantBuffers[kFrameSlot], 2);
    draw.count = instanceCount;
    // Positions are read as tightly packed 12-byte triples and stop at the last whole one: a
    // 30-byte buffer gives two, whatever instanceCount says.
    if (const auto* buffer = static_cast<const RecordingBuffer*>(instances))
        for (size_t i = 0; i < instanceCount && (i + 1) * sizeof(Float3) <= buffer->data.size(); ++i) {
            Float3 p;
            std::memcpy(&p, buffer->data.data() + i * sizeof(Float3), sizeof p);
            draw.instances.push_back(p);
        }
    draw.texture = boundTexture;
    draw.blend = blend;
    draw.depth = depth;
    draws3D.push_back(std::move(draw));
}

} // namespace Dravo
