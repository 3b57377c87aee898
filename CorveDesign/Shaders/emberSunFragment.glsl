#version 300 es
// The ember sun: a warm disc with its glow, rising from below the frame; cut at the frame's bottom
// edge, its horizon, when asked.
// params: rise, intensity, size, horizon (1 or 0). Output premultiplied, clear around the sun.
precision highp float;
layout(std140) uniform Uniforms {
    vec2 size;
    float scale;
    float time;
    vec4 params;
};
out vec4 colour;

void main() {
    vec2 pixels = size * scale;
    vec2 u = vec2(gl_FragCoord.x / pixels.x, 1.0 - gl_FragCoord.y / pixels.y);
    float aspect = size.x / max(size.y, 1.0);
    float r = 0.16 * params.z * (1.0 + 0.02 * sin(time * 1.3));
    // Risen (rise 0.7 and above) the disc's centre is the frame's centre, where the screens place
    // the sun; below that it sinks, and at rise 0.1 and below it lies so far under the frame's
    // bottom edge that hardly any glow shows above it.
    float up = clamp((params.x - 0.1) / 0.6, 0.0, 1.0);
    vec2 c = vec2(0.5, 0.5 + (1.0 - up) * (0.5 + 4.0 * 0.16 * params.z));
    vec2 d = (u - c) * vec2(aspect, 1.0);
    float dist = length(d);
    float core = 1.0 - smoothstep(r * 0.85, r, dist);
    float glow = exp(-dist * dist / max(r * r * 4.0, 1e-6)) * params.y;
    vec3 tint = mix(vec3(0.90, 0.39, 0.18), vec3(1.0, 0.85, 0.55), core);
    float alpha = clamp(core + glow * 0.8, 0.0, 1.0);
    // The horizon is the frame's bottom edge: the screens lay their horizon lines there.
    if (params.w > 0.5) alpha *= 1.0 - smoothstep(0.99, 1.0, u.y);
    colour = vec4(tint * alpha, alpha);
}
