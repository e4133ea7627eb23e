#version 330 core
// Model pixel shader: the base colour texture lit by one directional sun plus ambient light,
// so shapes read clearly from the game camera high above the map.
in vec3 vNormal;
in vec2 vTexCoord;

uniform sampler2D baseColor;

out vec4 outColor;

void main()
{
    vec3 sun = normalize(vec3(0.4, 1.0, 0.3));
    float light = 0.45 + 0.55 * max(dot(normalize(vNormal), sun), 0.0);
    vec4 colour = texture(baseColor, vTexCoord);
    outColor = vec4(colour.rgb * light, colour.a);
}
