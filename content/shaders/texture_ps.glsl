#version 330 core
// Particle pixel shader: the particle texture, alpha-blended by the pipeline; fully
// transparent texels are dropped.
in vec2 vTexCoord;

uniform sampler2D particleTexture;

out vec4 outColor;

void main()
{
    vec4 colour = texture(particleTexture, vTexCoord);
    if (colour.a < 0.01)
        discard;
    outColor = colour;
}
