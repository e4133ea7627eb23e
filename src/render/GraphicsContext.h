// GPU buffers behind opaque handles, for whoever keeps its own (particle emitters): the
// renderer's context implements it; tests hand in a recording stand-in.
#pragma once
#include <cstdint>
#include <memory>
#include <span>

namespace Dravo {

// An opaque GPU buffer; releasing the handle releases the buffer.
class GpuBuffer {
public:
    virtual ~GpuBuffer() = default;
};

class IGraphicsContext {
public:
    virtual ~IGraphicsContext() = default;

    // Immutable vertex buffer holding `data`; `count` elements (informational). Null on failure.
    virtual std::unique_ptr<GpuBuffer> CreateVertexBuffer(std::span<const uint8_t> data, uint32_t count) = 0;
    // CPU-writable vertex buffer of count x elementSize bytes, filled from `data`. Null on failure.
    virtual std::unique_ptr<GpuBuffer> CreateInstanceBuffer(std::span<const uint8_t> data, uint32_t count,
                                                            uint32_t elementSize) = 0;
};

} // namespace Dravo
