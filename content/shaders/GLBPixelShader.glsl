#version 330 core
// Model pixel shader: the base colour texture lit by one directional sun plus ambient light,
// so shapes read clearly from the game camera high above the map. On the ground, the fog map
// (one texel per sight cell, filtered between cells) darkens and greys what the team does not
// see.
in vec3 vNormal;
in vec2 vTexCoord;
in vec2 vGround;

layout(std140) uniform Model {
    mat4 world;
    vec4 fogArea; // min x, max z, 1 / width, 1 / depth
    vec4 shade;   // x: 1 where the fog map applies; y: opacity
};

uniform sampler2D baseColor;
uniform sampler2D fogMap;

out vec4 outColor;

void main()
{
    vec3 sun = normalize(vec3(0.4, 1.0, 0.3));
    float light = 0.45 + 0.55 * max(dot(normalize(vNormal), sun), 0.0);
    vec4 colour = texture(baseColor, vTexCoord);
    vec3 lit = colour.rgb * light;
    if (shade.x > 0.5) {
        vec2 at = vec2((vGround.x - fogArea.x) * fogArea.z, (fogArea.y - vGround.y) * fogArea.w);
        float seen = texture(fogMap, at).r;
        float grey = dot(lit, vec3(0.3, 0.59, 0.11));
        vec3 fogged = mix(vec3(grey), lit, 0.3) * 0.4;
        lit = mix(fogged, lit, seen);
    }
    outColor = vec4(lit, colour.a * shade.y);
}
