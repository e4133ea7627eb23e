// The one object every screen draws through: frame, camera, 2D interface and 3D scene.
// It draws through the RenderDevice it is given: the OpenGL one (render/gl/GlBackend.h) in
// the game, a RecordingDevice in tests that run without a window.
#pragma once
#include "render/GraphicsContext.h"
#include "render/RenderDevice.h"
#include "render/RenderTypes.h"
#include "render/SceneScale.h"
#include "render/math/Math.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Dravo {

class AssetManager;
class DeviceBitmap;
struct Image;
class DeviceTexture;
class IGraphicsContext;
class RenderDevice;
class RenderSurface;
struct GltfModel;
struct ModelShaderSet;
struct ParticleShaderSet;
struct PreparedRenderables;
struct RenderModel;
enum class MeshSkinning : uint8_t;

// The fog over the ground: a grid of square cells, row 0 along maxZ with z falling row by row,
// and one byte of light per cell (0 fogged, 255 clear), row by row.
struct GroundFog {
    float minX = 0.0f, maxZ = 0.0f, cellSize = 0.0f;
    int32_t columns = 0, rows = 0;
    std::span<const uint8_t> light;
};

// A model's lighter level may be drawn while it strays from the full mesh by at most this many
// pixels on screen. At 3 a fight at the default camera differs from its full-mesh picture in
// about 0.03 % of the pixels (the screenshots allow 0.2 %); at 4 already in 0.1 %.
constexpr float kLevelErrorPixels = 3.0f;

// One model to draw, posed by its clip.
struct ModelInstance {
    std::string renderable;   // model cache key; empty draws nothing
    Float3 position;          // world units
    Float3 rotation;          // degrees: pitch, yaw, roll
    std::string animation;    // clip name; empty (no clip yet) draws the bind pose
    float animationTime = 0;  // milliseconds since the clip started
    float opacity = 1.0f;     // below 1 blends the model over what is behind it (fading out)
};

// One particle emitter to draw: its transform inputs, buffers, texture and particles.
struct EmitterInstance {
    Float3 position;     // world
    Float3 rotation;     // degrees
    Float3 scale{1.0f, 1.0f, 1.0f};
    Float3 staticAngles; // degrees, used instead of facing the camera when the flag is set
    bool hasStaticAngles = false;
    GpuBuffer* quadBuffer = nullptr;     // 20-byte vertices (x, y, z, u, v)
    GpuBuffer* instanceBuffer = nullptr; // room for the particles' 12-byte positions; rewritten
    std::string texture;                       // texture cache key
    std::vector<Float3> particles;       // positions in emitter space; drawing sorts them
    // How far a quad's corners reach from its particle (emitter space), for leaving out what
    // the camera cannot see; infinite: never left out.
    float cornerReach = INFINITY;
};

// A renderer cache entry: its key and the asset it is read from.
struct NamedAsset {
    std::string name;
    std::string path;
};

// What loading reads into the caches, in this order: the caller's content (the game's tables
// in the client), never a list of the renderer's own.
struct RenderableList {
    std::vector<NamedAsset> bitmaps;  // 2D bitmaps; one that cannot be read is logged and left out
    std::vector<std::string> textures; // particle textures, keyed by their asset path
    std::vector<NamedAsset> models;    // glTF models by renderable name

    // The list of a caller's tables: rows with `name` and `path` for the bitmaps and models,
    // asset paths for the textures.
    template <class BitmapRows, class TexturePaths, class ModelRows>
    static RenderableList From(const BitmapRows& bitmapRows, const TexturePaths& texturePaths,
                               const ModelRows& modelRows)
    {
        RenderableList list;
        for (const auto& row : bitmapRows)
            list.bitmaps.push_back({row.name, row.path});
        for (const auto& path : texturePaths)
            list.textures.emplace_back(path);
        for (const auto& row : modelRows)
            list.models.push_back({row.name, row.path});
        return list;
    }
};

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

    // Draws through the given device (the OpenGL device, or a RecordingDevice).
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

    // Render quality: the 3D scene is drawn at `percent` (50 to 100, clamped) of the window's
    // width and height and stretched over the window; the 2D stays at full resolution. 0 leaves
    // it to the game (the default): a SceneScaleController fed with each frame's work, from
    // BeginFrame to the end of EndFrame. Takes effect from the next frame.
    void SetRenderQuality(int percent);
    bool IsRenderQualityAuto() const { return autoQuality; }
    // The percent the current (or next) frame's scene is drawn at.
    int RenderPercent() const { return scenePercent; }
    // The scene's size in pixels at that percent (the window's at 100 %).
    int32_t SceneWidth() const { return ScaledSize(width); }
    int32_t SceneHeight() const { return ScaledSize(height); }

    // Loads the shader sets and the bitmaps, textures and models of `list` from the mounted
    // archives. Runs once, on the loading thread; everything it creates is complete when it
    // returns. A bitmap whose asset cannot be read is logged and left out; a shader, texture
    // or model asset that cannot be read or parsed throws (the run ends with it).
    void LoadRenderables(AssetManager* assets, const RenderableList& list);
    // The same with any source of asset bytes; read throws when an asset cannot be read.
    using AssetReader = std::function<std::vector<uint8_t>(const std::string& path)>;
    void LoadRenderablesFrom(const AssetReader& read, const RenderableList& list);
    // The device-free half of loading: reads the shaders and every asset of `list`, parses the
    // models and decodes the images (any thread, no device needed). Throws as LoadRenderables
    // does.
    static std::unique_ptr<PreparedRenderables> PrepareRenderables(const AssetReader& read, const RenderableList& list);
    static std::unique_ptr<PreparedRenderables> PrepareRenderables(AssetManager* assets, const RenderableList& list);
    // The other half: creates the shader sets, bitmaps, textures and models from it and logs
    // what could not be read or used, as LoadRenderables does.
    void LoadPrepared(const PreparedRenderables& prepared);

    // Creates the particle or model shader set from shader sources; a failed step prints its
    // line to standard output and leaves the rest of the set empty.
    void CreateParticleShaders(std::span<const uint8_t> vertexSource, std::span<const uint8_t> pixelSource);
    void CreateModelShaders(std::span<const uint8_t> vertexSource, std::span<const uint8_t> pixelSource);
    // Adds to the model set a lighter vertex shader for meshes of one kind of skinning (with
    // its own build of the pixel shader). Meshes of a kind without one, or whose variant did
    // not build (one line to standard error), draw with the set's own shaders.
    void CreateModelShaderVariant(MeshSkinning skinning, std::span<const uint8_t> vertexSource,
                                  std::span<const uint8_t> pixelSource);
    // Decodes a BMP or PNG into an RGBA8 texture; null when decoding fails (no message).
    std::unique_ptr<DeviceTexture> LoadTexture(std::span<const uint8_t> bytes);
    // Decodes and caches a texture under key; an existing entry is kept.
    void AddTexture(const std::string& key, std::span<const uint8_t> bytes);
    bool HasTexture(const std::string& key) const;
    // Loads the glTF model at path and caches it under name. Read and parse errors throw; a
    // model the renderer cannot draw (a skin over 256 joints, a joint naming a missing node,
    // an index past its vertices) is logged and left out.
    void LoadModel(const std::string& name, const std::string& path, const AssetReader& read);
    // The same from a loaded model; false (logged) when it is rejected.
    bool AddModel(const std::string& name, const GltfModel& model);
    // The same with the textures made by loadTexture from a material's encoded image.
    using ModelTextureLoader = std::function<std::unique_ptr<DeviceTexture>(std::span<const uint8_t>)>;
    bool AddModel(const std::string& name, const GltfModel& model, const ModelTextureLoader& loadTexture);
    bool HasModel(const std::string& name) const;
    // True when the cached model `model` has the clip `clip`.
    bool HasClip(const std::string& model, const std::string& clip) const;

    // Decodes a BMP or PNG for 2D drawing; null when decoding fails (no message).
    std::unique_ptr<DeviceBitmap> LoadBitmap(std::span<const uint8_t> bytes);
    // Decodes and caches a bitmap under name; an existing entry is kept, a failed decode
    // stores a null entry that draws nothing.
    void AddBitmap(const std::string& name, std::span<const uint8_t> bytes);
    // Caches the decoded pixels under name, in place of any bitmap there (main thread).
    void SetBitmap(const std::string& name, const Image& image);
    // True when the cache holds a usable bitmap under name.
    bool HasBitmap(const std::string& name) const;

    // 2D, in pixels from the top-left corner, painted in call order over the 3D scene.
    void DrawBitmap(float x, float y, float width, float height, std::string name);
    // The same with the bitmap's colour multiplied by the tint.
    void DrawBitmap(float x, float y, float width, float height, std::string name, Color3 tint);
    void DrawRect(int32_t x, int32_t y, int32_t width, int32_t height, Color3 color);
    void FillRect(int32_t x, int32_t y, int32_t width, int32_t height, Color3 color);
    void FillShape(const Point2* points, int32_t count, Color3 color);
    void DrawCooldown(float x, float y, float width, float height, float remaining);
    void DrawText(int32_t x, int32_t y, int32_t width, int32_t height, std::string text);
    void DrawText(int32_t x, int32_t y, int32_t width, int32_t height, Color3 color, std::string text);
    // One line of text from the box's left edge, centred up and down: the characters that would
    // pass the right edge are left out, so the text never leaves its box.
    void DrawTextLine(int32_t x, int32_t y, int32_t width, int32_t height, Color3 color, std::string_view text);
    // The 2D text's font is monospaced: every character advances this many pixels.
    static constexpr int32_t kTextAdvance = 9;
    // The longest start of `text` (whole characters) that fits `width` pixels on one line.
    static std::string_view FitText(std::string_view text, int32_t width);
    // How wide `text` is on one line, in pixels.
    static int32_t TextWidth(std::string_view text);

    // 3D scene, drawn before the frame's 2D. DrawMap draws the cached `model` unposed, last node
    // first (nothing when it is not cached); DrawModel draws a cached model posed by its clip.
    void DrawMap(const std::string& model);
    // The fog over the ground from now on: each later DrawMap darkens and greys the ground by
    // the light of the cell under each pixel, blended between cells. Null, or a fog whose light
    // does not hold columns x rows bytes, draws the ground clear.
    void SetGroundFog(const GroundFog* fog);
    bool HasGroundFog() const { return groundFog.columns > 0; }
    void DrawModel(const ModelInstance& object);
    // How far (pixels) a lighter level of a model may stray from its full mesh; 0 draws the
    // full meshes only.
    void SetLevelErrorPixels(float pixels) { levelErrorPixels = pixels; }
    // One instanced draw: particles sorted far to near, alpha-blended, depth read-only.
    void DrawEmitter(EmitterInstance& emitter);

    // Creates the GPU buffers of particle emitters (main thread).
    IGraphicsContext* GetGraphicsContext();

    // The camera matrices, each stored transposed (ready for a shader's constant block).
    const Float4x4& GetProjection() const { return projection; }
    const Float4x4& GetView() const { return view; }
    int32_t GetWidth() const { return width; }
    int32_t GetHeight() const { return height; }
    RenderDevice* GetDevice() { return device.get(); }

private:
    class GraphicsContext;

    int32_t ScaledSize(int32_t size) const;
    // Opens the frame's scene on the device (once a frame) before a model or emitter draws,
    // after which the frame is no longer the map alone.
    void NoteSceneDraw();
    // At a frame's first DrawMap: true when it shows exactly what the last frame's scene
    // showed (that map alone, same camera, projection, size and fog) and the device kept that
    // picture, which then stands in for drawing it again.
    bool ReuseMapScene(const std::string& model);

    // What a frame's 3D scene holds, to tell whether the next frame's is the same picture.
    struct SceneRecord {
        bool open = false;    // the device's scene was opened this frame
        bool mapOnly = false; // one DrawMap and no other 3D draw
        std::string map;
        Float4x4 view;
        Float4x4 projection;
        uint64_t fogGeneration = 0;
        SceneTarget target;
    };
    SceneRecord frameScene;
    SceneRecord lastScene;
    uint64_t fogGeneration = 0; // grows with every SetGroundFog
    bool autoQuality = true;
    int scenePercent = 100;
    SceneScaleController sceneScale;
    std::chrono::steady_clock::time_point frameStart;
    bool frameStarted = false;

    void BuildProjection();
    bool BindModelShaders();
    void BindModelProgram(MeshSkinning skinning);
    // Whether anything within `reach` of `centre` may fall inside the view's sides.
    bool MayBeSeen(const Float3& centre, float reach) const;
    void DrawMesh(const RenderModel& model, int32_t meshIndex, const Float4x4& world);
    // Says, once per model and clip, that a draw asked for a clip the model lacks.
    void NoteUnknownClip(const std::string& model, const std::string& clip);

    std::unique_ptr<ParticleShaderSet> particleSet;
    std::unique_ptr<ModelShaderSet> modelSet;
    float levelErrorPixels = kLevelErrorPixels;
    GroundFog groundFog; // its light lives in fogTexture; no columns: no fog
    std::unique_ptr<DeviceTexture> fogTexture;
    std::map<std::string, std::unique_ptr<DeviceTexture>> textures;
    std::map<std::string, std::unique_ptr<RenderModel>> models;
    std::unique_ptr<GraphicsContext> graphicsContext;
    // Scratch of one draw, kept to reuse its memory.
    std::vector<Float4x4> globals;
    // The meshes one DrawModel has drawn, with the palette they were drawn with (a skin
    // index, or the bind pose); kept to reuse its storage.
    static constexpr int32_t kBindPosePalette = -1;
    std::vector<std::pair<int32_t, int32_t>> drawnMeshes;
    // The models and clips NoteUnknownClip has named.
    std::set<std::pair<std::string, std::string>> unknownClipsNoted;
    std::vector<float> distances;
    std::vector<size_t> drawOrder;
    std::vector<Float3> sorted;

    std::unique_ptr<RenderDevice> device;
    Float4x4 projection;
    Float4x4 view;
    Float4x4 viewProjection; // view x projection untransposed, kept with them for MayBeSeen
    int32_t width = 0;
    int32_t height = 0;
    // Written only by LoadRenderables before the loading thread reports it has finished.
    std::map<std::string, std::unique_ptr<DeviceBitmap>> bitmaps;
};

} // namespace Dravo
