#version 330 core
// Model pixel shader (placeholder): the base colour texture with a fixed sun light.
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
