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
// The glows' centres at this frame's time and the frame's aspect, from the vertex stage.
flat in vec2 glowCentre[3];
flat in float aspectRatio;
out vec4 colour;

void main() {
    vec2 pixels = params.z > 0.0 ? params.zw : size * scale;
    vec2 u = vec2(gl_FragCoord.x / pixels.x, 1.0 - gl_FragCoord.y / pixels.y);
    vec3 base = mix(vec3(0.05, 0.13, 0.10), vec3(0.02, 0.06, 0.05), u.y);
    vec3 tints[3] = vec3[3](vec3(0.55, 0.85, 0.55), vec3(0.95, 0.85, 0.50), vec3(0.40, 0.75, 0.70));
    vec3 light = vec3(0.0);
    for (int i = 0; i < 3; ++i) {
        float k = float(i);
        vec2 d = (u - glowCentre[i]) * vec2(aspectRatio, 1.0);
        light += tints[i] * exp(-dot(d, d) * (6.0 + 2.0 * k)) * (0.55 - 0.1 * k);
    }
    colour = vec4(clamp(base + params.x * light, 0.0, 1.0), 1.0);
}
