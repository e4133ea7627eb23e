// The Renderer's 3D half: shader sets, textures and models in the caches, model drawing with
// skeletal animation, and particle emitters as instanced camera-facing quads.
//
// Sections: construction, shader sets, textures and models (loading), models (drawing with
// the joint palette), particles (sorted instanced quads).
#include "render/Renderer.h"

#include "gltf/GltfLoader.h"
#include "gltf/GltfModel.h"
#include "render/Image.h"
#include "render/RenderDevice.h"
#include "render/RenderModel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iostream>
#include <numeric>
#include <stdexcept>

namespace Dravo {

// Both sets start with every field empty and every CPU copy zero.
struct ModelShaderSet {
    std::unique_ptr<DeviceShader> vertexShader;
    std::unique_ptr<DeviceShader> pixelShader;
    // Lighter programs by MeshSkinning (none for Blended); a kind without one draws with the
    // two above.
    struct Variant {
        std::unique_ptr<DeviceShader> vertexShader;
        std::unique_ptr<DeviceShader> pixelShader;
    };
    std::array<Variant, kMeshSkinningKinds> variants;
    const DeviceShader* boundPixelShader = nullptr; // the program DrawMesh bound since BindModelShaders
    std::unique_ptr<DeviceInputLayout> inputLayout;
    std::unique_ptr<DeviceSampler> sampler;
    std::unique_ptr<DeviceBuffer> frameBuffer; // projection, view
    std::array<Float4x4, 2> frameData{};
    std::unique_ptr<DeviceBuffer> modelBuffer; // world, fog
    // The Model block: the world matrix, then the ground's fog (the grid's min x and max z, one
    // over its width and depth; then 1 where the fog map applies, else 0, and the opacity).
    struct ModelConstants {
        Float4x4 world;
        float fogArea[4];
        float shade[4] = {0.0f, 1.0f, 0.0f, 0.0f};
    } modelData{};
    std::unique_ptr<DeviceBuffer> jointBuffer; // 256 skinning matrices
    std::array<Float4x4, kMaxJoints> jointData{};
    bool jointsInBindPose = false; // jointBuffer holds 256 identities, written whole
};

struct ParticleShaderSet {
    std::unique_ptr<DeviceBuffer> frameBuffer; // projection, view, billboard rotation
    std::array<Float4x4, 3> frameData{};
    std::unique_ptr<DeviceBuffer> modelBuffer; // emitter world
    Float4x4 modelData{};
    std::unique_ptr<DeviceSampler> sampler;
    std::unique_ptr<DeviceShader> vertexShader;
    std::unique_ptr<DeviceShader> pixelShader;
    std::unique_ptr<DeviceInputLayout> inputLayout;
};

// Hands particle emitters buffers from the renderer's device.
class Renderer::GraphicsContext : public IGraphicsContext {
public:
    explicit GraphicsContext(RenderDevice& device) : device(device) {}
    std::unique_ptr<GpuBuffer> CreateVertexBuffer(std::span<const uint8_t> data, uint32_t count) override
    {
        return device.CreateVertexBuffer(data, count);
    }
    std::unique_ptr<GpuBuffer> CreateInstanceBuffer(std::span<const uint8_t> data, uint32_t count,
                                                    uint32_t elementSize) override
    {
        return device.CreateInstanceBuffer(data, count, elementSize);
    }

private:
    RenderDevice& device;
};

namespace {

Float4x4 ZeroMatrix()
{
    Float4x4 m;
    std::memset(m.m, 0, sizeof m.m);
    return m;
}

template <class T>
std::span<const uint8_t> Bytes(const T& value)
{
    return {reinterpret_cast<const uint8_t*>(&value), sizeof value};
}

// Shader-set failures are printed as they are, without a line break.
void Say(const char* text)
{
    std::cout << text << std::flush;
}

// Rotation from angles in degrees (pitch about x, yaw about y, roll about z).
Float4x4 RotationDegrees(const Float3& degrees)
{
    return RotationQuaternion(
        QuaternionRollPitchYaw(degrees.x * kDegToRad, degrees.y * kDegToRad, degrees.z * kDegToRad));
}

// The message of a map lookup that finds nothing, as the game reports it.
[[noreturn]] void MissingKey()
{
    throw std::out_of_range("invalid map<K, T> key");
}

} // namespace

// The sets, caches and context are declared with incomplete types in Renderer.h: the
// Renderer is made and ended here, where they are complete.
Renderer::Renderer(std::unique_ptr<RenderDevice> device) : device(std::move(device)) {}

Renderer::~Renderer()
{
    // Everything the device created belongs to its context: it goes before the device.
    graphicsContext.reset();
    models.clear();
    textures.clear();
    modelSet.reset();
    particleSet.reset();
    bitmaps.clear();
    device.reset();
}

// ---------------------------------------------------------------------------------------
// Shader sets

void Renderer::CreateParticleShaders(std::span<const uint8_t> vertexSource, std::span<const uint8_t> pixelSource)
{
    particleSet = std::make_unique<ParticleShaderSet>();
    ParticleShaderSet& set = *particleSet;
    for (Float4x4& m : set.frameData)
        m = ZeroMatrix();
    set.modelData = ZeroMatrix();

    set.vertexShader = device->CreateVertexShader(vertexSource);
    if (!set.vertexShader)
        return Say("Failed to load color vertex shader!");
    set.pixelShader = device->CreatePixelShader(pixelSource, *set.vertexShader);
    if (!set.pixelShader)
        return Say("Failed to load color pixel shader!");
    set.inputLayout = device->CreateInputLayout(InputLayoutKind::Particle, *set.vertexShader);
    if (!set.inputLayout)
        Say("Failed to load color shader input layout!");
    set.frameBuffer = device->CreateConstantBuffer(Bytes(set.frameData));
    if (!set.frameBuffer)
        return Say("Failed to create color shader frame constant buffer!");
    set.modelBuffer = device->CreateConstantBuffer(Bytes(set.modelData));
    if (!set.modelBuffer)
        return Say("Failed to create color shader model constant buffer!");
    set.sampler = device->CreateSampler();
    if (!set.sampler)
        Say("Failed to create texture shader model sampler state!");
}

void Renderer::CreateModelShaders(std::span<const uint8_t> vertexSource, std::span<const uint8_t> pixelSource)
{
    modelSet = std::make_unique<ModelShaderSet>();
    ModelShaderSet& set = *modelSet;
    for (Float4x4& m : set.frameData)
        m = ZeroMatrix();
    set.modelData.world = ZeroMatrix();
    for (Float4x4& m : set.jointData)
        m = ZeroMatrix();

    set.vertexShader = device->CreateVertexShader(vertexSource);
    if (!set.vertexShader)
        return Say("Failed to load color vertex shader!");
    set.pixelShader = device->CreatePixelShader(pixelSource, *set.vertexShader);
    if (!set.pixelShader)
        return Say("Failed to load color pixel shader!");
    set.inputLayout = device->CreateInputLayout(InputLayoutKind::Model, *set.vertexShader);
    if (!set.inputLayout)
        Say("Failed to load color shader input layout!");
    set.frameBuffer = device->CreateConstantBuffer(Bytes(set.frameData));
    if (!set.frameBuffer)
        return Say("Failed to create test shader frame constant buffer!");
    set.modelBuffer = device->CreateConstantBuffer(Bytes(set.modelData));
    if (!set.modelBuffer)
        return Say("Failed to create test shader model constant buffer!");
    set.jointBuffer = device->CreateConstantBuffer(Bytes(set.jointData));
    if (!set.jointBuffer)
        return Say("Failed to create test shader model constant buffer!");
    set.sampler = device->CreateSampler();
    if (!set.sampler)
        Say("Failed to create texture shader model sampler state!");
}

void Renderer::CreateModelShaderVariant(MeshSkinning skinning, std::span<const uint8_t> vertexSource,
                                        std::span<const uint8_t> pixelSource)
{
    if (!modelSet || skinning == MeshSkinning::Blended || vertexSource.empty())
        return;
    ModelShaderSet::Variant variant;
    variant.vertexShader = device->CreateVertexShader(vertexSource);
    if (variant.vertexShader)
        variant.pixelShader = device->CreatePixelShader(pixelSource, *variant.vertexShader);
    if (!variant.pixelShader) {
        std::cerr << "The " << (skinning == MeshSkinning::Rigid ? "rigid" : "unskinned")
                  << " model vertex shader did not build: its meshes draw with the full one" << std::endl;
        return;
    }
    modelSet->variants[static_cast<size_t>(skinning)] = std::move(variant);
}

// ---------------------------------------------------------------------------------------
// Textures and models

std::unique_ptr<DeviceTexture> Renderer::LoadTexture(std::span<const uint8_t> bytes)
{
    const std::optional<Image> image = DecodeImage(bytes);
    if (!image)
        return nullptr;
    return device->CreateTexture(*image);
}

void Renderer::AddTexture(const std::string& key, std::span<const uint8_t> bytes)
{
    if (textures.contains(key))
        return;
    textures.emplace(key, LoadTexture(bytes));
}

bool Renderer::HasTexture(const std::string& key) const
{
    const auto found = textures.find(key);
    return found != textures.end() && found->second;
}

void Renderer::LoadModel(const std::string& name, const std::string& path, const AssetReader& read)
{
    const std::vector<uint8_t> bytes = read(path);
    const std::unique_ptr<GltfModel> model = LoadGltfModel(path, bytes);
    AddModel(name, *model);
}

bool Renderer::AddModel(const std::string& name, const GltfModel& model)
{
    return AddModel(name, model, [this](std::span<const uint8_t> bytes) { return LoadTexture(bytes); });
}

bool Renderer::AddModel(const std::string& name, const GltfModel& model, const ModelTextureLoader& loadTexture)
{
    if (models.contains(name))
        return true;
    try {
        models.emplace(name, BuildRenderModel(model, *device, loadTexture));
        return true;
    } catch (const std::runtime_error& e) {
        std::cerr << "Model <" << name << "> rejected: " << e.what() << std::endl;
        return false;
    }
}

bool Renderer::HasModel(const std::string& name) const
{
    return models.contains(name);
}

bool Renderer::HasClip(const std::string& model, const std::string& clip) const
{
    const auto found = models.find(model);
    return found != models.end() && found->second && found->second->animations.contains(clip);
}

IGraphicsContext* Renderer::GetGraphicsContext()
{
    if (!graphicsContext)
        graphicsContext = std::make_unique<GraphicsContext>(*device);
    return graphicsContext.get();
}

// ---------------------------------------------------------------------------------------
// Models

// Writes and binds the model shader set's frame constants; each mesh then binds the program
// for its skinning. False without a set.
bool Renderer::BindModelShaders()
{
    if (!modelSet)
        return false;
    ModelShaderSet& set = *modelSet;
    set.boundPixelShader = nullptr;
    set.frameData = {projection, view};
    if (set.frameBuffer)
        device->UpdateBuffer(*set.frameBuffer, Bytes(set.frameData));
    device->BindConstantBuffer(kFrameSlot, set.frameBuffer.get());
    return true;
}

// The program for meshes of `skinning`, unless it is already bound.
void Renderer::BindModelProgram(MeshSkinning skinning)
{
    ModelShaderSet& set = *modelSet;
    const ModelShaderSet::Variant& variant = set.variants[static_cast<size_t>(skinning)];
    const bool lighter = variant.pixelShader != nullptr;
    const DeviceShader* pixel = lighter ? variant.pixelShader.get() : set.pixelShader.get();
    if (set.boundPixelShader == pixel && pixel)
        return;
    device->BindShaders(lighter ? variant.vertexShader.get() : set.vertexShader.get(), pixel, set.inputLayout.get(),
                        set.sampler.get());
    set.boundPixelShader = pixel;
}

// Texture (when the material names one) and the indexed draw of one mesh placed by `world`;
// of a mesh in chunks, the runs of chunks the camera may see.
void Renderer::DrawMesh(const RenderModel& model, int32_t meshIndex, const Float4x4& world)
{
    const auto found = model.meshes.find(meshIndex);
    if (found == model.meshes.end())
        MissingKey();
    const RenderMesh* mesh = found->second.get();
    if (!mesh)
        return;
    BindModelProgram(mesh->skinning);
    if (mesh->material != -1 && mesh->material < static_cast<int64_t>(model.textures.size())) {
        const auto texture = model.textures.find(mesh->material);
        if (texture == model.textures.end())
            MissingKey();
        device->BindTexture(texture->second.get());
    }
    if (mesh->chunks.empty()) {
        device->DrawIndexed(mesh->vertexBuffer.get(), mesh->indexBuffer.get(), mesh->indexCount, 0);
        return;
    }
    uint32_t first = 0, count = 0;
    for (const MeshChunk& chunk : mesh->chunks) {
        if (MayBeSeen(TransformCoord(chunk.centre, world), chunk.radius)) {
            if (count == 0)
                first = chunk.firstIndex;
            count += chunk.indexCount;
            continue;
        }
        if (count != 0)
            device->DrawIndexed(mesh->vertexBuffer.get(), mesh->indexBuffer.get(), count, first);
        count = 0;
    }
    if (count != 0)
        device->DrawIndexed(mesh->vertexBuffer.get(), mesh->indexBuffer.get(), count, first);
}

void Renderer::DrawMap(const std::string& model)
{
    if (ReuseMapScene(model))
        return;
    const auto found = models.find(model);
    if (!BindModelShaders())
        return;
    ModelShaderSet& set = *modelSet;
    set.modelData.world = Float4x4{};
    const bool fogged = fogTexture && groundFog.columns > 0 && groundFog.rows > 0;
    if (fogged) {
        set.modelData.fogArea[0] = groundFog.minX;
        set.modelData.fogArea[1] = groundFog.maxZ;
        set.modelData.fogArea[2] = 1.0f / (groundFog.cellSize * static_cast<float>(groundFog.columns));
        set.modelData.fogArea[3] = 1.0f / (groundFog.cellSize * static_cast<float>(groundFog.rows));
    }
    set.modelData.shade[0] = fogged ? 1.0f : 0.0f;
    set.modelData.shade[1] = 1.0f;
    device->BindFogTexture(fogged ? fogTexture.get() : nullptr);
    if (set.modelBuffer)
        device->UpdateBuffer(*set.modelBuffer, Bytes(set.modelData));
    device->BindConstantBuffer(kModelSlot, set.modelBuffer.get());
    // Models drawn after the ground are never fogged.
    set.modelData.shade[0] = 0.0f;
    if (found == models.end())
        return;
    device->BeginObject(model);
    // Last node first: the ground comes first in the file and covers the whole view, so drawn
    // last its pixels under rocks and trees fail the depth test before they are shaded.
    const auto& nodes = found->second->nodes;
    for (auto node = nodes.rbegin(); node != nodes.rend(); ++node)
        DrawMesh(*found->second, node->second.mesh, Float4x4{});
}

void Renderer::SetGroundFog(const GroundFog* fog)
{
    ++fogGeneration;
    if (!fog || fog->columns <= 0 || fog->rows <= 0 || !(fog->cellSize > 0.0f) ||
        fog->light.size() != static_cast<size_t>(fog->columns) * static_cast<size_t>(fog->rows)) {
        groundFog = {};
        return;
    }
    const bool sameSize = fogTexture && groundFog.columns == fog->columns && groundFog.rows == fog->rows;
    groundFog = {fog->minX, fog->maxZ, fog->cellSize, fog->columns, fog->rows, {}};
    Image fogImage;
    fogImage.width = fog->columns;
    fogImage.height = fog->rows;
    fogImage.rgba.resize(fog->light.size() * 4);
    for (size_t cell = 0; cell < fog->light.size(); ++cell)
        std::fill_n(fogImage.rgba.begin() + static_cast<std::ptrdiff_t>(cell * 4), 4, fog->light[cell]);
    if (sameSize)
        device->UpdateTexture(*fogTexture, fogImage);
    else
        fogTexture = device->CreateTexture(fogImage);
}

// The four side planes of the view from view x projection (row vectors: clip = p M, kept
// whenever the camera or the projection changes), each
// as column w plus or minus column x or y. A sphere wholly behind one of them cannot show, so
// its model is neither posed nor drawn; non-numbers (a 0 x 0 window) never cull.
bool Renderer::MayBeSeen(const Float3& centre, float reach) const
{
    const Float4x4& m = viewProjection;
    for (const int axis : {0, 1}) {
        for (const float sign : {1.0f, -1.0f}) {
            float plane[4];
            for (int row = 0; row < 4; ++row)
                plane[row] = m.m[row][3] + sign * m.m[row][axis];
            const float length = std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
            const float distance = plane[0] * centre.x + plane[1] * centre.y + plane[2] * centre.z + plane[3];
            if (distance < -reach * length)
                return false;
        }
    }
    return true;
}

// A clip a model lacks stays asked for frame after frame, by every node: one line per model
// and clip says it.
void Renderer::NoteUnknownClip(const std::string& model, const std::string& clip)
{
    if (!unknownClipsNoted.emplace(model, clip).second)
        return;
    std::cerr << "GameObject attempting to play invalid animation <" << clip << ">" << std::endl;
}

void Renderer::DrawModel(const ModelInstance& object)
{
    NoteSceneDraw();
    if (object.renderable.empty())
        return;
    const auto found = models.find(object.renderable);
    if (found == models.end()) {
        std::cerr << "Unable to render object, renderable <" << object.renderable << "> not loaded" << std::endl;
        return;
    }
    const RenderModel& model = *found->second;
    // Twice the unposed reach leaves room for any clip's swing.
    if (!MayBeSeen(object.position, 2.0f * model.reach))
        return;
    if (!BindModelShaders())
        return;
    ModelShaderSet& set = *modelSet;
    device->BeginObject(object.renderable);

    Float4x4 world = RotationDegrees(object.rotation);
    world.m[3][0] = object.position.x;
    world.m[3][1] = object.position.y;
    world.m[3][2] = object.position.z;
    set.modelData.world = Transpose(world);
    set.modelData.shade[0] = 0.0f;
    const float opacity = std::clamp(object.opacity, 0.0f, 1.0f);
    set.modelData.shade[1] = opacity;
    const bool fading = opacity < 1.0f;
    if (fading)
        device->SetBlendState(BlendState::AlphaBlend);
    if (set.modelBuffer)
        device->UpdateBuffer(*set.modelBuffer, Bytes(set.modelData));
    device->BindConstantBuffer(kModelSlot, set.modelBuffer.get());

    const RenderAnimation* animation = nullptr;
    if (!object.animation.empty()) {
        const auto clip = model.animations.find(object.animation);
        animation = clip == model.animations.end() ? nullptr : &clip->second;
    }
    // Every node of one draw poses its skin at the same time, so each palette is built and
    // uploaded once per draw (a skin's meshes may be drawn by several nodes).
    int32_t paletteSkin = -1;
    bool unknownClipNoted = false;
    drawnMeshes.clear();
    // Nodes with lighter levels draw the lightest that looks the same at this size on screen.
    const float pixelsPerUnit = PixelsPerUnit(viewProjection, projection.m[1][1], height, object.position);
    for (const auto& [index, node] : model.nodes) {
        const int32_t meshIndex = ChooseMesh(node, pixelsPerUnit, levelErrorPixels);
        const auto mesh = model.meshes.find(meshIndex);
        if (mesh == model.meshes.end())
            MissingKey();
        if (!mesh->second)
            continue;
        const auto skin = model.skins.find(node.skin);
        const bool posed = animation && skin != model.skins.end();
        if (posed && paletteSkin != node.skin) {
            Pose pose;
            SampleAnimation(*animation, object.animationTime, pose);
            ComputeJointGlobals(skin->second, pose, globals);
            WriteSkinningPalette(skin->second, globals, set.jointData);
            // Only the entries the skin writes or the vertices read go to the device: a few
            // hundred bytes of the 16 KB block for the game's models.
            const size_t used =
                std::min(set.jointData.size(), std::max<size_t>({skin->second.joints.size(), model.jointsRead, 1}));
            if (set.jointBuffer)
                device->UpdateBuffer(*set.jointBuffer, Bytes(set.jointData).first(used * sizeof(Float4x4)));
            paletteSkin = node.skin;
            set.jointsInBindPose = false;
        } else if (!posed) {
            // No clip yet (a unit before its first), or one the model or this node's skin
            // lacks: the bind pose, in which every joint stands where its inverse bind matrix
            // undoes, so every entry is the identity. Never the palette of whatever was drawn
            // before, which changes with what the camera sees.
            if (!object.animation.empty() && !unknownClipNoted) {
                NoteUnknownClip(object.renderable, object.animation);
                unknownClipNoted = true;
            }
            if (!set.jointsInBindPose) {
                set.jointData.fill(Float4x4{});
                if (set.jointBuffer)
                    device->UpdateBuffer(*set.jointBuffer, Bytes(set.jointData));
                set.jointsInBindPose = true;
            }
            paletteSkin = -1;
        }
        device->BindConstantBuffer(kJointSlot, set.jointBuffer.get());
        const int32_t palette = posed ? node.skin : kBindPosePalette;
        // A node drawing a mesh this draw already drew with the same palette paints the same
        // triangles at the same depths, which the depth test (less) rejects: the picture is
        // the same without it. The game's models have every joint node drawing the one mesh.
        const std::pair<int32_t, int32_t> drawn{meshIndex, palette};
        if (std::find(drawnMeshes.begin(), drawnMeshes.end(), drawn) != drawnMeshes.end())
            continue;
        drawnMeshes.push_back(drawn);
        DrawMesh(model, meshIndex, world);
    }
    if (fading)
        device->SetBlendState(BlendState::Opaque);
}

// ---------------------------------------------------------------------------------------
// Particles

void Renderer::DrawEmitter(EmitterInstance& emitter)
{
    NoteSceneDraw();
    if (!particleSet)
        return;
    ParticleShaderSet& set = *particleSet;
    const float* eye = camera.position;

    Float4x4 world = RotationDegrees(emitter.rotation);
    const float scale[3] = {emitter.scale.x, emitter.scale.y, emitter.scale.z};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            world.m[row][column] *= scale[row];
    world.m[3][0] = emitter.position.x;
    world.m[3][1] = emitter.position.y;
    world.m[3][2] = emitter.position.z;

    // Each particle's world position, for the sorting below and for leaving out an emitter of
    // which no quad can reach into the view (one without particles still draws its zero
    // instances). A quad's corners reach cornerReach from its particle, times the largest scale.
    const size_t count = emitter.particles.size();
    distances.resize(count);
    const float quadReach =
        emitter.cornerReach * std::max({std::fabs(scale[0]), std::fabs(scale[1]), std::fabs(scale[2])});
    bool seen = count == 0 || !std::isfinite(quadReach);
    for (size_t i = 0; i < count; ++i) {
        const Float3 p = TransformCoord(emitter.particles[i], world);
        const float dx = p.x - eye[0], dy = p.y - eye[1], dz = p.z - eye[2];
        distances[i] = dx * dx + dy * dy + dz * dz;
        seen = seen || MayBeSeen(p, quadReach);
    }
    if (!seen)
        return;

    device->BindShaders(set.vertexShader.get(), set.pixelShader.get(), set.inputLayout.get(), set.sampler.get());
    // Facing the camera: turned about y towards it, then tilted by its height.
    float pitch = -std::atan2(emitter.position.y - eye[1], eye[2] - emitter.position.z);
    float yaw = std::atan2(emitter.position.x - eye[0], emitter.position.z - eye[2]);
    float roll = 0.0f;
    if (emitter.hasStaticAngles) {
        pitch = emitter.staticAngles.x * kDegToRad;
        yaw = emitter.staticAngles.y * kDegToRad;
        roll = emitter.staticAngles.z * kDegToRad;
    }
    const Float4x4 billboard = RotationQuaternion(QuaternionRollPitchYaw(pitch, yaw, roll));
    set.frameData = {projection, view, Transpose(billboard)};
    if (set.frameBuffer)
        device->UpdateBuffer(*set.frameBuffer, Bytes(set.frameData));
    device->BindConstantBuffer(kFrameSlot, set.frameBuffer.get());
    set.modelData = Transpose(world);
    if (set.modelBuffer)
        device->UpdateBuffer(*set.modelBuffer, Bytes(set.modelData));
    device->BindConstantBuffer(kModelSlot, set.modelBuffer.get());

    // Far to near by the distance from the eye to each particle's world position.
    drawOrder.resize(count);
    std::iota(drawOrder.begin(), drawOrder.end(), size_t{0});
    std::sort(drawOrder.begin(), drawOrder.end(), [this](size_t a, size_t b) { return distances[a] > distances[b]; });
    sorted.resize(count);
    for (size_t i = 0; i < count; ++i)
        sorted[i] = emitter.particles[drawOrder[i]];
    emitter.particles = sorted;

    // The instance buffer holds at most its own size of positions.
    auto* instances = dynamic_cast<DeviceBuffer*>(emitter.instanceBuffer);
    const auto* quad = dynamic_cast<const DeviceBuffer*>(emitter.quadBuffer);
    uint32_t instanceCount = 0;
    if (instances) {
        instanceCount = static_cast<uint32_t>(std::min<size_t>(count, instances->byteSize / sizeof(Float3)));
        device->UpdateBuffer(*instances, {reinterpret_cast<const uint8_t*>(sorted.data()),
                                          size_t{instanceCount} * sizeof(Float3)});
    }

    const auto texture = textures.find(emitter.texture);
    if (texture != textures.end())
        device->BindTexture(texture->second.get());
    device->SetBlendState(BlendState::AlphaBlend);
    device->SetDepthState(DepthState::ReadOnly);
    const uint32_t quadVertices = quad ? quad->byteSize / (5 * sizeof(float)) : 0;
    device->DrawInstanced(quad, instances, quadVertices, instanceCount);
    device->SetBlendState(BlendState::Opaque);
    device->SetDepthState(DepthState::Default);
}

} // namespace Dravo
