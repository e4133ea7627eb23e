#version 330 core
// Particle vertex shader: one instanced unit quad per particle, turned by the billboard
// rotation, placed at the particle in emitter space, then by the emitter world matrix.
layout(location = 0) in vec3 inCorner;
layout(location = 1) in vec2 inTexCoord;
layout(location = 2) in vec3 inParticle; // per instance, emitter space

layout(std140) uniform Frame {
    mat4 projection;
    mat4 view;
    mat4 billboard;
};
layout(std140) uniform Model {
    mat4 world;
};

out vec2 vTexCoord;

void main()
{
    vec4 corner = vec4(inCorner, 1.0) * billboard;
    vec4 position = vec4(corner.xyz + inParticle, 1.0) * world;
    gl_Position = position * view * projection;
    vTexCoord = inTexCoord;
}
