// The one object every screen draws through: frame, camera, 2D interface and 3D scene.
// It draws through a RenderDevice: OpenGL by default, or any device handed in (tests
// hand in a RecordingDevice and run without a window).
#pragma once
#include "render/RenderTypes.h"
#include "render/math/Math.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Dravo {

class AssetManager;
class DeviceBitmap;
class GameObject;
class RenderDevice;
class RenderSurface;

// Eye of the 3D scene; the match writes position and reads everything.
struct Camera {
    float position[3] = {2000.0f, 1500.0f, -800.0f};
    float rotation[3] = {-60.0f, 0.0f, 0.0f}; // degrees: x pitch, y yaw, z roll
    float fovY = 59.0f;                       // degrees
    float nearZ = 0.1f;
    float farZ = 100000.0f;
};

class Renderer {
public:
    Camera camera;

    // Draws with OpenGL into the surface given to Initialize.
    Renderer();
    // Draws through the given device (for example a RecordingDevice).
    explicit Renderer(std::unique_ptr<RenderDevice> device);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Frame and window operations (main thread). A failed initialisation is logged; later
    // operations then draw nothing.
    void Initialize(RenderSurface* window, bool fullscreen, int32_t width, int32_t height);
    void BeginFrame();
    void UpdateCamera(); // rebuilds the view from camera.position and camera.rotation
    bool EndFrame();     // false when the 2D pass failed and nothing was presented
    void Resize(int32_t width, int32_t height);
    void SetFullscreen(bool fullscreen);

    // Loads the bitmaps (later also shaders, textures and models) from the mounted archives.
    // Runs once, on the loading thread; everything it creates is complete when it returns.
    // A renderable whose asset cannot be read is logged and left out.
    void LoadRenderables(AssetManager* assets);
    // The same with any source of asset bytes; read throws when an asset cannot be read.
    using AssetReader = std::function<std::vector<uint8_t>(const std::string& path)>;
    void LoadRenderablesFrom(const AssetReader& read);

    // Decodes a BMP or PNG for 2D drawing; null when decoding fails (no message).
    std::unique_ptr<DeviceBitmap> LoadBitmap(std::span<const uint8_t> bytes);
    // Decodes and caches a bitmap under name; an existing entry is kept, a failed decode
    // stores a null entry that draws nothing.
    void AddBitmap(const std::string& name, std::span<const uint8_t> bytes);
    // True when the cache holds a usable bitmap under name.
    bool HasBitmap(const std::string& name) const;

    // 2D, in pixels from the top-left corner, painted in call order over the 3D scene.
    void DrawBitmap(float x, float y, float width, float height, std::string name);
    void DrawRect(int32_t x, int32_t y, int32_t width, int32_t height, Color3 color);
    void FillRect(int32_t x, int32_t y, int32_t width, int32_t height, Color3 color);
    void FillShape(const Point2* points, int32_t count, Color3 color);
    void DrawCooldown(float x, float y, float width, float height, float remaining);
    void DrawText(int32_t x, int32_t y, int32_t width, int32_t height, std::string text);
    void DrawText(int32_t x, int32_t y, int32_t width, int32_t height, Color3 color, std::string text);

    // 3D scene.
    void DrawMap();
    void DrawObject(GameObject* object);

    // The camera matrices, each stored transposed (ready for a shader's constant block).
    const Float4x4& GetProjection() const { return projection; }
    const Float4x4& GetView() const { return view; }
    int32_t GetWidth() const { return width; }
    int32_t GetHeight() const { return height; }
    RenderDevice* GetDevice() { return device.get(); }

private:
    void BuildProjection();

    std::unique_ptr<RenderDevice> device;
    Float4x4 projection;
    Float4x4 view;
    int32_t width = 0;
    int32_t height = 0;
    // Written only by LoadRenderables before the loading thread reports it has finished.
    std::map<std::string, std::unique_ptr<DeviceBitmap>> bitmaps;
};

} // namespace Dravo
