/*
 * Computes a frame of one of two lights on the CPU, pixel by pixel. orbReferenceFrame() hands each
 * pixel centre to canopy(), which gives an opaque background with three drifting lights, or to
 * ember(), which gives a translucent disc with a glow, and packs the premultiplied result into the
 * bitmap. Both work in coordinates from 0 to 1 with y running down, and keep no state, so the
 * uniforms alone decide the picture.
 */
#include "CorveDesign/tools/OrbReference.hpp"

#include <algorithm>
#include <cmath>

namespace corve {

namespace {

struct V3 {
    float r, g, b;
};

float clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }
float smoothstep(float e0, float e1, float x) {
    const float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3.0f - 2.0f * t);
}
V3 mix(V3 a, V3 b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

// Premultiplied colour, as the fragment shaders write it, for the pixel centre (fx, fy) in GL's
// window coordinates (rows from the bottom).
void canopy(const OrbUniforms& u, float fx, float fy, float out[4]) {
    // A positive params[2] makes params[2] and params[3] the pixel extent that positions are
    // divided by. The aspect ratio still comes from `size`.
    const bool spanned = u.params[2] > 0;
    const float px = spanned ? u.params[2] : u.size[0] * u.scale, py = spanned ? u.params[3] : u.size[1] * u.scale;
    const float ux = fx / px, uy = 1.0f - fy / py;
    const float aspect = u.size[0] / std::max(u.size[1], 1.0f);
    const float t = u.time * u.params[1];
    V3 c = mix({0.05f, 0.13f, 0.10f}, {0.02f, 0.06f, 0.05f}, uy);
    const V3 tints[3] = {{0.55f, 0.85f, 0.55f}, {0.95f, 0.85f, 0.50f}, {0.40f, 0.75f, 0.70f}};
    V3 light{0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        const float k = static_cast<float>(i);
        const float cx = 0.3f + 0.2f * k + 0.15f * std::sin(t * 0.21f + k * 2.1f);
        const float cy = 0.25f + 0.1f * std::cos(t * 0.17f + k * 1.3f);
        // Scaling x by the aspect ratio measures both distances in heights, which keeps the lights
        // round.
        const float dx = (ux - cx) * aspect, dy = uy - cy;
        const float w = std::exp(-(dx * dx + dy * dy) * (6.0f + 2.0f * k)) * (0.55f - 0.1f * k);
        light.r += tints[i].r * w;
        light.g += tints[i].g * w;
        light.b += tints[i].b * w;
    }
    out[0] = clamp01(c.r + u.params[0] * light.r);
    out[1] = clamp01(c.g + u.params[0] * light.g);
    out[2] = clamp01(c.b + u.params[0] * light.b);
    out[3] = 1;
}

void ember(const OrbUniforms& u, float fx, float fy, float out[4]) {
    const float px = u.size[0] * u.scale, py = u.size[1] * u.scale;
    const float ux = fx / px, uy = 1.0f - fy / py;
    const float aspect = u.size[0] / std::max(u.size[1], 1.0f);
    const float r = 0.16f * u.params[2] * (1.0f + 0.02f * std::sin(u.time * 1.3f));
    // Rises from 0 at params[0] = 0.1 to 1 at 0.7. With params[2] = 1 the centre thus moves from
    // 1.64, below the lower edge, through 1.07 at 0.4, to 0.5, the middle.
    const float up = std::clamp((u.params[0] - 0.1f) / 0.6f, 0.0f, 1.0f);
    const float cx = 0.5f, cy = 0.5f + (1.0f - up) * (0.5f + 4.0f * 0.16f * u.params[2]);
    const float dx = (ux - cx) * aspect, dy = uy - cy;
    const float dist = std::sqrt(dx * dx + dy * dy);
    const float core = 1.0f - smoothstep(r * 0.85f, r, dist);
    // The glow has fallen to 1/e of its strength at a distance of two radii.
    const float glow = std::exp(-dist * dist / std::max(r * r * 4.0f, 1e-6f)) * u.params[1];
    const V3 tint = mix({0.90f, 0.39f, 0.18f}, {1.0f, 0.85f, 0.55f}, core);
    float alpha = clamp01(core + glow * 0.8f);
    // Fades the lowest hundredth of the height to nothing.
    if (u.params[3] > 0.5f) alpha *= 1.0f - smoothstep(0.99f, 1.0f, uy);
    out[0] = tint.r * alpha;
    out[1] = tint.g * alpha;
    out[2] = tint.b * alpha;
    out[3] = alpha;
}

std::uint32_t byte(float v) { return static_cast<std::uint32_t>(std::lround(clamp01(v) * 255.0f)); }

} // namespace

ui::Bitmap orbReferenceFrame(OrbKind kind, const OrbUniforms& uniforms, int pixelWidth, int pixelHeight) {
    ui::Bitmap out(std::max(pixelWidth, 0), std::max(pixelHeight, 0));
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            float c[4];
            const float fx = static_cast<float>(x) + 0.5f;
            // Bitmap rows run from the top and GL rows from the bottom: with a height of 4, row 0
            // is sampled at 3.5.
            const float fy = static_cast<float>(pixelHeight - 1 - y) + 0.5f;
            if (kind == OrbKind::canopy)
                canopy(uniforms, fx, fy, c);
            else
                ember(uniforms, fx, fy, c);
            // No colour channel of a premultiplied pixel may exceed its alpha, so each is capped
            // by this byte.
            const std::uint32_t a = byte(c[3]);
            out.setPixel(
                x, y,
                (a << 24) | (std::min(byte(c[0]), a) << 16) | (std::min(byte(c[1]), a) << 8) | std::min(byte(c[2]), a));
        }
    return out;
}

} // namespace corve
