#version 300 es
// The ember sun: a warm disc with its glow, rising from below; cut at a horizon when asked.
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
    vec2 c = vec2(0.5, 1.1 - 0.55 * params.x);
    float r = 0.16 * params.z * (1.0 + 0.02 * sin(time * 1.3));
    vec2 d = (u - c) * vec2(aspect, 1.0);
    float dist = length(d);
    float core = 1.0 - smoothstep(r * 0.85, r, dist);
    float glow = exp(-dist * dist / max(r * r * 4.0, 1e-6)) * params.y;
    vec3 tint = mix(vec3(0.90, 0.39, 0.18), vec3(1.0, 0.85, 0.55), core);
    float alpha = clamp(core + glow * 0.8, 0.0, 1.0);
    if (params.w > 0.5) alpha *= 1.0 - smoothstep(0.715, 0.725, u.y);
    colour = vec4(tint * alpha, alpha);
}
