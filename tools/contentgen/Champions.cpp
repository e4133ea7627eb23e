// The four champions and the ranged ones' missiles. Every champion shares one rig with knees
// and elbows; what sets them apart at a glance from the game's camera is the outline (slim,
// robed, broad), the colours and the weapon, and each strikes and casts in its own way.
#include <algorithm>
#include <cmath>

#include "Image.h"
#include "Models.h"

namespace ContentGen {

namespace {

constexpr float kPi = 3.14159265358979f;

enum HeroJoint : uint8_t {
    kRoot,
    kHips,
    kSpine,
    kHead,
    kUpperArmL,
    kForearmL,
    kUpperArmR,
    kForearmR,
    kThighL,
    kShinL,
    kThighR,
    kShinR,
};

enum Swatches { kBody, kTrim, kSkin, kAccent, kSteel, kGold, kGear, kLeather };

enum class Gear { Sword, Bow, Staff, Hammer };

// The outline of a champion; lengths are for a 350-unit figure and scale with `scale`.
struct Build {
    float scale = 1;
    float shoulder = 76; // half the distance between the shoulders
    float hip = 28;      // half the distance between the hips
    float waist = 58;    // torso radius at the belt
    float chest = 44;    // torso radius under the collar
    float limb = 14;     // half the thickness of an arm; legs are a little thicker
    float head = 30;
    int shin = kTrim;    // swatch of the shins (boots)
    int foot = kLeather; // and of the feet
};

// Joint positions in the bind pose (world units, the model's own origin on the ground).
struct Frame {
    Vec3 hips, spine, neck, shoulderL, shoulderR, elbowL, elbowR, handL, handR, hipL, hipR, kneeL, kneeR;
};

Frame FrameOf(const Build& b)
{
    const float s = b.scale;
    Frame f;
    f.hips = Vec3{0, 150, 0} * s;
    f.spine = Vec3{0, 170, 0} * s;
    f.neck = Vec3{0, 290, 0} * s;
    f.shoulderL = Vec3{-b.shoulder, 280, 0} * s;
    f.shoulderR = Vec3{b.shoulder, 280, 0} * s;
    f.elbowL = Vec3{-b.shoulder, 228, 0} * s;
    f.elbowR = Vec3{b.shoulder, 228, 0} * s;
    f.handL = Vec3{-b.shoulder, 168, 0} * s;
    f.handR = Vec3{b.shoulder, 168, 0} * s;
    f.hipL = Vec3{-b.hip, 150, 0} * s;
    f.hipR = Vec3{b.hip, 150, 0} * s;
    f.kneeL = Vec3{-b.hip, 82, 0} * s;
    f.kneeR = Vec3{b.hip, 82, 0} * s;
    return f;
}

std::vector<Joint> Rig(const Frame& f)
{
    return {
        {"root", -1, {0, 0, 0}},
        {"hips", kRoot, f.hips},
        {"spine", kHips, f.spine - f.hips},
        {"head", kSpine, f.neck - f.spine},
        {"upper_arm_l", kSpine, f.shoulderL - f.spine},
        {"forearm_l", kUpperArmL, f.elbowL - f.shoulderL},
        {"upper_arm_r", kSpine, f.shoulderR - f.spine},
        {"forearm_r", kUpperArmR, f.elbowR - f.shoulderR},
        {"thigh_l", kHips, f.hipL - f.hips},
        {"shin_l", kThighL, f.kneeL - f.hipL},
        {"thigh_r", kHips, f.hipR - f.hips},
        {"shin_r", kThighR, f.kneeR - f.hipR},
    };
}

// A square beam of half width `half` from a to b.
void AddBeam(Mesh& mesh, Vec3 a, Vec3 b, float half, uint8_t joint, UvRect uv)
{
    const Vec3 along = b - a;
    const float length = std::sqrt(Dot(along, along));
    const size_t first = mesh.vertices.size();
    mesh.AddBox({-half, 0, -half}, {half, length, half}, joint, uv);
    const Vec3 up{0, 1, 0};
    const Vec3 direction = Normalize(along);
    const Vec3 axis = Cross(up, direction);
    const float turn = std::acos(std::clamp(Dot(up, direction), -1.0f, 1.0f)) * 180 / kPi;
    if (Dot(axis, axis) > 1e-8f)
        mesh.Rotate(first, {0, 0, 0}, AxisAngle(axis, turn));
    else if (direction.y < 0)
        mesh.Rotate(first, {0, 0, 0}, AxisAngle({1, 0, 0}, 180));
    mesh.Deform(first, [a](Vec3 p) { return p + a; });
}

// Legs, torso, arms and head in the champion's colours; a robe replaces the trousers' look
// from the knees up.
void AddFigure(Mesh& mesh, const Build& b, const Frame& f, bool robe)
{
    const float s = b.scale, l = b.limb * s;
    for (int side = -1; side <= 1; side += 2) {
        const bool left = side < 0;
        const Vec3 hip = left ? f.hipL : f.hipR, knee = left ? f.kneeL : f.kneeR;
        const Vec3 shoulder = left ? f.shoulderL : f.shoulderR, elbow = left ? f.elbowL : f.elbowR;
        const Vec3 hand = left ? f.handL : f.handR;
        const uint8_t thigh = left ? kThighL : kThighR, shin = left ? kShinL : kShinR;
        const uint8_t upper = left ? kUpperArmL : kUpperArmR, fore = left ? kForearmL : kForearmR;
        const float leg = l * 1.25f;
        mesh.AddBox({hip.x - leg, knee.y - 4 * s, -leg}, {hip.x + leg, hip.y, leg}, thigh, Swatch(kTrim));
        mesh.AddBox({knee.x - leg * 0.9f, 12 * s, -leg * 0.9f}, {knee.x + leg * 0.9f, knee.y, leg * 0.9f}, shin,
                    Swatch(b.shin));
        mesh.AddBox({knee.x - leg - 2 * s, 0, -leg - 4 * s}, {knee.x + leg + 2 * s, 14 * s, leg + 16 * s}, shin,
                    Swatch(b.foot));
        mesh.AddBox({shoulder.x - l, elbow.y - 2 * s, -l}, {shoulder.x + l, shoulder.y + 6 * s, l}, upper, Swatch(kBody));
        mesh.AddBox({elbow.x - l * 0.9f, hand.y + 8 * s, -l * 0.9f}, {elbow.x + l * 0.9f, elbow.y + 2 * s, l * 0.9f}, fore,
                    Swatch(robe ? kBody : kSkin));
        mesh.AddSphere(hand, l * 1.15f, 4, 6, fore, Swatch(kSkin));
    }
    mesh.AddFrustum({0, 0, 0}, b.waist * s, b.chest * s, 140 * s, 275 * s, 12, kSpine, Swatch(kBody));
    mesh.AddFrustum({0, 0, 0}, (b.chest + 20) * s, (b.chest + 8) * s, 268 * s, 285 * s, 12, kSpine, Swatch(kTrim));
    mesh.AddFrustum({0, 0, 0}, (b.waist + 2) * s, (b.waist + 2) * s, 140 * s, 158 * s, 12, kSpine, Swatch(kLeather));
    if (robe) // from the belt nearly to the ground, flaring out
        mesh.AddFrustum({0, 0, 0}, (b.waist + 26) * s, (b.waist + 2) * s, 26 * s, 142 * s, 12, kHips, Swatch(kBody));

    const float r = b.head * s;
    const Vec3 centre = f.neck + Vec3{0, r * 0.9f, 0};
    mesh.AddSphere(centre, r, 6, 10, kHead, Swatch(kSkin));
    // Eyes on the +z side, which is the front of every model.
    for (int side = -1; side <= 1; side += 2)
        mesh.AddBox(centre + Vec3{float(side) * 0.4f * r - 4 * s, 0.05f * r, 0.85f * r},
                    centre + Vec3{float(side) * 0.4f * r + 4 * s, 0.05f * r + 8 * s, 0.85f * r + 6 * s}, kHead, Swatch(kAccent));
}

// The clips' shared motions. Angles in degrees; a negative turn about x swings a limb forward.
float Wave(float t, float period) { return std::sin(2 * kPi * t / period); }

// Piecewise linear through (times[k], values[k]).
float Keys(float t, std::initializer_list<float> times, std::initializer_list<float> values)
{
    const float* ts = times.begin();
    const float* vs = values.begin();
    const size_t n = times.size();
    if (t <= ts[0])
        return vs[0];
    for (size_t k = 0; k + 1 < n; ++k)
        if (t <= ts[k + 1])
            return vs[k] + (vs[k + 1] - vs[k]) * (t - ts[k]) / (ts[k + 1] - ts[k]);
    return vs[n - 1];
}

Quat TurnX(float degrees) { return AxisAngle({1, 0, 0}, degrees); }

// Swings a limb forward by `forward` after spreading it sideways by `out` (both degrees;
// `side` -1 for the left limb, 1 for the right).
Quat Swing(float forward, float out, int side) { return TurnX(forward) * AxisAngle({0, 0, 1}, float(side) * out); }

void AddIdle(ModelDesc& model, float s, float elbow)
{
    model.clips.push_back(MakeClip("idle", 2.0f, 9, model.joints, [s, elbow](float t, size_t j, Quat& r, Vec3& tr) {
        const float wave = Wave(t, 2.0f);
        switch (j) {
        case kSpine: r = TurnX(3 * wave); break;
        case kUpperArmL: r = Swing(0, 6 + 3 * wave, -1); break;
        case kUpperArmR: r = Swing(0, 6 + 3 * wave, 1); break;
        case kForearmL:
        case kForearmR: r = TurnX(-elbow - 4 * wave); break;
        case kHips: tr.y += 2 * s * wave; break;
        default: break;
        }
    }));
}

// A run with knees lifting and elbows bent by `elbow` degrees; `stride` scales the swing of
// the legs.
void AddRun(ModelDesc& model, float s, float stride, float elbow)
{
    model.clips.push_back(MakeClip("run", 0.8f, 17, model.joints, [s, stride, elbow](float t, size_t j, Quat& r, Vec3& tr) {
        const float wave = Wave(t, 0.8f);
        const float lead = std::cos(2 * kPi * t / 0.8f); // the leg swinging forward bends most
        switch (j) {
        case kThighL: r = TurnX(-35 * stride * wave); break;
        case kThighR: r = TurnX(35 * stride * wave); break;
        case kShinL: r = TurnX(10 + 55 * stride * std::max(0.0f, lead)); break;
        case kShinR: r = TurnX(10 + 55 * stride * std::max(0.0f, -lead)); break;
        case kUpperArmL: r = TurnX(30 * wave); break;
        case kUpperArmR: r = TurnX(-30 * wave); break;
        case kForearmL:
        case kForearmR: r = TurnX(-elbow); break;
        case kSpine: r = TurnX(10); break;
        case kHips: tr.y += 8 * s * std::fabs(wave) - 4 * s; break;
        default: break;
        }
    }));
}

// Legs braced for a strike or a cast: the knees bend a little and the hips drop.
void Brace(size_t j, float amount, float s, Quat& r, Vec3& tr)
{
    if (j == kThighL || j == kThighR)
        r = TurnX(-18 * amount);
    if (j == kShinL || j == kShinR)
        r = TurnX(30 * amount);
    if (j == kHips)
        tr.y -= 8 * s * amount;
}

// ---------------------------------------------------------------------------------------
// Weapons and gear, and each champion's strike and cast

// The sword in the right hand, held forward and a little down, and a round shield on the
// outside of the left forearm.
void AddSwordAndShield(Mesh& mesh, const Frame& f, float s)
{
    const Vec3 hand = f.handR;
    size_t first = mesh.vertices.size();
    mesh.AddBox(hand + Vec3{-5, -5, -30} * s, hand + Vec3{5, 5, 0} * s, kForearmR, Swatch(kLeather)); // grip
    mesh.AddBox(hand + Vec3{-22, -6, 0} * s, hand + Vec3{22, 6, 10} * s, kForearmR, Swatch(kGold));   // guard
    mesh.AddBox(hand + Vec3{-8, -3, 10} * s, hand + Vec3{8, 3, 170} * s, kForearmR, Swatch(kSteel));  // blade
    mesh.Rotate(first, hand, TurnX(30));
    first = mesh.vertices.size();
    mesh.AddFrustum({0, 0, 0}, 58 * s, 52 * s, 0, 10 * s, 12, kForearmL, Swatch(kGear));
    mesh.AddFrustum({0, 0, 0}, 14 * s, 6 * s, 10 * s, 20 * s, 6, kForearmL, Swatch(kGold));
    mesh.Rotate(first, {0, 0, 0}, AxisAngle({0, 0, 1}, 90)); // facing -x
    mesh.Deform(first, [&f, s](Vec3 p) { return p + Vec3{f.elbowL.x - 16 * s, (f.elbowL.y + f.handL.y) * 0.5f, 0}; });
}

// A bow in the left hand: in the bind pose it lies along z beside the body, so that with the
// arm raised forward it stands upright with its belly to the target; and a quiver on the back.
void AddBowAndQuiver(Mesh& mesh, const Frame& f, float s)
{
    const float radius = 105 * s;
    constexpr int kSegments = 6;
    Vec3 previous{};
    for (int k = 0; k <= kSegments; ++k) {
        const float phi = (-65 + 130 * float(k) / kSegments) * kPi / 180;
        const Vec3 p = f.handL + Vec3{0, radius * (1 - std::cos(phi)), radius * std::sin(phi)};
        if (k > 0)
            AddBeam(mesh, previous, p, (k == 1 || k == kSegments ? 3.5f : 5.5f) * s, kForearmL, Swatch(kGear));
        previous = p;
    }
    const float tipY = radius * (1 - std::cos(65 * kPi / 180)), tipZ = radius * std::sin(65 * kPi / 180);
    AddBeam(mesh, f.handL + Vec3{0, tipY, -tipZ}, f.handL + Vec3{0, tipY, tipZ}, 1.2f * s, kForearmL, Swatch(kSteel));
    mesh.AddBox(f.handL + Vec3{-7, -12, -7} * s, f.handL + Vec3{7, 12, 7} * s, kForearmL, Swatch(kLeather)); // grip

    // The quiver leans over the right shoulder, three fletchings showing at its mouth.
    const size_t first = mesh.vertices.size();
    mesh.AddFrustum({0, 0, 0}, 15 * s, 19 * s, 0, 120 * s, 8, kSpine, Swatch(kLeather));
    for (int k = -1; k <= 1; ++k)
        mesh.AddBox(Vec3{float(k) * 9 - 3, 120, -3} * s, Vec3{float(k) * 9 + 3, 145, 3} * s, kSpine, Swatch(kSteel));
    mesh.Rotate(first, {0, 0, 0}, AxisAngle({0, 0, 1}, -25));
    mesh.Deform(first, [s](Vec3 p) { return p + Vec3{-25, 165, -52} * s; });
}

// A staff in the right hand, leaning 45 degrees forward in the bind pose (so that a raised
// arm holds it upright), taller than the mage; its tip a bright orb in a ring of gold prongs.
void AddStaff(Mesh& mesh, const Frame& f, float s)
{
    const Vec3 hand = f.handR;
    const size_t first = mesh.vertices.size();
    mesh.AddFrustum(hand, 6 * s, 5 * s, -120 * s, 175 * s, 6, kForearmR, Swatch(kLeather));
    const Vec3 tip = hand + Vec3{0, 200 * s, 0};
    for (int k = 0; k < 3; ++k) {
        const float a = 2 * kPi * float(k) / 3;
        const Vec3 out{std::cos(a) * 16 * s, 0, std::sin(a) * 16 * s};
        AddBeam(mesh, hand + Vec3{0, 172 * s, 0}, tip + out, 2.5f * s, kForearmR, Swatch(kGold));
    }
    mesh.AddSphere(tip, 20 * s, 6, 8, kForearmR, Swatch(kGear));
    mesh.Rotate(first, hand, TurnX(45));
}

// A two-handed hammer in the right hand, held forward and down: a long handle and a heavy
// head across its end.
void AddHammer(Mesh& mesh, const Frame& f, float s)
{
    const Vec3 hand = f.handR;
    const size_t first = mesh.vertices.size();
    mesh.AddBox(hand + Vec3{-6, -6, -40} * s, hand + Vec3{6, 6, 175} * s, kForearmR, Swatch(kLeather));
    mesh.AddBox(hand + Vec3{-28, -26, 150} * s, hand + Vec3{28, 26, 215} * s, kForearmR, Swatch(kSteel));
    mesh.AddBox(hand + Vec3{-32, -30, 170} * s, hand + Vec3{32, 30, 195} * s, kForearmR, Swatch(kGear));
    mesh.Rotate(first, hand, TurnX(35));
}

// The knight's strike: the sword raised behind the head, brought forward and down, recovered.
void KnightStrike(size_t j, float t, float s, Quat& r, Vec3& tr)
{
    const std::initializer_list<float> times = {0.0f, 0.25f, 0.4f, 0.6f, 0.8f};
    if (j == kUpperArmR)
        r = TurnX(Keys(t, times, {0, -160, -70, -30, 0}));
    if (j == kForearmR)
        r = TurnX(Keys(t, times, {0, -60, 0, -10, 0}));
    if (j == kUpperArmL)
        r = Swing(Keys(t, times, {0, -40, -50, -30, 0}), 10, -1); // the shield comes up
    if (j == kForearmL)
        r = TurnX(Keys(t, times, {0, -60, -70, -40, 0}));
    if (j == kSpine)
        r = AxisAngle({0, 1, 0}, Keys(t, times, {0, -15, 20, 5, 0}));
    Brace(j, Keys(t, times, {0, 0.5f, 1, 0.6f, 0}), s, r, tr);
}

// The archer's shot: the bow arm rises forward, the right hand draws the string back to the
// chest, lets go, and both come down.
void ArcherShot(size_t j, float t, float s, Quat& r, Vec3& tr)
{
    const std::initializer_list<float> times = {0.0f, 0.2f, 0.45f, 0.55f, 0.8f};
    const float raise = Keys(t, times, {0, -90, -90, -88, 0});
    if (j == kUpperArmL)
        r = Swing(raise, 0, -1);
    if (j == kUpperArmR)
        r = Swing(raise, Keys(t, times, {0, 20, 35, 10, 0}), 1);
    if (j == kForearmR)
        r = AxisAngle({0, 0, 1}, Keys(t, times, {0, -40, -120, -30, 0}));
    if (j == kSpine)
        r = AxisAngle({0, 1, 0}, Keys(t, times, {0, 25, 30, 25, 0}));
    Brace(j, Keys(t, times, {0, 0.4f, 0.5f, 0.5f, 0}), s, r, tr);
}

// The mage's strike: the staff raised back over the head, then swung down until the orb
// points at the target.
void MageThrust(size_t j, float t, float s, Quat& r, Vec3& tr)
{
    const std::initializer_list<float> times = {0.0f, 0.3f, 0.45f, 0.6f, 0.8f};
    if (j == kUpperArmR)
        r = TurnX(Keys(t, times, {0, -100, 25, 20, 0}));
    if (j == kForearmR)
        r = TurnX(Keys(t, times, {0, -10, 0, 0, 0}));
    if (j == kUpperArmL)
        r = TurnX(Keys(t, times, {0, 20, -25, -20, 0}));
    if (j == kSpine)
        r = TurnX(Keys(t, times, {0, -6, 12, 10, 0}));
    Brace(j, Keys(t, times, {0, 0.2f, 0.6f, 0.5f, 0}), s, r, tr);
}

// The brute's blow: the hammer heaved over the head with both arms and slammed into the
// ground in front, the body bending into it.
void BruteSlam(size_t j, float t, float s, Quat& r, Vec3& tr)
{
    const std::initializer_list<float> times = {0.0f, 0.3f, 0.45f, 0.6f, 0.8f};
    const float arm = Keys(t, times, {0, -175, -75, -70, 0});
    if (j == kUpperArmR)
        r = Swing(arm, -12, 1);
    if (j == kUpperArmL)
        r = Swing(arm, -28, -1);
    if (j == kForearmR || j == kForearmL)
        r = TurnX(Keys(t, times, {0, -50, 0, 0, 0}));
    if (j == kSpine)
        r = TurnX(Keys(t, times, {0, -12, 25, 22, 0}));
    Brace(j, Keys(t, times, {0, 0.3f, 1.2f, 1.1f, 0}), s, r, tr);
}

// A cast: both arms rise forward and spread while the body leans back, then settle; the
// staff is held up straight and the hammer goes higher.
void Cast(Gear gear, size_t j, float t, float s, Quat& r, Vec3& tr)
{
    const std::initializer_list<float> times = {0.0f, 0.25f, 0.45f, 0.7f, 0.9f};
    const float lift = Keys(t, times, {0, 1, 1, 0.6f, 0});
    // The staff stands upright at -45; the hammer goes up over the head.
    const float raised = gear == Gear::Staff ? -45.0f : gear == Gear::Hammer ? -150.0f : -110.0f;
    if (j == kUpperArmR)
        r = Swing(raised * lift, 25 * lift, 1);
    if (j == kUpperArmL)
        r = Swing(-110 * lift, 25 * lift, -1);
    if (j == kForearmL || j == kForearmR)
        r = TurnX(-20 * lift);
    if (j == kSpine)
        r = TurnX(-10 * lift);
    if (j == kHead)
        r = TurnX(-12 * lift);
    Brace(j, 0.4f * lift, s, r, tr);
}

struct Champion {
    const char* name;
    Build build;
    Gear gear;
    float idleElbow; // how bent the elbows hang at rest (degrees)
    float stride;    // the run's leg swing (1 for the knight)
    std::vector<Rgba> colours; // in the order of Swatches
    uint32_t seed;
};

ModelDesc BuildHero(const Champion& c, Detail detail)
{
    const Build& b = c.build;
    const float s = b.scale;
    const Frame f = FrameOf(b);
    ModelDesc model;
    model.name = c.name;
    model.joints = Rig(f);
    Mesh& mesh = model.mesh;
    mesh.detail = detail;
    AddFigure(mesh, b, f, c.gear == Gear::Staff);

    const Vec3 crown = f.neck + Vec3{0, b.head * s * 1.6f, 0};
    switch (c.gear) {
    case Gear::Sword:
        // Helmet rim and the red plume, shoulder pads.
        mesh.AddFrustum(crown, 18 * s, 28 * s, 0, 20 * s, 8, kHead, Swatch(kAccent));
        for (const Vec3 shoulder : {f.shoulderL, f.shoulderR})
            mesh.AddSphere(shoulder + Vec3{0, 2 * s, 0}, 24 * s, 4, 8, shoulder.x < 0 ? kUpperArmL : kUpperArmR,
                           Swatch(kAccent));
        AddSwordAndShield(mesh, f, s);
        break;
    case Gear::Bow: {
        // A pointed hood falling back behind the head.
        const size_t first = mesh.vertices.size();
        mesh.AddFrustum({0, 0, 0}, b.head * s * 1.12f, 0, 0, 70 * s, 10, kHead, Swatch(kAccent));
        mesh.Rotate(first, {0, 0, 0}, TurnX(-35));
        mesh.Deform(first, [&](Vec3 p) { return p + f.neck + Vec3{0, b.head * s * 1.15f, -6 * s}; });
        AddBowAndQuiver(mesh, f, s);
        break;
    }
    case Gear::Staff: {
        // A wide brim and a tall hat bent back at its tip, and a white beard.
        const Vec3 brim = f.neck + Vec3{0, b.head * s * 1.45f, 0};
        mesh.AddFrustum(brim, 58 * s, 56 * s, 0, 6 * s, 12, kHead, Swatch(kAccent));
        mesh.AddFrustum(brim, 32 * s, 16 * s, 6 * s, 58 * s, 10, kHead, Swatch(kAccent));
        const size_t tip = mesh.vertices.size();
        mesh.AddFrustum({0, 0, 0}, 16 * s, 0, 0, 38 * s, 8, kHead, Swatch(kAccent));
        mesh.Rotate(tip, {0, 0, 0}, TurnX(-40));
        mesh.Deform(tip, [&](Vec3 p) { return p + brim + Vec3{0, 56 * s, 0}; });
        mesh.AddFrustum(f.neck + Vec3{0, 0, b.head * s * 0.55f}, 4 * s, 20 * s, -30 * s, 18 * s, 6, kHead,
                        Swatch(kSteel));
        mesh.AddFrustum(brim, 33 * s, 33 * s, 6 * s, 16 * s, 10, kHead, Swatch(kTrim)); // hat band
        AddStaff(mesh, f, s);
        break;
    }
    case Gear::Hammer:
        // Heavy steel pauldrons and a horned helm.
        for (const Vec3 shoulder : {f.shoulderL, f.shoulderR}) {
            const uint8_t joint = shoulder.x < 0 ? kUpperArmL : kUpperArmR;
            mesh.AddBox(shoulder + Vec3{-24, -4, -22} * s, shoulder + Vec3{24, 18, 22} * s, joint, Swatch(kSteel));
        }
        mesh.AddFrustum(f.neck + Vec3{0, b.head * s * 1.2f, 0}, b.head * s * 0.95f, b.head * s * 0.4f, 0,
                        b.head * s * 0.65f, 10, kHead, Swatch(kSteel));
        for (int side = -1; side <= 1; side += 2)
            AddBeam(mesh, f.neck + Vec3{float(side) * b.head * 0.9f, b.head * 1.3f, 0} * s,
                    f.neck + Vec3{float(side) * b.head * 1.7f, b.head * 2.4f, 4} * s, 4 * s, kHead, Swatch(kGold));
        AddHammer(mesh, f, s);
        break;
    }

    model.texturePng = SwatchTexture(c.colours, c.seed);
    AddIdle(model, s, c.idleElbow);
    // The hammer is carried low: its weight would swing far out on a bent arm.
    AddRun(model, s, c.stride, c.gear == Gear::Hammer ? 30.0f : 55.0f);
    model.clips.push_back(MakeClip("attack1", 0.8f, 17, model.joints, [&c, s](float t, size_t j, Quat& r, Vec3& tr) {
        switch (c.gear) {
        case Gear::Sword: KnightStrike(j, t, s, r, tr); break;
        case Gear::Bow: ArcherShot(j, t, s, r, tr); break;
        case Gear::Staff: MageThrust(j, t, s, r, tr); break;
        case Gear::Hammer: BruteSlam(j, t, s, r, tr); break;
        }
    }));
    model.clips.push_back(MakeClip("cast", 0.9f, 19, model.joints, [&c, s](float t, size_t j, Quat& r, Vec3& tr) {
        Cast(c.gear, j, t, s, r, tr);
    }));
    return model;
}

} // namespace

ModelDesc BuildKnight(Detail detail)
{
    Build build;
    build.foot = kAccent;
    return BuildHero({"chess_person", build, Gear::Sword, 8, 1.0f,
                      {{235, 230, 215, 255}, {40, 40, 48, 255}, {225, 190, 160, 255}, {200, 40, 40, 255},
                       {205, 215, 230, 255}, {225, 180, 60, 255}, {40, 70, 160, 255}, {110, 72, 40, 255}},
                      31}, detail);
}

ModelDesc BuildArcher(Detail detail)
{
    Build build;
    build.shoulder = 62;
    build.hip = 22;
    build.waist = 38;
    build.chest = 34;
    build.limb = 11;
    build.head = 27;
    build.shin = kLeather;
    return BuildHero({"archer", build, Gear::Bow, 12, 1.15f,
                      {{70, 150, 60, 255}, {105, 78, 46, 255}, {222, 186, 150, 255}, {36, 100, 44, 255},
                       {236, 228, 200, 255}, {200, 170, 90, 255}, {160, 104, 48, 255}, {82, 54, 30, 255}},
                      61}, detail);
}

ModelDesc BuildMage(Detail detail)
{
    Build build;
    build.shoulder = 64;
    build.hip = 24;
    build.waist = 44;
    build.chest = 38;
    build.limb = 13;
    build.head = 28;
    return BuildHero({"mage", build, Gear::Staff, 10, 0.7f,
                      {{104, 52, 168, 255}, {54, 92, 210, 255}, {226, 196, 170, 255}, {66, 34, 128, 255},
                       {240, 240, 244, 255}, {230, 190, 80, 255}, {190, 240, 255, 255}, {104, 70, 44, 255}},
                      71}, detail);
}

ModelDesc BuildBrute(Detail detail)
{
    Build build;
    build.scale = 1.12f;
    build.shoulder = 100;
    build.hip = 34;
    build.waist = 74;
    build.chest = 66;
    build.limb = 20;
    build.head = 26;
    return BuildHero({"brute", build, Gear::Hammer, 14, 0.9f,
                      {{186, 40, 34, 255}, {96, 34, 28, 255}, {212, 164, 130, 255}, {120, 24, 20, 255},
                       {160, 162, 170, 255}, {214, 196, 150, 255}, {72, 72, 78, 255}, {86, 58, 38, 255}},
                      81}, detail);
}

namespace {

// A missile spins about its flight axis (+z) in every clip; the root stays put.
void AddFlightClips(ModelDesc& model, float spinSeconds)
{
    for (const char* name : {"idle", "run", "attack1"}) {
        model.clips.push_back(MakeClip(name, spinSeconds, 9, model.joints, [spinSeconds](float t, size_t j, Quat& r, Vec3&) {
            if (j == 1)
                r = AxisAngle({0, 0, 1}, 360 * t / spinSeconds);
        }));
    }
}

} // namespace

ModelDesc BuildArrow()
{
    ModelDesc model;
    model.name = "arrow";
    model.joints = {{"root", -1, {0, 0, 0}}, {"shaft", 0, {0, 150, 0}}};
    Mesh& mesh = model.mesh;
    // Flying toward +z: a long pale shaft, a steel head and three bright fletchings at the back.
    mesh.AddBox({-4, 146, -75}, {4, 154, 55}, 1, Swatch(0));
    size_t first = mesh.vertices.size();
    mesh.AddFrustum({0, 0, 0}, 13, 0, 0, 36, 6, 1, Swatch(1));
    mesh.Rotate(first, {0, 0, 0}, TurnX(90));
    mesh.Deform(first, [](Vec3 p) { return p + Vec3{0, 150, 55}; });
    for (int k = 0; k < 3; ++k) {
        first = mesh.vertices.size();
        mesh.AddBox({-1.5f, 150, -78}, {1.5f, 168, -44}, 1, Swatch(2));
        mesh.Rotate(first, {0, 150, 0}, AxisAngle({0, 0, 1}, 120 * float(k)));
    }
    const std::vector<Rgba> colours = {{226, 204, 160, 255}, {200, 206, 216, 255}, {90, 200, 80, 255}};
    model.texturePng = SwatchTexture(colours, 91);
    AddFlightClips(model, 0.6f);
    return model;
}

ModelDesc BuildBolt()
{
    ModelDesc model;
    model.name = "bolt";
    model.joints = {{"root", -1, {0, 0, 0}}, {"orb", 0, {0, 150, 0}}};
    Mesh& mesh = model.mesh;
    // A violet shell round a white-hot core (drawn larger than the shell on the front side so
    // it shows through), and fading motes behind it (-z).
    mesh.AddSphere({0, 150, 0}, 34, 8, 12, 1, Swatch(0));
    mesh.AddSphere({0, 152, 14}, 24, 6, 10, 1, Swatch(1));
    mesh.AddSphere({0, 150, -52}, 18, 4, 8, 1, Swatch(2));
    mesh.AddSphere({0, 150, -84}, 10, 4, 6, 1, Swatch(3));
    const std::vector<Rgba> colours = {{150, 70, 235, 255}, {245, 225, 255, 255}, {120, 60, 210, 255}, {90, 50, 170, 255}};
    model.texturePng = SwatchTexture(colours, 101);
    AddFlightClips(model, 0.5f);
    return model;
}

} // namespace ContentGen
