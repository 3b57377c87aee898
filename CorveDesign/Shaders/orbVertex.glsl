#version 300 es
// One triangle over the whole target, from the vertex index alone (no vertex data). With it, what
// the canopy light's glows do over the whole frame (where each one's centre stands, the frame's
// aspect), worked out here once for the frame instead of for every pixel.
layout(std140) uniform Uniforms {
    vec2 size;
    float scale;
    float time;
    vec4 params;
};
flat out vec2 glowCentre[3];
flat out float aspectRatio;

void main() {
    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
    float t = time * params.y;
    for (int i = 0; i < 3; ++i) {
        float k = float(i);
        glowCentre[i] = vec2(0.3 + 0.2 * k + 0.15 * sin(t * 0.21 + k * 2.1), 0.25 + 0.1 * cos(t * 0.17 + k * 1.3));
    }
    aspectRatio = size.x / max(size.y, 1.0);
}
