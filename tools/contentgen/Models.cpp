// The game's models, built from boxes, frustums and spheres bound rigidly to joints.
#include "Models.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "Image.h"

namespace ContentGen {

// Builds the tower, minion and missile models, each with joints, a mesh, a texture and the clips
// idle, run and attack1. Solids stand in model space while a joint's rest is an offset from its
// parent, so the two have to be changed together. SwatchTexture paints a colour list into a
// palette of 4 by 2 cells, and Swatch(i), for i from 0 to 7, returns the inset cell: 5 gives u
// 0.28 to 0.47 and v 0.56 to 0.94. MakeClip samples a pose function into keys, and WithLevels
// reruns a builder at other details.
UvRect Swatch(int i)
{
    // Inset against bleeding between swatches under linear filtering.
    const float u = float(i % 4) * 0.25f, v = float(i / 4) * 0.5f;
    return {u + 0.03f, v + 0.06f, u + 0.22f, v + 0.44f};
}

std::vector<uint8_t> SwatchTexture(const std::vector<Rgba>& colours, uint32_t seed)
{
    // at(0) throws on an empty list, so at least one colour is required; entries past the eighth
    // have no cell and are ignored.
    Image image(256, 128, colours.at(0));
    for (size_t i = 0; i < colours.size() && i < 8; ++i) {
        const int x = int(i % 4) * 64, y = int(i / 4) * 64;
        image.FillRect(x, y, x + 64, y + 64, colours[i]);
    }
    // Faint horizontal banding so shading and orientation show on screen.
    for (int y = 0; y < 128; y += 8)
        for (int x = 0; x < 256; ++x)
            image.Blend(x, y, {0, 0, 0, 255}, 0.12f);
    image.AddNoise(seed, 6);
    return image.EncodePng();
}

namespace {

constexpr float kPi = 3.14159265358979f;

} // namespace

Clip MakeClip(const std::string& name, float duration, int keys, const std::vector<Joint>& joints, const Pose& pose)
{
    Clip clip;
    clip.name = name;
    clip.rotations.resize(joints.size());
    clip.translations.resize(joints.size());
    for (int k = 0; k < keys; ++k) {
        // keys must be at least 2, as keys - 1 divides; 17 keys over 0.8 seconds lie 0.05 apart.
        const float t = duration * float(k) / float(keys - 1);
        clip.times.push_back(t);
        for (size_t j = 0; j < joints.size(); ++j) {
            // Starts from no rotation and the joint's rest, so a pose function need write just the
            // joints it moves and can add to the translation.
            Quat rotation;
            Vec3 translation = joints[j].rest;
            // The last key keeps its time but takes the pose of time 0, so a looping clip ends
            // exactly where it began, even if the pose function itself would end elsewhere.
            pose(k == keys - 1 ? 0.0f : t, j, rotation, translation);
            clip.rotations[j].push_back(rotation);
            clip.translations[j].push_back(translation);
        }
    }
    return clip;
}

namespace {

// The values index the joint list in BuildBody, serve as parents there and are stored in the
// vertices, so both orders must stay the same.
enum BodyJoint { kRoot, kHips, kSpine, kHead, kArmL, kArmR, kLegL, kLegR };

enum Swatches { kBody, kTrim, kSkin, kAccent, kSteel, kGold, kShield, kLeather };

// The minion's body: a champion's first rig (eight joints, stiff limbs) with a club.
struct BodyStyle {
    float scale;   // 1 = champion proportions, 350 units tall
    float headScale;
    std::vector<Rgba> colours; // in the order of Swatches
    uint32_t seed;
};

ModelDesc BuildBody(const std::string& name, Detail detail, const BodyStyle& style)
{
    const float s = style.scale;
    ModelDesc model;
    model.name = name;
    // Rests add up along the parents: the head joint sits at 150 + 20 + 120 = 290 times s, just
    // above the body's top at 285.
    model.joints = {
        {"root", -1, {0, 0, 0}},
        {"hips", kRoot, Vec3{0, 150, 0} * s},
        {"spine", kHips, Vec3{0, 20, 0} * s},
        {"head", kSpine, Vec3{0, 120, 0} * s},
        {"arm_l", kSpine, Vec3{-75, 110, 0} * s},
        {"arm_r", kSpine, Vec3{75, 110, 0} * s},
        {"leg_l", kHips, Vec3{-28, 0, 0} * s},
        {"leg_r", kHips, Vec3{28, 0, 0} * s},
    };

    Mesh& mesh = model.mesh;
    mesh.detail = detail;
    for (int side = -1; side <= 1; side += 2) {
        const uint8_t leg = side < 0 ? kLegL : kLegR;
        const uint8_t arm = side < 0 ? kArmL : kArmR;
        const float x = float(side);
        // Mirroring reverses the bounds: with x = -1, 8 and 48 become -8 and -48, so min and max
        // put them back in the order AddBox needs.
        mesh.AddBox(Vec3{std::min(8 * x, 48 * x), 12, -18} * s, Vec3{std::max(8 * x, 48 * x), 150, 18} * s, leg, Swatch(1));
        mesh.AddBox(Vec3{std::min(6 * x, 50 * x), 0, -22} * s, Vec3{std::max(6 * x, 50 * x), 14, 34} * s, leg, Swatch(3));
        mesh.AddBox(Vec3{std::min(62 * x, 90 * x), 175, -14} * s, Vec3{std::max(62 * x, 90 * x), 285, 14} * s, arm, Swatch(0));
        mesh.AddSphere(Vec3{76 * x, 168, 0} * s, 16 * s, 6, 8, arm, Swatch(2));
    }
    mesh.AddFrustum(Vec3{0, 0, 0}, 58 * s, 40 * s, 140 * s, 275 * s, 16, kSpine, Swatch(0));
    mesh.AddFrustum(Vec3{0, 0, 0}, 64 * s, 50 * s, 268 * s, 285 * s, 16, kSpine, Swatch(1));
    const float headRadius = 30 * s * style.headScale;
    // Centred 0.9 radii up, the head sinks a tenth of its radius into the body, which leaves no
    // gap at the neck.
    mesh.AddSphere(Vec3{0, 285 * s + headRadius * 0.9f, 0}, headRadius, 8, 12, kHead, Swatch(2));
    // Eyes on the +z side, which is the front of every model.
    for (int side = -1; side <= 1; side += 2)
        mesh.AddBox(Vec3{float(side) * 12 * s - 4 * s, 285 * s + headRadius, headRadius * 0.85f},
                    Vec3{float(side) * 12 * s + 4 * s, 285 * s + headRadius + 8 * s, headRadius * 0.85f + 6 * s},
                    kHead, Swatch(3));
    // A belt, and the club in the right hand, held forward and a little down so a strike
    // ends pointing at the target.
    mesh.AddFrustum(Vec3{0, 0, 0}, 60 * s, 60 * s, 140 * s, 158 * s, 16, kSpine, Swatch(kLeather));
    const Vec3 hand = Vec3{76, 168, 0} * s;
    // Marks the start of the whole club, while head below marks its thick end alone, so that end
    // can be placed before both are tipped together.
    const size_t first = mesh.vertices.size();
    mesh.AddBox(hand + Vec3{-5, -5, -20} * s, hand + Vec3{5, 5, 40} * s, kArmR, Swatch(kLeather));
    const size_t head = mesh.vertices.size();
    // Frustums stand upright, so this one is made at the origin from 40 to 110, laid along +z and
    // then shifted to the hand, where it continues the handle that ends at 40. Shifting first
    // would swing it about the origin.
    mesh.AddFrustum(Vec3{0, 0, 0}, 9 * s, 16 * s, 40 * s, 110 * s, 8, kArmR, Swatch(kLeather));
    mesh.Rotate(head, Vec3{0, 0, 0}, AxisAngle({1, 0, 0}, 90)); // along +z
    mesh.Deform(head, [hand](Vec3 p) { return p + hand; });
    mesh.Rotate(first, hand, AxisAngle({1, 0, 0}, 30));          // tips it downward

    model.texturePng = SwatchTexture(style.colours, style.seed);
    const std::vector<Joint>& joints = model.joints;

    model.clips.push_back(MakeClip("idle", 2.0f, 9, joints, [s](float t, size_t j, Quat& r, Vec3& tr) {
        // The sine's period equals the clip length, so one full cycle fits; change both together.
        const float wave = std::sin(2 * kPi * t / 2.0f);
        if (j == kSpine)
            r = AxisAngle({1, 0, 0}, 3 * wave);
        if (j == kArmL)
            r = AxisAngle({0, 0, 1}, -4 - 3 * wave);
        if (j == kArmR)
            r = AxisAngle({0, 0, 1}, 4 + 3 * wave);
        if (j == kHips)
            tr.y += 2 * s * wave;
    }));
    model.clips.push_back(MakeClip("run", 0.8f, 17, joints, [s](float t, size_t j, Quat& r, Vec3& tr) {
        const float wave = std::sin(2 * kPi * t / 0.8f);
        if (j == kLegL)
            r = AxisAngle({1, 0, 0}, 35 * wave);
        if (j == kLegR)
            r = AxisAngle({1, 0, 0}, -35 * wave);
        if (j == kArmL)
            r = AxisAngle({1, 0, 0}, -30 * wave);
        if (j == kArmR)
            r = AxisAngle({1, 0, 0}, 30 * wave);
        if (j == kSpine)
            r = AxisAngle({1, 0, 0}, 8);
        if (j == kHips)
            tr.y += 6 * s * std::fabs(wave);
    }));
    model.clips.push_back(MakeClip("attack1", 0.8f, 17, joints, [](float t, size_t j, Quat& r, Vec3&) {
        // Raise the right arm behind the head, strike forward and down, recover.
        static const float times[] = {0.0f, 0.25f, 0.4f, 0.6f, 0.8f};
        static const float arm[] = {0, -160, -50, -20, 0};
        static const float twist[] = {0, -15, 20, 5, 0};
        int k = 0;
        // Finds the span that holds t; the limit of 3 keeps k + 1 inside the five entries. At t =
        // 0.3, k is 1 and u is 0.05 / 0.15 = 0.33, so the arm is at -160 + 110 * 0.33 = -123
        // degrees.
        while (k < 3 && t > times[k + 1])
            ++k;
        const float u = (t - times[k]) / (times[k + 1] - times[k]);
        if (j == kArmR)
            r = AxisAngle({1, 0, 0}, arm[k] + (arm[k + 1] - arm[k]) * u);
        if (j == kSpine)
            r = AxisAngle({0, 1, 0}, twist[k] + (twist[k + 1] - twist[k]) * u);
    }));
    return model;
}

// Models that only turn a part about its own axis get the same three clips, so every
// clip name a unit may be given exists in every unit model.
void AddSpinClips(ModelDesc& model, size_t spinning, Vec3 axis, float idleSeconds, float attackBob)
{
    for (const char* name : {"idle", "run", "attack1"}) {
        const bool attack = std::string(name) == "attack1";
        const float duration = attack ? 0.8f : idleSeconds;
        model.clips.push_back(MakeClip(name, duration, 9, model.joints, [&](float t, size_t j, Quat& r, Vec3& tr) {
            if (j != spinning)
                return;
            const float turns = attack ? 2.0f : 1.0f;
            // Whole turns bring the part back to its start for the loop. With 9 keys, two turns
            // are 90 degrees a step; steps of 180 or more would lose the direction of the turn.
            r = AxisAngle(axis, 360 * turns * t / duration);
            if (attack)
                tr.y += attackBob * std::sin(kPi * t / duration);
        }));
    }
}

} // namespace

ModelDesc BuildTower(Detail detail)
{
    ModelDesc model;
    model.name = "tower";
    // The crystal's joint lies at 545, the height where its two cones meet below, so it spins and
    // bobs about its own middle; these numbers must agree.
    model.joints = {{"base", -1, {0, 0, 0}}, {"crystal", 0, {0, 545, 0}}};
    Mesh& mesh = model.mesh;
    mesh.detail = detail;
    mesh.AddFrustum({0, 0, 0}, 165, 150, 0, 45, 16, 0, Swatch(1)); // plinth
    mesh.AddFrustum({0, 0, 0}, 130, 95, 0, 420, 16, 0, Swatch(0));
    for (const float y : {150.0f, 300.0f}) { // stone bands
        // Follows the shaft's taper and stands 6 out from it: at height 150 the shaft's radius is
        // 130 - 12.5 = 117.5 and the band's 123.5.
        const float r = 130 - 35 * y / 420 + 6;
        mesh.AddFrustum({0, 0, 0}, r, r - 2, y, y + 16, 16, 0, Swatch(1));
    }
    mesh.AddFrustum({0, 0, 0}, 115, 115, 420, 470, 16, 0, Swatch(1));
    // A door at the front (+z) and arrow slits all round, dark against the stone.
    mesh.AddBox({-32, 45, 118}, {32, 145, 132}, 0, Swatch(4));
    mesh.AddFrustum({0, 0, 125}, 32, 0, 145, 175, 8, 0, Swatch(4));
    for (int i = 0; i < 4; ++i) {
        // Taken anew for each slit, so the turn to 45, 135, 225 or 315 degrees leaves the earlier
        // slits where they are.
        const size_t first = mesh.vertices.size();
        mesh.AddBox({-8, 330, 99}, {8, 390, 112}, 0, Swatch(4));
        mesh.Rotate(first, {0, 0, 0}, AxisAngle({0, 1, 0}, 45 + 90 * float(i)));
    }
    for (int i = 0; i < 8; ++i) {
        const float angle = 2 * kPi * float(i) / 8;
        const Vec3 c{100 * std::cos(angle), 0, -100 * std::sin(angle)};
        mesh.AddBox(c + Vec3{-14, 470, -14}, c + Vec3{14, 500, 14}, 0, Swatch(1));
    }
    mesh.AddFrustum({0, 0, 0}, 55, 18, 470, 505, 12, 0, Swatch(2));
    mesh.AddFrustum({0, 545, 0}, 0, 40, -45, 0, 8, 1, Swatch(3));
    mesh.AddFrustum({0, 545, 0}, 40, 0, 0, 55, 8, 1, Swatch(3));
    const std::vector<Rgba> colours = {{128, 124, 116, 255}, {92, 90, 86, 255}, {150, 120, 70, 255}, {90, 200, 235, 255},
                                       {30, 26, 24, 255}};
    model.texturePng = SwatchTexture(colours, 21);
    AddSpinClips(model, 1, {0, 1, 0}, 4.0f, 25);
    return model;
}

ModelDesc BuildMinion(Detail detail)
{
    return BuildBody("minion", detail, {150.0f / 350.0f, 1.4f,
                                {{110, 80, 150, 255}, {60, 45, 80, 255}, {170, 200, 120, 255}, {250, 220, 60, 255},
                                 {180, 180, 190, 255}, {200, 160, 60, 255}, {90, 60, 120, 255}, {120, 80, 45, 255}},
                                41});
}

ModelDesc BuildMissile()
{
    ModelDesc model;
    model.name = "missile";
    model.joints = {{"root", -1, {0, 0, 0}}, {"orb", 0, {0, 150, 0}}};
    Mesh& mesh = model.mesh;
    // A bright core in a hot shell, trailing smaller embers behind it (-z).
    mesh.AddSphere({0, 150, 0}, 32, 8, 12, 1, Swatch(3));
    // Its centre is 8 above the spin axis at height 150, so it circles while the other spheres,
    // centred on the axis, turn in place.
    mesh.AddSphere({0, 158, 10}, 26, 8, 12, 1, Swatch(2));
    mesh.AddSphere({0, 150, -50}, 20, 6, 8, 1, Swatch(1));
    mesh.AddSphere({0, 150, -84}, 12, 4, 6, 1, Swatch(0));
    const std::vector<Rgba> colours = {{255, 250, 220, 255}, {255, 170, 60, 255}, {255, 255, 255, 255}, {255, 120, 30, 255}};
    model.texturePng = SwatchTexture(colours, 51);
    AddSpinClips(model, 1, {0, 0, 1}, 0.5f, 0);
    return model;
}

ModelDesc WithLevels(const std::function<ModelDesc(Detail)>& build, const std::vector<Detail>& levels)
{
    // Default detail gives the full model, whose joints, texture and clips serve the levels too;
    // build must therefore return the same joints whatever the detail.
    ModelDesc model = build({});
    for (const Detail& detail : levels) {
        Level level;
        level.mesh = build(detail).mesh;
        // Measured against the full mesh, not the level before, so the errors of different levels
        // can be compared.
        level.error = Deviation(model.mesh, level.mesh);
        model.levels.push_back(std::move(level));
    }
    return model;
}

} // namespace ContentGen
