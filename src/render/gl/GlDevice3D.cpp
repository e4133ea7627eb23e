// The OpenGL device's 3D half: shader programs from GLSL sources, buffers, textures, the
// common sampler, and the indexed and instanced draws of models and particles. Objects made
// on a thread without a context keep their data and are created on first use.
//
// Sections: shader programs and their deferred creation, resources (buffers, textures,
// sampler, input layouts), drawing (bind, states, indexed and instanced draws).
#include "render/gl/GlDevice.h"

#include "render/gl/GlError.h"
#include "render/gl/GlProgram.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>
#include <cfloat>
#include <cstdint>
#include <iostream>
#include <memory>
#include <string>

namespace Dravo {

namespace {

enum class BufferKind { Vertex, Index, Instance, Constant };

class GlBuffer : public DeviceBuffer {
public:
    ~GlBuffer() override
    {
        if (id)
            glDeleteBuffers(1, &id);
    }
    BufferKind kind = BufferKind::Vertex;
    GLuint id = 0;
    std::vector<uint8_t> pending; // created without a context: uploaded on first use
    bool isPending = false;
    // Constant buffers: the bytes (shared with the device while bound, so that a renewed ring
    // can take them again), and where the ring holds them in which frame.
    std::shared_ptr<std::vector<uint8_t>> shadow = std::make_shared<std::vector<uint8_t>>();
    size_t definedBytes = 0; // the shadow's first bytes written by the last update: the rest is discarded
    uint64_t ringFrame = 0;
    size_t ringOffset = 0;
};

class GlShader : public DeviceShader {
public:
    ~GlShader() override
    {
        if (shader)
            glDeleteShader(shader);
        if (program)
            glDeleteProgram(program);
    }
    mutable GLuint shader = 0;  // the compiled stage
    mutable GLuint program = 0; // pixel shaders: the program linked with their vertex shader
    // Made on a thread without a context: compiled and linked when first bound.
    GLenum stage = GL_VERTEX_SHADER;
    mutable std::vector<uint8_t> source;
    const GlShader* vertexShader = nullptr; // a deferred pixel shader's partner
    mutable bool failed = false;
};

// Vertex arrays are not shared between contexts: each layout makes its own on the main
// thread when it is first drawn with.
class GlInputLayout : public DeviceInputLayout {
public:
    ~GlInputLayout() override
    {
        if (vertexArray)
            glDeleteVertexArrays(1, &vertexArray);
    }
    mutable GLuint vertexArray = 0;
};

class GlSampler : public DeviceSampler {
public:
    ~GlSampler() override
    {
        if (id)
            glDeleteSamplers(1, &id);
    }
    mutable GLuint id = 0; // made when first bound if created without a context
};

class GlTexture : public DeviceTexture {
public:
    ~GlTexture() override
    {
        if (id)
            glDeleteTextures(1, &id);
    }
    mutable GLuint id = 0;
    mutable Image pending;
};

constexpr GLint kFogTextureUnit = 1;

GLuint CompileStage(GLenum stage, std::span<const uint8_t> source)
{
    return Dravo::CompileStage(stage, std::string_view(reinterpret_cast<const char*>(source.data()), source.size()));
}

// Uniform blocks by name to the constant buffer slots; the texture is read from unit 0.
void BindBlocks(GLuint program)
{
    const std::pair<const char*, GLuint> blocks[] = {{"Frame", kFrameSlot}, {"Model", kModelSlot}, {"Joints", kJointSlot}};
    for (const auto& [name, slot] : blocks) {
        const GLuint index = glGetUniformBlockIndex(program, name);
        if (index != GL_INVALID_INDEX)
            glUniformBlockBinding(program, index, slot);
    }
}

// The texture units of the model pixel shader's samplers: its base colour, and the fog map.
void BindSamplerUnits(GLuint program)
{
    const GLint fogMap = glGetUniformLocation(program, "fogMap");
    if (fogMap < 0)
        return;
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    glUseProgram(program);
    glUniform1i(fogMap, kFogTextureUnit);
    glUseProgram(static_cast<GLuint>(current));
}

GLuint LinkProgram(GLuint vertex, GLuint pixel)
{
    const GLuint program = LinkStages(vertex, pixel);
    if (program) {
        BindBlocks(program);
        BindSamplerUnits(program);
    }
    return program;
}

void UploadTexture(const GlTexture& texture, const Image& image)
{
    glGenTextures(1, &texture.id);
    glBindTexture(GL_TEXTURE_2D, texture.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.rgba.data());
    // One level only: the sampler's mip filter then reads level 0.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
}

// The GL name of `texture` (0 for none), uploading its pixels first if they are still waiting.
GLuint TextureName(const DeviceTexture* texture)
{
    if (!texture)
        return 0;
    const auto& gl = static_cast<const GlTexture&>(*texture);
    if (!gl.id && !gl.pending.rgba.empty()) {
        UploadTexture(gl, gl.pending);
        gl.pending = Image{};
    }
    return gl.id;
}

GLuint UploadBuffer(D3DContext& context, BufferKind kind, const uint8_t* data, uint32_t byteSize)
{
    switch (kind) {
    case BufferKind::Vertex: return context.CreateVertexBuffer(data, 0, byteSize);
    case BufferKind::Index: return context.CreateIndexBuffer(reinterpret_cast<const uint32_t*>(data), byteSize / 4);
    case BufferKind::Instance: return context.CreateInstanceBuffer(data, byteSize, 1);
    case BufferKind::Constant: break;
    }
    // Constant buffers are dynamic like instance buffers, and report like them.
    return context.CreateInstanceBuffer(data, byteSize, 1);
}

// The buffer's name, uploading data kept from a thread without a context first.
GLuint BufferId(D3DContext& context, const DeviceBuffer* buffer)
{
    if (!buffer)
        return 0;
    auto* gl = const_cast<GlBuffer*>(static_cast<const GlBuffer*>(buffer));
    if (gl->isPending) {
        gl->id = UploadBuffer(context, gl->kind, gl->pending.data(), gl->byteSize);
        gl->pending = {};
        gl->isPending = false;
    }
    return gl->id;
}

} // namespace

bool GlDevice::CanCallGl() const
{
    return ready && (std::this_thread::get_id() == mainThread || loaderCurrent);
}

// ---------------------------------------------------------------------------------------
// Resources

std::unique_ptr<DeviceShader> GlDevice::CreateVertexShader(std::span<const uint8_t> source)
{
    if (!ready)
        return nullptr;
    auto shader = std::make_unique<GlShader>();
    shader->stage = GL_VERTEX_SHADER;
    if (!CanCallGl()) {
        shader->source.assign(source.begin(), source.end());
        return shader;
    }
    shader->shader = CompileStage(GL_VERTEX_SHADER, source);
    return shader->shader ? std::move(shader) : nullptr;
}

std::unique_ptr<DeviceShader> GlDevice::CreatePixelShader(std::span<const uint8_t> source,
                                                          const DeviceShader& vertexShader)
{
    if (!ready)
        return nullptr;
    auto shader = std::make_unique<GlShader>();
    shader->stage = GL_FRAGMENT_SHADER;
    const auto& vertex = static_cast<const GlShader&>(vertexShader);
    if (!CanCallGl() || !vertex.shader) {
        shader->source.assign(source.begin(), source.end());
        shader->vertexShader = &vertex;
        return shader;
    }
    shader->shader = CompileStage(GL_FRAGMENT_SHADER, source);
    if (!shader->shader)
        return nullptr;
    shader->program = LinkProgram(vertex.shader, shader->shader);
    return shader->program ? std::move(shader) : nullptr;
}

// Inputs come at fixed locations: model 0 position, 1 normal, 2 texcoord, 3 joints,
// 4 weights; particle 0 corner, 1 texcoord, 2 instance position.
std::unique_ptr<DeviceInputLayout> GlDevice::CreateInputLayout(InputLayoutKind kind, const DeviceShader&)
{
    if (!ready)
        return nullptr;
    auto layout = std::make_unique<GlInputLayout>();
    layout->kind = kind;
    return layout;
}

std::unique_ptr<DeviceBuffer> GlDevice::CreateConstantBuffer(std::span<const uint8_t> initial)
{
    if (!ready)
        return nullptr;
    auto buffer = std::make_unique<GlBuffer>();
    buffer->kind = BufferKind::Constant;
    buffer->byteSize = static_cast<uint32_t>(initial.size());
    buffer->shadow->assign(initial.begin(), initial.end());
    buffer->definedBytes = initial.size();
    return buffer;
}

namespace {

void MakeSampler(const GlSampler& sampler)
{
    glGenSamplers(1, &sampler.id);
    // Textures have one level, so a mip filter would read level 0 as plain bilinear filtering
    // does; asking for it anyway costs a level-of-detail computation per pixel on a software
    // rasteriser.
    glSamplerParameteri(sampler.id, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glSamplerParameteri(sampler.id, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(sampler.id, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glSamplerParameteri(sampler.id, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glSamplerParameteri(sampler.id, GL_TEXTURE_WRAP_R, GL_REPEAT);
    glSamplerParameterf(sampler.id, GL_TEXTURE_LOD_BIAS, 0.0f);
    glSamplerParameterf(sampler.id, GL_TEXTURE_MIN_LOD, 0.0f);
    glSamplerParameterf(sampler.id, GL_TEXTURE_MAX_LOD, FLT_MAX);
    glSamplerParameteri(sampler.id, GL_TEXTURE_COMPARE_MODE, GL_NONE);
    glSamplerParameteri(sampler.id, GL_TEXTURE_COMPARE_FUNC, GL_ALWAYS);
    const float border[4] = {0, 0, 0, 0};
    glSamplerParameterfv(sampler.id, GL_TEXTURE_BORDER_COLOR, border);
}

// Compiles and links a pixel shader made without a context; 0 when that fails (logged once).
GLuint ProgramOf(const GlShader& pixel)
{
    if (pixel.program || pixel.failed || !pixel.vertexShader)
        return pixel.program;
    const GlShader& vertex = *pixel.vertexShader;
    if (!vertex.shader && !vertex.failed) {
        vertex.shader = CompileStage(GL_VERTEX_SHADER, vertex.source);
        vertex.failed = vertex.shader == 0;
        vertex.source = {};
    }
    if (!pixel.shader && !vertex.failed)
        pixel.shader = CompileStage(GL_FRAGMENT_SHADER, pixel.source);
    pixel.source = {};
    if (vertex.shader && pixel.shader)
        pixel.program = LinkProgram(vertex.shader, pixel.shader);
    pixel.failed = pixel.program == 0;
    return pixel.program;
}

} // namespace

std::unique_ptr<DeviceSampler> GlDevice::CreateSampler()
{
    if (!ready)
        return nullptr;
    auto sampler = std::make_unique<GlSampler>();
    if (CanCallGl())
        MakeSampler(*sampler);
    return sampler;
}

namespace {

// Sizes past what a GL size holds are refused like an allocation the GPU cannot make.
bool FitsGl(BufferKind kind, uint64_t byteSize)
{
    if (byteSize <= static_cast<uint64_t>(INT32_MAX))
        return true;
    static const char* const kNames[] = {"vertex", "index", "instance", "instance"};
    std::cerr << "Error creating D3D " << kNames[static_cast<int>(kind)] << " Buffer. "
              << GlErrorText(GL_OUT_OF_MEMORY) << std::endl;
    return false;
}

std::unique_ptr<DeviceBuffer> MakeBuffer(D3DContext& context, bool canCallGl, BufferKind kind, const uint8_t* data,
                                         uint64_t byteSize)
{
    if (!FitsGl(kind, byteSize))
        return nullptr;
    auto buffer = std::make_unique<GlBuffer>();
    buffer->kind = kind;
    buffer->byteSize = static_cast<uint32_t>(byteSize);
    if (canCallGl) {
        buffer->id = UploadBuffer(context, kind, data, buffer->byteSize);
        if (!buffer->id)
            return nullptr;
    } else {
        buffer->pending.assign(data, data + byteSize);
        buffer->isPending = true;
    }
    return buffer;
}

} // namespace

std::unique_ptr<DeviceBuffer> GlDevice::CreateVertexBuffer(std::span<const uint8_t> data, uint32_t)
{
    if (!ready)
        return nullptr;
    return MakeBuffer(context, CanCallGl(), BufferKind::Vertex, data.data(), data.size());
}

std::unique_ptr<DeviceBuffer> GlDevice::CreateIndexBuffer(std::span<const uint32_t> indices)
{
    if (!ready)
        return nullptr;
    return MakeBuffer(context, CanCallGl(), BufferKind::Index, reinterpret_cast<const uint8_t*>(indices.data()),
                      indices.size_bytes());
}

std::unique_ptr<DeviceBuffer> GlDevice::CreateInstanceBuffer(std::span<const uint8_t> data, uint32_t count,
                                                             uint32_t elementSize)
{
    if (!ready)
        return nullptr;
    // The buffer is count x elementSize bytes; data fills what it can of it.
    const uint64_t byteSize = uint64_t{count} * elementSize;
    if (!FitsGl(BufferKind::Instance, byteSize))
        return nullptr;
    if (data.size() >= byteSize)
        return MakeBuffer(context, CanCallGl(), BufferKind::Instance, data.data(), byteSize);
    std::vector<uint8_t> initial(byteSize, 0);
    std::copy(data.begin(), data.end(), initial.begin());
    return MakeBuffer(context, CanCallGl(), BufferKind::Instance, initial.data(), byteSize);
}

std::unique_ptr<DeviceTexture> GlDevice::CreateTexture(const Image& image)
{
    if (!ready || image.width <= 0 || image.height <= 0)
        return nullptr;
    auto texture = std::make_unique<GlTexture>();
    texture->width = image.width;
    texture->height = image.height;
    if (CanCallGl())
        UploadTexture(*texture, image);
    else
        texture->pending = image;
    return texture;
}

// Orphans the old storage (the GPU may still read it) and writes the new bytes.
void GlDevice::UpdateBuffer(DeviceBuffer& buffer, std::span<const uint8_t> bytes)
{
    if (!ready)
        return;
    auto& gl = static_cast<GlBuffer&>(buffer);
    if (gl.kind == BufferKind::Constant) {
        gl.definedBytes = std::min(bytes.size(), gl.shadow->size());
        std::copy_n(bytes.begin(), gl.definedBytes, gl.shadow->begin());
        gl.ringFrame = 0;
        return;
    }
    const GLuint id = BufferId(context, &buffer);
    if (!id)
        return;
    const GLenum usage = GL_DYNAMIC_DRAW;
    glBindBuffer(GL_COPY_WRITE_BUFFER, id);
    glBufferData(GL_COPY_WRITE_BUFFER, buffer.byteSize, nullptr, usage);
    glBufferSubData(GL_COPY_WRITE_BUFFER, 0, static_cast<GLsizeiptr>(std::min<size_t>(bytes.size(), buffer.byteSize)),
                    bytes.data());
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
}

// ---------------------------------------------------------------------------------------
// Drawing

void GlDevice::BindShaders(const DeviceShader* vertexShader, const DeviceShader* pixelShader,
                           const DeviceInputLayout* layout, const DeviceSampler* sampler)
{
    boundProgram = 0;
    boundLayout = layout;
    if (!ready || !vertexShader || !pixelShader || !layout)
        return;
    boundProgram = ProgramOf(*static_cast<const GlShader*>(pixelShader));
    glUseProgram(boundProgram);
    GLuint samplerId = 0;
    if (sampler) {
        const auto& gl = static_cast<const GlSampler&>(*sampler);
        if (!gl.id)
            MakeSampler(gl);
        samplerId = gl.id;
    }
    glBindSampler(0, samplerId);
    glActiveTexture(GL_TEXTURE0);
}

// Appends to the ring without waiting, across frames: the ring gets new storage (the old one
// is orphaned) only when it is full, so no earlier draw still reads what is written, and
// constants that did not change since they were appended stay where they are. New storage
// every frame cost an allocation and clear of the whole ring per frame on a software rasteriser.
size_t GlDevice::AppendConstants(std::span<const uint8_t> bytes, size_t reserved)
{
    constexpr size_t kRingSize = size_t{4} << 20; // the first use clears it: kept small for the start
    if (!constantRing) {
        GLint alignment = 256;
        glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &alignment);
        ringAlignment = alignment > 0 ? static_cast<size_t>(alignment) : 256;
        glGenBuffers(1, &constantRing);
        ringSize = kRingSize;
    }
    glBindBuffer(GL_UNIFORM_BUFFER, constantRing);
    // The bound range is the whole buffer, also where only its first bytes are defined (a
    // skin's palette, of a block of 256 matrices): the ring holds room for all of it.
    reserved = std::max(reserved, bytes.size());
    if (ringOffset == 0 || ringOffset + reserved > ringSize) {
        glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(ringSize), nullptr, GL_STREAM_DRAW);
        ringOffset = 0;
        ++frameIndex; // whatever the old storage held must be appended again
    }
    const size_t offset = ringOffset;
    void* target = glMapBufferRange(GL_UNIFORM_BUFFER, static_cast<GLintptr>(offset),
                                    static_cast<GLsizeiptr>(bytes.size()),
                                    GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
    if (target) {
        std::memcpy(target, bytes.data(), bytes.size());
        glUnmapBuffer(GL_UNIFORM_BUFFER);
    }
    // Never 0 again, so only a full ring orphans.
    ringOffset = std::max<size_t>((offset + bytes.size() + ringAlignment - 1) / ringAlignment * ringAlignment, 1);
    return offset;
}

void GlDevice::BindConstantBuffer(int slot, const DeviceBuffer* buffer)
{
    if (!ready)
        return;
    const auto* gl = static_cast<const GlBuffer*>(buffer);
    const bool known = slot >= 0 && slot < kConstantSlots;
    if (!gl || gl->shadow->empty()) {
        glBindBufferBase(GL_UNIFORM_BUFFER, static_cast<GLuint>(slot), 0);
        if (known) {
            boundRanges[slot][0] = boundRanges[slot][1] = 0;
            boundConstants[slot] = {};
        }
        return;
    }
    auto& mutableBuffer = const_cast<GlBuffer&>(*gl);
    const uint64_t storage = frameIndex;
    const std::span<const uint8_t> defined(mutableBuffer.shadow->data(), mutableBuffer.definedBytes);
    if (mutableBuffer.ringFrame != frameIndex) {
        mutableBuffer.ringOffset = AppendConstants(defined, gl->byteSize);
        mutableBuffer.ringFrame = frameIndex;
    }
    BindRingRange(slot, mutableBuffer.ringOffset, gl->byteSize);
    if (known)
        boundConstants[slot] = {mutableBuffer.shadow, mutableBuffer.definedBytes};
    // New storage: the other slots' ranges now name bytes never written to it, so their
    // buffers are appended again and rebound before anything draws with them.
    if (frameIndex != storage) {
        for (int other = 0; other < kConstantSlots; ++other) {
            const auto& [bytes, definedBytes] = boundConstants[other];
            if (other == slot || !bytes)
                continue;
            BindRingRange(other, AppendConstants({bytes->data(), definedBytes}, bytes->size()),
                          static_cast<uint32_t>(bytes->size()));
        }
    }
}

void GlDevice::BindRingRange(int slot, size_t offset, uint32_t byteSize)
{
    glBindBufferRange(GL_UNIFORM_BUFFER, static_cast<GLuint>(slot), constantRing, static_cast<GLintptr>(offset),
                      static_cast<GLsizeiptr>(byteSize));
    if (slot >= 0 && slot < kConstantSlots) {
        // The ring's storage changes with frameIndex; together they name the bytes bound.
        boundRanges[slot][0] = static_cast<unsigned int>(frameIndex);
        boundRanges[slot][1] = static_cast<unsigned int>(offset + 1);
    }
}

void GlDevice::BindTexture(const DeviceTexture* texture)
{
    if (!ready)
        return;
    const GLuint id = TextureName(texture);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, id);
    boundTexture = id;
}

void GlDevice::BindFogTexture(const DeviceTexture* texture)
{
    if (!ready)
        return;
    const GLuint id = TextureName(texture);
    glActiveTexture(GL_TEXTURE0 + kFogTextureUnit);
    glBindTexture(GL_TEXTURE_2D, id);
    if (id) {
        // No sampler object on this unit: the texture's own state filters it.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    glActiveTexture(GL_TEXTURE0);
}

void GlDevice::UpdateTexture(DeviceTexture& texture, const Image& image)
{
    if (!ready || image.width != texture.width || image.height != texture.height ||
        image.rgba.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4)
        return;
    auto& gl = static_cast<GlTexture&>(texture);
    if (!gl.id) {
        gl.pending = image;
        return;
    }
    glBindTexture(GL_TEXTURE_2D, gl.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
    glBindTexture(GL_TEXTURE_2D, boundTexture);
}

void GlDevice::SetBlendState(BlendState state)
{
    if (!ready)
        return;
    if (state == BlendState::AlphaBlend)
        context.BindAlphaBlend();
    else
        context.BindOpaqueBlend();
    opaqueDepthWrites = state == BlendState::Opaque;
    hasLastDraw = false;
}

void GlDevice::SetDepthState(DepthState state)
{
    if (!ready)
        return;
    if (state == DepthState::ReadOnly)
        context.BindDepthReadOnly();
    else
        context.BindDefaultDepth();
    hasLastDraw = false;
}

namespace {

GLuint VertexArrayOf(const DeviceInputLayout& layout)
{
    const auto& gl = static_cast<const GlInputLayout&>(layout);
    if (!gl.vertexArray)
        glGenVertexArrays(1, &gl.vertexArray);
    return gl.vertexArray;
}

const void* Offset(size_t bytes)
{
    return reinterpret_cast<const void*>(bytes);
}

} // namespace

void GlDevice::DrawIndexed(const DeviceBuffer* vertices, const DeviceBuffer* indices, uint32_t indexCount,
                           uint32_t firstIndex)
{
    if (!ready || !boundProgram || !boundLayout || boundLayout->kind != InputLayoutKind::Model || !vertices ||
        !indices)
        return;
    const GLuint vertexBuffer = BufferId(context, vertices);
    const GLuint indexBuffer = BufferId(context, indices);
    // Never past the indices the buffer holds; their values were checked at load.
    const uint32_t held = indices->byteSize / 4;
    const uint32_t count = firstIndex < held ? std::min(indexCount, held - firstIndex) : 0;
    if (!vertexBuffer || !indexBuffer || count == 0)
        return;
    DrawKey key{boundProgram, vertexBuffer, indexBuffer, firstIndex, count, boundTexture, {}};
    std::copy(&boundRanges[0][0], &boundRanges[0][0] + 2 * kConstantSlots, &key.ranges[0][0]);
    if (hasLastDraw && key == lastDraw && opaqueDepthWrites)
        return;
    lastDraw = key;
    hasLastDraw = true;
    constexpr GLsizei kStride = 52;
    glBindVertexArray(VertexArrayOf(*boundLayout));
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kStride, Offset(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, kStride, Offset(12));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, kStride, Offset(24));
    glEnableVertexAttribArray(3);
    glVertexAttribIPointer(3, 4, GL_UNSIGNED_BYTE, kStride, Offset(32));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, kStride, Offset(36));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT, Offset(size_t{firstIndex} * 4));
    glBindVertexArray(0);
}

void GlDevice::DrawInstanced(const DeviceBuffer* quad, const DeviceBuffer* instances, uint32_t vertexCount,
                             uint32_t instanceCount)
{
    if (!ready || !boundProgram || !boundLayout || boundLayout->kind != InputLayoutKind::Particle || !quad ||
        !instances)
        return;
    const GLuint quadBuffer = BufferId(context, quad);
    const GLuint instanceBuffer = BufferId(context, instances);
    const uint32_t vertices = std::min(vertexCount, quad->byteSize / 20);
    const uint32_t count = std::min(instanceCount, instances->byteSize / 12);
    if (!quadBuffer || !instanceBuffer || vertices == 0)
        return;
    glBindVertexArray(VertexArrayOf(*boundLayout));
    glBindBuffer(GL_ARRAY_BUFFER, quadBuffer);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 20, Offset(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 20, Offset(12));
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, 12, Offset(0));
    glVertexAttribDivisor(2, 1);
    // A billboard is seen from whichever side it was turned to.
    glDisable(GL_CULL_FACE);
    glDrawArraysInstanced(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices), static_cast<GLsizei>(count));
    glEnable(GL_CULL_FACE);
    hasLastDraw = false;
    glBindVertexArray(0);
}

} // namespace Dravo
