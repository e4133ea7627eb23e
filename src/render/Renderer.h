// The one object every screen draws through: frame, camera, 2D interface and 3D scene.
#pragma once
#include <cstdint>
#include <string>

namespace Dravo {

class AssetManager;
class GameObject;
class RenderSurface;

// Eye of the 3D scene; the match writes position and reads everything.
struct Camera {
    float position[3] = {2000.0f, 1500.0f, -800.0f};
    float rotation[3] = {-60.0f, 0.0f, 0.0f}; // degrees: x pitch, y yaw, z roll
    float fovY = 59.0f;                       // degrees
    float nearZ = 0.1f;
    float farZ = 100000.0f;
};

// Opaque colour of 2D drawing, each channel 0..1.
struct Color3 {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
};

struct Point2 {
    float x = 0.0f;
    float y = 0.0f;
};

class Renderer {
public:
    Camera camera;

    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Frame and window operations (main thread).
    void Initialize(RenderSurface* window, bool fullscreen, int32_t width, int32_t height);
    void BeginFrame();
    void UpdateCamera();
    bool EndFrame();
    void Resize(int32_t width, int32_t height);
    void SetFullscreen(bool fullscreen);

    // Loads shaders, bitmaps, textures and models from the mounted archives (loading thread).
    void LoadRenderables(AssetManager* assets);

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
};

} // namespace Dravo
