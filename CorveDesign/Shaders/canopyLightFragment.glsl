#version 300 es
// The canopy light: three soft glows drifting over a deep green ground.
// params: intensity, speed and, for a frame drawn at fewer pixels than the light's, that frame's
// pixels (it spans the whole light, also where the light's pixels do not divide evenly). Output
// premultiplied (opaque here).
precision highp float;
layout(std140) uniform Uniforms {
    vec2 size;
    float scale;
    float time;
    vec4 params;
};
out vec4 colour;

void main() {
    vec2 pixels = params.z > 0.0 ? params.zw : size * scale;
    vec2 u = vec2(gl_FragCoord.x / pixels.x, 1.0 - gl_FragCoord.y / pixels.y);
    float aspect = size.x / max(size.y, 1.0);
    float t = time * params.y;
    vec3 base = mix(vec3(0.05, 0.13, 0.10), vec3(0.02, 0.06, 0.05), u.y);
    vec3 tints[3] = vec3[3](vec3(0.55, 0.85, 0.55), vec3(0.95, 0.85, 0.50), vec3(0.40, 0.75, 0.70));
    vec3 light = vec3(0.0);
    for (int i = 0; i < 3; ++i) {
        float k = float(i);
        vec2 c = vec2(0.3 + 0.2 * k + 0.15 * sin(t * 0.21 + k * 2.1), 0.25 + 0.1 * cos(t * 0.17 + k * 1.3));
        vec2 d = (u - c) * vec2(aspect, 1.0);
        light += tints[i] * exp(-dot(d, d) * (6.0 + 2.0 * k)) * (0.55 - 0.1 * k);
    }
    colour = vec4(clamp(base + params.x * light, 0.0, 1.0), 1.0);
}
