/*
 * Runs the renderer's frames, loads its assets and passes 2D drawing on to the device. Loading has
 * two steps: PrepareRenderables reads and decodes into records without the device, then
 * LoadPrepared makes shaders, bitmaps, textures and models from them. Between BeginFrame and
 * EndFrame the first scene draw opens the scene, and a record of the frame is kept so that the
 * next one can reuse the picture of an unchanged map. View and projection are stored transposed;
 * viewProjection is their untransposed product and must be rebuilt when either changes.
 */
#include "render/Renderer.h"

#include "assets/AssetManager.h"
#include "common/Text.h"
#include "gltf/GltfLoader.h"
#include "render/Image.h"
#include "render/PreparedRenderables.h"
#include "render/RenderDevice.h"
#include "render/RenderModel.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <vector>

namespace Dravo {

namespace {

// Every asset the renderer loads is read here, so that the asset manager's interface is
// met in one place. Throws "Failed to load asset <path>" when it cannot be read.
template <class Assets>
std::vector<uint8_t> ReadAsset(Assets* assets, const std::string& path)
{
    if (!assets)
        throw std::runtime_error("Failed to load asset <" + path + ">");
    if constexpr (requires { assets->LoadAsset(path); }) {
        // The result stays in a local while its bytes are copied out. Multiplying by the element
        // size keeps the byte count right for wider elements: 10 elements of 2 bytes give 20.
        const auto data = assets->LoadAsset(path);
        const auto* first = reinterpret_cast<const uint8_t*>(std::data(data));
        return std::vector<uint8_t>(first, first + std::size(data) * sizeof(*std::data(data)));
    } else {
        throw std::runtime_error("Failed to load asset <" + path + ">");
    }
}

// Integer rectangle edges are summed without overflow, then converted.
RectF IntRect(int32_t x, int32_t y, int32_t width, int32_t height)
{
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(int64_t{x} + width),
            static_cast<float>(int64_t{y} + height)};
}

} // namespace

// ---------------------------------------------------------------------------------------
// Frame and camera

void Renderer::Initialize(RenderSurface* window, bool fullscreen, int32_t width, int32_t height)
{
    device->Initialize(window, fullscreen);
    this->width = width;
    this->height = height;
    BuildProjection();
    // This first view takes the camera's position alone; its rotation enters with UpdateCamera.
    // viewProjection is computed again below because BuildProjection combined the projection with
    // the view held before this line.
    view = Transpose(Inverse(Translation(camera.position[0], camera.position[1], camera.position[2])));
    viewProjection = Multiply(Transpose(view), Transpose(projection));
}

// A frame whose last scene was the map alone draws offscreen even at 100 %, so that the
// picture is kept for the frames after it that show the same (an idle menu).
void Renderer::BeginFrame()
{
    frameStart = std::chrono::steady_clock::now();
    frameStarted = true;
    // A menu's unchanged map costs next to nothing once kept: it is drawn at full quality
    // whatever the frames of the match before asked for.
    if (autoQuality)
        scenePercent = lastScene.mapOnly ? 100 : sceneScale.Percent();
    SceneTarget target{SceneWidth(), SceneHeight(), false};
    target.offscreen = target.width > 0 && target.height > 0 && (scenePercent < 100 || lastScene.mapOnly);
    frameScene = {};
    frameScene.target = target;
    device->SetSceneTarget(target);
    device->BeginFrame();
}

// Must run after the camera's position or rotation changes for the change to show. The world
// matrix is the rotation with the position in the fourth row (row vectors), and its inverse is the
// view. Field of view and clip distances are taken in by BuildProjection instead.
void Renderer::UpdateCamera()
{
    const Quaternion q = QuaternionRollPitchYaw(camera.rotation[0] * kDegToRad, camera.rotation[1] * kDegToRad,
                                                camera.rotation[2] * kDegToRad);
    Float4x4 world = RotationQuaternion(q);
    world.m[3][0] = camera.position[0];
    world.m[3][1] = camera.position[1];
    world.m[3][2] = camera.position[2];
    view = Transpose(Inverse(world));
    viewProjection = Multiply(Transpose(view), Transpose(projection));
}

// The time is taken after the device has ended the frame, so it includes presenting. frameStarted
// keeps a call without a BeginFrame from adding a time measured from an old start.
bool Renderer::EndFrame()
{
    const bool presented = device->EndFrame();
    lastScene = frameScene;
    if (autoQuality && frameStarted)
        sceneScale.AddFrame(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - frameStart).count());
    frameStarted = false;
    return presented;
}

// 0 hands the scale to the controller, and BeginFrame then sets the percentage anew each frame.
// Other values fix it within kFloorPercent to 100, so 150 gives 100.
void Renderer::SetRenderQuality(int percent)
{
    autoQuality = percent == 0;
    if (!autoQuality)
        scenePercent = std::clamp(percent, SceneScaleController::kFloorPercent, 100);
    else
        scenePercent = sceneScale.Percent();
}

// At least one pixel of a window that has any.
int32_t Renderer::ScaledSize(int32_t size) const
{
    if (size <= 0)
        return 0;
    // Adding 50 rounds to the nearest pixel: 1081 at 90 % is (97290 + 50) / 100 = 973. The 64-bit
    // product keeps a large size from overflowing.
    return std::max<int32_t>(1, static_cast<int32_t>((int64_t{size} * scenePercent + 50) / 100));
}

// The first call in a frame opens the scene with nothing to reuse. Clearing mapOnly keeps the next
// frame from taking this picture for the map alone.
void Renderer::NoteSceneDraw()
{
    if (!frameScene.open) {
        frameScene.open = true;
        device->BeginScene(false);
    }
    frameScene.mapOnly = false;
}

// Opens the scene for a map drawn first and returns whether its kept picture can stand in for a
// new draw. When the scene is already open the map is not alone, so the answer is false.
bool Renderer::ReuseMapScene(const std::string& model)
{
    if (frameScene.open) {
        frameScene.mapOnly = false;
        return false;
    }
    frameScene.open = true;
    frameScene.mapOnly = true;
    frameScene.map = model;
    frameScene.view = view;
    frameScene.projection = projection;
    frameScene.fogGeneration = fogGeneration;
    const auto same = [](const Float4x4& a, const Float4x4& b) { return std::memcmp(a.m, b.m, sizeof a.m) == 0; };
    // One difference in map, camera, projection, fog or target forces a fresh draw. The matrices
    // are compared bit by bit, so 0 and -0 differ, which costs no more than a redraw. The device's
    // own answer to BeginScene is the final one.
    const bool unchanged = lastScene.mapOnly && lastScene.map == model && same(lastScene.view, view) &&
                           same(lastScene.projection, projection) && lastScene.fogGeneration == fogGeneration &&
                           lastScene.target == frameScene.target && frameScene.target.offscreen;
    return device->BeginScene(unchanged);
}

void Renderer::Resize(int32_t width, int32_t height)
{
    device->Resize(width, height);
    this->width = width;
    this->height = height;
    BuildProjection();
}

void Renderer::SetFullscreen(bool fullscreen)
{
    device->SetFullscreen(fullscreen);
}

// A 0 x 0 frame (minimised window) gives a projection of non-numbers until the next resize.
void Renderer::BuildProjection()
{
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    projection = Transpose(PerspectiveFovRH(camera.fovY * kDegToRad, aspect, camera.nearZ, camera.farZ));
    viewProjection = Multiply(Transpose(view), Transpose(projection));
}

// ---------------------------------------------------------------------------------------
// Loading

void Renderer::LoadRenderables(AssetManager* assets, const RenderableList& list)
{
    LoadPrepared(*PrepareRenderables(assets, list));
}

void Renderer::LoadRenderablesFrom(const AssetReader& read, const RenderableList& list)
{
    LoadPrepared(*PrepareRenderables(read, list));
}

std::unique_ptr<PreparedRenderables> Renderer::PrepareRenderables(AssetManager* assets, const RenderableList& list)
{
    return PrepareRenderables([assets](const std::string& path) { return ReadAsset(assets, path); }, list);
}

// A bitmap that cannot be read is kept as its message and left out: drawing it then falls
// back to "GenericIcon" and the run goes on. Shaders, textures and models the game cannot do
// without throw, and the loading state ends the run with the message.
std::unique_ptr<PreparedRenderables> Renderer::PrepareRenderables(const AssetReader& read, const RenderableList& list)
{
    auto prepared = std::make_unique<PreparedRenderables>();
    prepared->particleShaders = {read("Shaders\\particle_vs.cso"), read("Shaders\\texture_ps.cso")};
    prepared->modelShaders = {read("Shaders\\GLBVertexShader.cso"), read("Shaders\\GLBPixelShader.cso")};
    // Optional: without them every mesh draws with the full shader.
    const auto readOptional = [&read](const char* path) {
        try {
            return read(path);
        } catch (const std::exception&) {
            return std::vector<uint8_t>{};
        }
    };
    prepared->rigidModelVertex = readOptional("Shaders\\GLBVertexShaderRigid.cso");
    prepared->unskinnedModelVertex = readOptional("Shaders\\GLBVertexShaderStatic.cso");
    for (const NamedAsset& row : list.bitmaps) {
        PreparedRenderables::Bitmap& bitmap = prepared->bitmaps.emplace_back();
        // Set before reading, so that a failed row keeps its name beside the message. An image
        // that is read but cannot be decoded leaves readError empty, and LoadPrepared treats the
        // two cases differently.
        bitmap.name = row.name;
        try {
            bitmap.image = DecodeImage(read(row.path));
        } catch (const std::exception& e) {
            bitmap.readError = e.what();
        }
    }
    for (const std::string& path : list.textures)
        prepared->textures.push_back({path, DecodeImage(read(path))});
    for (const NamedAsset& row : list.models) {
        PreparedRenderables::Model& model = prepared->models.emplace_back();
        model.name = row.name;
        model.model = LoadGltfModel(row.path, read(row.path));
        for (const auto& [index, material] : model.model->materials) {
            // The key is the address of the encoded bytes, so they must stay in place until
            // LoadPrepared has run. Materials with the same address share the first entry.
            if (!material.image.empty())
                model.images.emplace(material.image.data(), DecodeImage(material.image));
        }
    }
    return prepared;
}

void Renderer::LoadPrepared(const PreparedRenderables& prepared)
{
    // The destructor pairs EndLoading with BeginLoading, so loading also ends when a step below
    // throws.
    struct LoadingScope {
        RenderDevice& device;
        explicit LoadingScope(RenderDevice& device) : device(device) { device.BeginLoading(); }
        ~LoadingScope() { device.EndLoading(); }
    } scope(*device);

    CreateParticleShaders(prepared.particleShaders.vertex, prepared.particleShaders.pixel);
    CreateModelShaders(prepared.modelShaders.vertex, prepared.modelShaders.pixel);
    CreateModelShaderVariant(MeshSkinning::Rigid, prepared.rigidModelVertex, prepared.modelShaders.pixel);
    CreateModelShaderVariant(MeshSkinning::None, prepared.unskinnedModelVertex, prepared.modelShaders.pixel);
    // An unread bitmap gets no entry here, so DrawBitmap can fall back for it; an undecodable one
    // gets a null entry and draws nothing. A name already present keeps its bitmap.
    for (const PreparedRenderables::Bitmap& bitmap : prepared.bitmaps) {
        if (!bitmap.readError.empty())
            std::cerr << bitmap.readError << std::endl;
        else if (!bitmaps.contains(bitmap.name))
            bitmaps.emplace(bitmap.name, bitmap.image ? device->CreateBitmap(*bitmap.image) : nullptr);
    }
    for (const PreparedRenderables::Texture& texture : prepared.textures) {
        if (!textures.contains(texture.key))
            textures.emplace(texture.key, texture.image ? device->CreateTexture(*texture.image) : nullptr);
    }
    for (const PreparedRenderables::Model& model : prepared.models) {
        AddModel(model.name, *model.model, [&](std::span<const uint8_t> bytes) -> std::unique_ptr<DeviceTexture> {
            // The address of the bytes finds the image decoded during preparation. An entry
            // without an image means that decoding failed, and it is not tried again; an address
            // not found is decoded now.
            const auto decoded = model.images.find(bytes.data());
            if (decoded == model.images.end())
                return LoadTexture(bytes);
            return decoded->second ? device->CreateTexture(*decoded->second) : nullptr;
        });
    }
}

std::unique_ptr<DeviceBitmap> Renderer::LoadBitmap(std::span<const uint8_t> bytes)
{
    const std::optional<Image> image = DecodeImage(bytes);
    if (!image)
        return nullptr;
    return device->CreateBitmap(*image);
}

// The name is checked before decoding, so a duplicate costs no work. Undecodable bytes still take
// the name with a null bitmap: later AddBitmap calls for it are ignored, while SetBitmap replaces
// it.
void Renderer::AddBitmap(const std::string& name, std::span<const uint8_t> bytes)
{
    if (bitmaps.contains(name))
        return;
    bitmaps.emplace(name, LoadBitmap(bytes));
}

// The new bitmap is created before the entry is touched, so if the device throws, the old one
// stays.
void Renderer::SetBitmap(const std::string& name, const Image& image)
{
    bitmaps[name] = device->CreateBitmap(image);
}

bool Renderer::HasBitmap(const std::string& name) const
{
    const auto found = bitmaps.find(name);
    return found != bitmaps.end() && found->second;
}

// ---------------------------------------------------------------------------------------
// 2D

void Renderer::DrawBitmap(float x, float y, float width, float height, std::string name)
{
    DrawBitmap(x, y, width, height, std::move(name), Color3{1.0f, 1.0f, 1.0f});
}

void Renderer::DrawBitmap(float x, float y, float width, float height, std::string name, Color3 tint)
{
    auto found = bitmaps.find(name);
    if (found == bitmaps.end())
        found = bitmaps.find("GenericIcon");
    if (found == bitmaps.end() || !found->second)
        return;
    device->DrawBitmap(found->first, *found->second, {x, y, x + width, y + height}, tint);
}

void Renderer::DrawRect(int32_t x, int32_t y, int32_t width, int32_t height, Color3 color)
{
    device->DrawRect(IntRect(x, y, width, height), color);
}

void Renderer::FillRect(int32_t x, int32_t y, int32_t width, int32_t height, Color3 color)
{
    device->FillRect(IntRect(x, y, width, height), color);
}

void Renderer::FillShape(const Point2* points, int32_t count, Color3 color)
{
    // Tested before the cast below, so a negative count never turns into a huge size.
    if (count < 2) {
        std::cerr << "Failed to draw shape: cannot draw shape from 1 point only" << std::endl;
        return;
    }
    if (!points)
        return;
    device->FillShape({points, static_cast<size_t>(count)}, color);
}

// Covers the part of a 48 x 48 ability icon still cooling down: a polygon from the centre
// whose moving point sweeps clockwise from the top centre as `remaining` falls to 0. The
// sweep offsets are fixed pixels (24 per eighth on the top edge, 49 per quarter on the
// others) and do not scale with the size.
void Renderer::DrawCooldown(float x, float y, float width, float height, float remaining)
{
    const float e = remaining;
    const float cx = x + width * 0.5f;
    const float cy = y + height * 0.5f;
    const float r = x + width;
    const float b = y + height;
    const Color3 blue{0.0f, 0.0f, 1.0f};

    // Each polygon runs from the centre to the moving point, then clockwise over the corners still
    // covered to the top centre. At 48 x 48, 0.95 puts the point 0.05 * 192 = 9.6 pixels right of
    // the centre. 0.875 falls to the next case with offset 0, the top right corner, where this
    // edge ends.
    if (e > 0.875f) {
        const Point2 points[] = {{cx, cy}, {static_cast<float>(cx + (1.0 - e) * 192.0), y}, {r, y}, {r, b},
                                 {x, b},   {x, y},                                          {cx, y}};
        FillShape(points, 7, blue);
    } else if (e > 0.625f) {
        const Point2 points[] = {{cx, cy}, {r, static_cast<float>(y + (0.875 - e) * 196.0)}, {r, b}, {x, b},
                                 {x, y},   {cx, y}};
        FillShape(points, 6, blue);
    } else if (e > 0.375f) {
        const Point2 points[] = {{cx, cy}, {static_cast<float>(r - (0.625 - e) * 196.0), b}, {x, b}, {x, y},
                                 {cx, y}};
        FillShape(points, 5, blue);
    } else if (e > 0.125f) {
        const Point2 points[] = {{cx, cy}, {x, b - (0.375f - e) * 196.0f}, {x, y}, {cx, y}};
        FillShape(points, 4, blue);
    } else if (e > 0.0f) {
        // The last eighth runs from the top left corner back to the centre: 0.0625 gives 12 pixels
        // from the left. At 0 or below nothing is drawn.
        const Point2 points[] = {{cx, cy}, {x + (0.125f - e) * 192.0f, y}, {cx, y}};
        FillShape(points, 3, blue);
    }
}

void Renderer::DrawText(int32_t x, int32_t y, int32_t width, int32_t height, std::string text)
{
    DrawText(x, y, width, height, Color3{1.0f, 1.0f, 1.0f}, std::move(text));
}

void Renderer::DrawText(int32_t x, int32_t y, int32_t width, int32_t height, Color3 color, std::string text)
{
    device->DrawText(IntRect(x, y, width, height), color, text);
}

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx), so the cut never splits one.
// With room for two, the bytes 41 C3 A9 62 are cut before 62, leaving three bytes. A negative
// width fits nothing. The result points into the caller's text, which must outlive it.
std::string_view Renderer::FitText(std::string_view text, int32_t width)
{
    const int32_t fits = std::max(width, 0) / kTextAdvance;
    int32_t characters = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue; // inside a character
        if (characters == fits)
            return text.substr(0, i);
        ++characters;
    }
    return text;
}

int32_t Renderer::TextWidth(std::string_view text)
{
    return static_cast<int32_t>(CountCharacters(text)) * kTextAdvance;
}

// Draws one line from the left edge x, cut to the characters that fit. Leading spaces stay and
// shift the text; a line of spaces alone draws nothing.
void Renderer::DrawTextLine(int32_t x, int32_t y, int32_t width, int32_t height, Color3 color, std::string_view text)
{
    std::string_view line = FitText(text, width);
    // The device centres a line without its trailing spaces: a box as wide as the rest puts it
    // at the left edge.
    while (!line.empty() && line.back() == ' ')
        line.remove_suffix(1);
    if (line.empty())
        return;
    device->DrawText(IntRect(x, y, TextWidth(line), height), color, std::string(line));
}

} // namespace Dravo
