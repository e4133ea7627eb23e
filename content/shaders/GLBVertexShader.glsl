#version 330 core
// Model vertex shader: skinned 52-byte vertices, row-vector matrices.
// Matrices arrive transposed, which GLSL's column-major std140 layout reads back as the
// row-vector matrix itself, so points are transformed as row vectors: p * M.
//
// Packed three ways: as written, for meshes whose vertices blend joints; with RIGID_SKIN for
// meshes whose every vertex follows its first joint with weight 1; with NO_SKIN for meshes
// whose every weight is 0 (the map). The lighter two give the same results for such meshes and
// skip the palette reads a software rasteriser makes for every vertex whatever the branch.
layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec2 inTexCoord;
layout(location = 3) in uvec4 inJoints;
layout(location = 4) in vec4 inWeights;

layout(std140) uniform Frame {
    mat4 projection;
    mat4 view;
};
layout(std140) uniform Model {
    mat4 world;
    vec4 fogArea; // the ground's fog: min x, max z, 1 / width, 1 / depth
    vec4 shade;   // x: 1 where the fog map applies; y: opacity
};
#ifndef NO_SKIN
layout(std140) uniform Joints {
    mat4 joints[256];
};
#endif

out vec3 vNormal;
out vec2 vTexCoord;
out vec2 vGround; // world x and z

void main()
{
#if defined(NO_SKIN)
    vec4 worldPosition = vec4(inPosition, 1.0) * world;
    vNormal = normalize((vec4(inNormal, 0.0) * world).xyz);
#else
#if defined(RIGID_SKIN)
    mat4 skin = joints[inJoints.x];
#else
    // Unskinned meshes (the map) carry zero weights: draw them unposed.
    mat4 skin = mat4(1.0);
    float total = inWeights.x + inWeights.y + inWeights.z + inWeights.w;
    if (total > 0.0) {
        skin = inWeights.x * joints[inJoints.x] + inWeights.y * joints[inJoints.y] +
               inWeights.z * joints[inJoints.z] + inWeights.w * joints[inJoints.w];
    }
#endif
    vec4 worldPosition = vec4(inPosition, 1.0) * skin * world;
    vNormal = normalize((vec4(inNormal, 0.0) * skin * world).xyz);
#endif
    gl_Position = worldPosition * view * projection;
    vGround = worldPosition.xz;
    vTexCoord = inTexCoord;
}
