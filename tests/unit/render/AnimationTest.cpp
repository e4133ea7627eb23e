// Clip sampling, slerp, joint hierarchy and skinning palette with hand-computed numbers.
#include "gltf/GltfLoader.h"
#include "gltf/GltfModel.h"
#include "render/RenderModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace Dravo {
namespace {

RenderKey Key(float time, Float3 translation, Quaternion rotation = {0, 0, 0, 1})
{
    return {rotation, translation, time};
}

// One translation channel on node 7.
RenderAnimation TranslationClip(std::vector<RenderKey> keys, float duration)
{
    RenderAnimation clip;
    clip.duration = duration;
    clip.channels.push_back({std::move(keys), 7, ChannelKind::Translation});
    return clip;
}

float SampledX(const RenderAnimation& clip, float timeMs)
{
    Pose pose;
    SampleAnimation(clip, timeMs, pose);
    return pose.at(7).translation.x;
}

TEST(Animation, SamplingLoopsIntoTheClipAndInterpolatesBetweenKeys)
{
    // x = 10 x seconds over a 2 s clip.
    const RenderAnimation linear = TranslationClip({Key(0, {0, 0, 0}), Key(2, {20, 0, 0})}, 2.0f);
    // Keys at 1 s and 2 s only.
    const RenderAnimation late = TranslationClip({Key(1, {0, 0, 0}), Key(2, {10, 0, 0})}, 2.0f);
    struct Case {
        const RenderAnimation* clip;
        float timeMs;
        float x;
    };
    const Case cases[] = {
        {&linear, 4500, 5.0f},  // 4.5 s loops to 0.5 s
        {&linear, 2000, 20.0f}, // exactly the duration: no wrap
        {&linear, 6000, 20.0f}, // 6 s -> 4 -> 2
        {&linear, 1e9f, 20.0f}, // a million seconds: half a million loops, in one step
        {&late, 1250, 2.5f},
        {&late, 500, 0.0f},  // before the first key: the first key
        {&late, 1000, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(SampledX(*c.clip, c.timeMs), c.x) << c.timeMs;

    // A key past the duration is never reached by looping, but stands after the last one.
    const RenderAnimation shortClip = TranslationClip({Key(0, {1, 0, 0}), Key(0.5f, {3, 0, 0})}, 0.5f);
    RenderAnimation beyond = shortClip;
    beyond.duration = 2.0f;
    EXPECT_FLOAT_EQ(SampledX(beyond, 1500), 3.0f) << "after the last key: the last key";

    // Found by fuzzing: a clip of a microsecond (a model's own key times) after a hundred
    // seconds. Taking one loop off at a time no longer changed a time that large: the sampling
    // never ended.
    const RenderAnimation blink = TranslationClip({Key(0, {0, 0, 0}), Key(1e-6f, {10, 0, 0})}, 1e-6f);
    const float x = SampledX(blink, 100000);
    EXPECT_TRUE(x >= 0.0f && x <= 10.0f) << x;

    // A zero duration leaves the time as it is; a channel without keys only adds its node.
    RenderAnimation empty;
    empty.channels.push_back({{}, 3, ChannelKind::Rotation});
    Pose pose;
    SampleAnimation(empty, 5000, pose);
    ASSERT_TRUE(pose.contains(3));
    EXPECT_EQ(pose.at(3).rotation.w, 0.0f);
}

TEST(Animation, RotationChannelsSlerpWithoutNormalising)
{
    const float h = std::sqrt(0.5f);
    struct Case {
        Quaternion a, b;
        float u;
        Quaternion expected;
    };
    const Case cases[] = {
        // 0 to 90 degrees about z: halfway is 45 degrees.
        {{0, 0, 0, 1}, {0, 0, h, h}, 0.5f, {0, 0, 0.38268343f, 0.92387953f}},
        // The same target with a negative dot product: the second weight is negated.
        {{0, 0, 0, 1}, {0, 0, -h, -h}, 0.5f, {0, 0, 0.38268343f, 0.92387953f}},
        // From the zero quaternion (dot 0): weights sin(pi/4) each, no normalisation.
        {{0, 0, 0, 0}, {0, 0, 0, 1}, 0.5f, {0, 0, 0, h}},
        // Nearly equal: linear weights.
        {{0, 0, 0, 1}, {0, 0, 0, 1}, 0.25f, {0, 0, 0, 1}},
        {{0, 0, 0, 2}, {0, 0, 0, 2}, 0.5f, {0, 0, 0, 2}},
    };
    for (const Case& c : cases) {
        RenderAnimation clip;
        clip.duration = 1.0f;
        clip.channels.push_back({{Key(0, {}, c.a), Key(1, {}, c.b)}, 2, ChannelKind::Rotation});
        Pose pose;
        SampleAnimation(clip, c.u * 1000.0f, pose);
        const Quaternion q = pose.at(2).rotation;
        EXPECT_NEAR(q.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(q.y, c.expected.y, 1e-5f);
        EXPECT_NEAR(q.z, c.expected.z, 1e-5f);
        EXPECT_NEAR(q.w, c.expected.w, 1e-5f);
    }
}

GltfModel SkeletonModel()
{
    GltfModel model;
    model.nodes[0].mesh = 0;
    model.nodes[3].children = {4, 6};
    model.nodes[4].children = {5};
    model.nodes[5];
    model.nodes[6];
    for (auto& [index, node] : model.nodes)
        node.index = index;
    GltfSkin& skin = model.skins[0];
    skin.joints = {3, 4, 5};
    for (int j = 0; j < 3; ++j) {
        std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -10.0f * j, 0, 1};
        skin.inverseBindMatrices.push_back(m);
    }
    return model;
}

TEST(Animation, SkinJointsGetTheirParentsAndBadSkinsAreRejected)
{
    const RenderSkin skin = BuildRenderSkin(SkeletonModel(), 0);
    ASSERT_EQ(skin.joints.size(), 3u);
    EXPECT_EQ(skin.joints[0].node, 3);
    EXPECT_EQ(skin.joints[0].parent, -1);
    EXPECT_EQ(skin.joints[1].node, 4);
    EXPECT_EQ(skin.joints[1].parent, 3);
    EXPECT_EQ(skin.joints[2].node, 5);
    EXPECT_EQ(skin.joints[2].parent, 4);
    EXPECT_EQ(skin.inverseBindMatrices[2].m[3][1], -20.0f) << "stored floats read as rows";

    GltfModel missing = SkeletonModel();
    missing.skins[0].joints.push_back(42);
    EXPECT_THROW(BuildRenderSkin(missing, 0), std::runtime_error);

    GltfModel large = SkeletonModel();
    large.skins[0].joints.assign(kMaxJoints + 1, 3);
    EXPECT_THROW(BuildRenderSkin(large, 0), std::runtime_error);
    large.skins[0].joints.resize(kMaxJoints);
    EXPECT_NO_THROW(BuildRenderSkin(large, 0)) << "256 joints fit";
}

TEST(Animation, GlobalsChainParentsAndJointsWithoutChannelsAreIdentity)
{
    const RenderSkin skin = BuildRenderSkin(SkeletonModel(), 0);
    // Node 3 rises by 10, node 4 turns 90 degrees about z and rises by 10; node 5 has no channel.
    RenderAnimation clip;
    clip.duration = 1.0f;
    const float h = std::sqrt(0.5f);
    clip.channels.push_back({{Key(0, {0, 10, 0})}, 3, ChannelKind::Translation});
    clip.channels.push_back({{Key(0, {0, 10, 0})}, 4, ChannelKind::Translation});
    clip.channels.push_back({{Key(0, {}, {0, 0, h, h})}, 4, ChannelKind::Rotation});
    clip.channels.push_back({{Key(0, {99, 99, 99})}, 4, ChannelKind::Scale});

    Pose pose;
    SampleAnimation(clip, 0, pose);
    std::vector<Float4x4> globals;
    ComputeJointGlobals(skin, pose, globals);
    ASSERT_EQ(globals.size(), 3u);
    // Node 5: identity local under node 4 (at height 20, turned), so its origin is at 20.
    const Float3 origin5 = TransformCoord({0, 0, 0}, globals[2]);
    EXPECT_NEAR(origin5.y, 20.0f, 1e-4f);
    // A point 1 along x under node 4 turns to +y.
    const Float3 tip = TransformCoord({1, 0, 0}, globals[1]);
    EXPECT_NEAR(tip.x, 0.0f, 1e-5f);
    EXPECT_NEAR(tip.y, 21.0f, 1e-5f);

    // Skinning = inverse bind x global: node 3's vertices at rest (inverse bind 0) move up 10.
    std::vector<Float4x4> palette(kMaxJoints);
    palette[3].m[0][0] = 7.0f;
    WriteSkinningPalette(skin, globals, palette);
    const Float3 moved = TransformCoord({0, 0, 0}, Transpose(palette[0]));
    EXPECT_NEAR(moved.y, 10.0f, 1e-5f);
    // Node 5's rest point (0, 20, 0) stays at node 5's origin.
    const Float3 rest5 = TransformCoord({0, 20, 0}, Transpose(palette[2]));
    EXPECT_NEAR(rest5.y, 20.0f, 1e-4f);
    EXPECT_EQ(palette[3].m[0][0], 7.0f) << "entries beyond the joints are left alone";
}

TEST(Animation, DurationIsTheLastKeyOverAllChannels)
{
    GltfModel model;
    GltfAnimation& clip = model.animations["idle"];
    GltfChannel a;
    a.kind = GltfChannelKind::Rotation;
    a.keyframes.resize(2);
    a.keyframes[1].time = 1.2f;
    GltfChannel b;
    b.kind = GltfChannelKind::Scale;
    b.keyframes.resize(1);
    b.keyframes[0].time = 0.8f;
    clip.channels = {a, b};
    const RenderAnimation built = BuildRenderAnimation(model, "idle");
    EXPECT_FLOAT_EQ(built.duration, 1.2f);
    ASSERT_EQ(built.channels.size(), 2u);
    EXPECT_EQ(built.channels[1].kind, ChannelKind::Scale);
}

// Found by fuzzing: a model whose clip lasts a microsecond, posed as a unit idling for a minute
// and more. Sampling it once never returned.
TEST(Animation, ModelWithAClipOfAMicrosecondIsPosedAfterMinutes)
{
    std::ifstream in(std::string(DRAVO_REGRESSION_DIR) + "/gltf-clip-of-a-microsecond.glb", std::ios::binary);
    ASSERT_TRUE(in);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    testing::internal::CaptureStdout(); // the loader's lines
    const auto model = LoadGltfModel("gltf-clip-of-a-microsecond.glb", bytes);
    testing::internal::GetCapturedStdout();
    const RenderAnimation clip = BuildRenderAnimation(*model, "idle");
    EXPECT_FLOAT_EQ(clip.duration, 1e-6f);
    Pose pose;
    SampleAnimation(clip, 100000, pose);
    EXPECT_EQ(pose.size(), 2u); // the two joints
}

} // namespace
} // namespace Dravo
