/*
 * Resolves two-scheme surface descriptions into the DepthFace values that depthFaceView draws.
 * depth() and DepthModifier::apply put a SchemedSurface behind the content; when its body runs it
 * reads the colour scheme, picks one Look, and DepthSurface turns that into a face through faceOf.
 * The presets are function-local statics, built on first call and handed out by reference, so
 * callers share them unchanged. OuterShadows and InsetShadows take a shorter path and draw one
 * kind of shadow without fill or rim.
 */
#include "Corve/interface/Kit.hpp"

#include "CorveDesign/CorveColors.hpp"
#include "CorveDesign/DepthDrawing.hpp"

#include "ui/view/Interaction.hpp"
#include "ui/view/Views.hpp"

#include <cmath>
#include <string>

namespace corve {

namespace {

// Gives the same colour whichever scheme it is resolved for; in the presets the light and dark
// difference comes from Lit's two halves.
ui::Style solid(std::uint32_t rgb) { return ui::Style(ui::Color::hex(rgb)); }

// The shadow string lists comma-separated entries, each with colour, x, y, blur, an optional
// spread and an optional inset. "#10201A14 0px 4px 12px -4px" has alpha 0x14, or 20/255 (about
// 8%), drops 4, blurs 12 and shrinks by 4. Where a string is split over several literals, the
// comma and space at the end of a piece keep the entries apart.
Look look(std::vector<ui::Style> fill, std::optional<ui::Style> rim, std::string_view shadows, double rimWidth = 1) {
    return Look{std::move(fill), std::move(rim), rimWidth, CSSShadow::list(shadows)};
}

// Picks one kind of shadow out of a mixed list and resolves its colours for the scheme. The
// relative order survives, which matters because shadows are matched by position when a look
// animates. An empty result is valid and means no shadow of that kind.
std::vector<DepthShadowLayer> layersOf(const std::vector<CSSShadow>& shadows, bool inset, ui::ColorScheme scheme) {
    std::vector<DepthShadowLayer> out;
    for (const auto& s : shadows)
        if (s.inset == inset) out.push_back({s.color.color(scheme), s.x, s.y, s.blur, s.spread});
    return out;
}

// Flattens a Look into scheme-free drawing data. The shadow list is walked twice, once per kind:
// the dark card, with one inset and two outer entries, gives one inset layer and two outer ones.
DepthFace faceOf(const Look& look, double radius, ui::ColorScheme scheme) {
    std::vector<ui::Color> colors;
    for (const auto& f : look.fill) colors.push_back(f.color(scheme));
    DepthFace face;
    face.fill = evenStops(colors);
    // Without a rim both fields keep DepthFace's own defaults, and the look's rimWidth has no
    // effect. The light knob takes this path.
    if (look.rim) {
        face.rim = look.rim->color(scheme);
        face.rimWidth = look.rimWidth;
    }
    face.radius = radius;
    face.outer = layersOf(look.shadows, false, scheme);
    face.inset = layersOf(look.shadows, true, scheme);
    return face;
}

// Delays the choice of scheme until body runs. DepthModifier::apply has no context to read the
// scheme from, so it passes both halves along in this view.
struct SchemedSurface {
    Lit lit;
    double radius = 0;
    ui::View body(ui::Context& ctx) const { return DepthModifier{lit, radius}.surface(ctx.environment().colorScheme); }
};

} // namespace

const Lit& Lit::card() {
    static const Lit l{look({solid(0xFFFFFF)}, solid(0xE2E7E1), "#10201A0D 0px 1px 2px, #10201A14 0px 4px 12px -4px"),
                       look({solid(0x16211C)}, solid(0x25322C),
                            "#FFFFFF0A 0px 1px 0px inset, #00000080 0px 1px 2px, #00000080 0px 4px 12px -4px")};
    return l;
}
const Lit& Lit::selectedRow() {
    static const Lit l{look({solid(0xFFFFFF)}, solid(0xD8DFD7), "#10201A14 0px 1px 2px"),
                       look({solid(0x16211C), solid(0x121B17)}, solid(0x25322C),
                            "#FFFFFF0F 0px 1px 0px inset, #00000080 0px 1px 2px")};
    return l;
}
const Lit& Lit::key() {
    static const Lit l{look({solid(0xFFFFFF), solid(0xF5F7F4)}, solid(0xD8DFD7),
                            "#FFFFFF 0px 1px 0px inset, #10201A14 0px 1px 2px, #10201A1A 0px 2px 6px -2px"),
                       look({solid(0x16211C), solid(0x121B17)}, solid(0x25322C),
                            "#FFFFFF0F 0px 1px 0px inset, #00000080 0px 1px 2px")};
    return l;
}
const Lit& Lit::keyPressed() {
    // Pressed looks carry a single inset shadow and no outer one, so the key appears sunk into the
    // page. Going from key to keyPressed therefore drops the outer shadows as well as changing the
    // fill.
    static const Lit l{look({solid(0xEDF1EC)}, solid(0xD8DFD7), "#10201A1F 0px 1px 2px inset"),
                       look({solid(0x121B17)}, solid(0x25322C), "#0000008C 0px 1px 3px inset")};
    return l;
}
const Lit& Lit::well() {
    static const Lit l{look({solid(0xFFFFFF)}, solid(0xD8DFD7), "#10201A12 0px 1px 2px inset"),
                       look({solid(0x0D1512)}, solid(0x25322C), "#00000066 0px 1px 2px inset")};
    return l;
}
const Lit& Lit::wellFocused() {
    // The last shadow has no offset and no blur, only a spread of 3, so it draws as an even
    // 3-point ring around the well. It is an outer shadow and needs that much room around the
    // control.
    static const Lit l{
        look({solid(0xFFFFFF)}, solid(0x1E5B43), "#10201A12 0px 1px 2px inset, #1E5B432E 0px 0px 0px 3px"),
        look({solid(0x0D1512)}, solid(0x7FC8A2), "#00000066 0px 1px 2px inset, #7FC8A238 0px 0px 0px 3px")};
    return l;
}
const Lit& Lit::knob() {
    // The light knob has no rim, so its edge is shown by the two outer shadows alone.
    static const Lit l{look({solid(0xFFFFFF)}, std::nullopt, "#10201A2E 0px 1px 2px, #10201A1A 0px 2px 6px"),
                       look({solid(0x26352E), solid(0x1B2721)}, solid(0x2F3F37),
                            "#FFFFFF14 0px 1px 0px inset, #00000080 0px 1px 2px, #00000066 0px 2px 6px")};
    return l;
}
const Lit& Lit::segment() {
    // The only preset that sets its own rim width, 1.5 instead of the default 1.
    static const Lit l{look({solid(0xFFFFFF)}, solid(0x10201A), "#10201A2E 0px 1px 2px, #10201A1A 0px 2px 6px", 1.5),
                       look({solid(0x26352E), solid(0x1B2721)}, solid(0xF2F5F1),
                            "#FFFFFF14 0px 1px 0px inset, #00000080 0px 1px 2px", 1.5)};
    return l;
}
const Lit& Lit::inkKey() {
    // The two schemes are inverted, with a dark key on light and a near-white key on dark, so
    // content drawn on it has to switch colour with the scheme too.
    static const Lit l{look({solid(0x2A3B34), solid(0x10201A)}, solid(0x08130E),
                            "#FFFFFF24 0px 1px 0px inset, #00000033 0px -1px 0px inset, #10201A3D 0px 1px 2px, "
                            "#10201A47 0px 4px 10px -2px"),
                       look({solid(0xFFFFFF), solid(0xE4EAE3)}, solid(0xC9D2C8),
                            "#FFFFFF 0px 1px 0px inset, #10201A1A 0px -1px 0px inset, #00000080 0px 1px 2px, "
                            "#00000080 0px 6px 14px -4px")};
    return l;
}
const Lit& Lit::inkKeyHover() {
    // Each scheme has two inset and two outer shadows in the same order as inkKey. Keep the counts
    // and order equal when editing either one, so that a hover change animates each shadow into
    // its counterpart.
    static const Lit l{look({solid(0x344840), solid(0x172920)}, solid(0x08130E),
                            "#FFFFFF29 0px 1px 0px inset, #00000033 0px -1px 0px inset, #10201A3D 0px 1px 2px, "
                            "#10201A52 0px 6px 14px -3px"),
                       look({solid(0xFFFFFF), solid(0xEDF1EC)}, solid(0xD8DFD7),
                            "#FFFFFF 0px 1px 0px inset, #10201A14 0px -1px 0px inset, #00000080 0px 1px 2px, "
                            "#0000008C 0px 8px 18px -4px")};
    return l;
}
const Lit& Lit::inkKeyPressed() {
    static const Lit l{look({solid(0x0B1712), solid(0x10201A)}, solid(0x08130E), "#00000066 0px 1px 2px inset"),
                       look({solid(0xDCE3DB)}, solid(0xC9D2C8), "#10201A40 0px 1px 2px inset")};
    return l;
}
const Lit& Lit::primaryKey() {
    // The fill is the same in both schemes, unlike inkKey; only the rim and shadows differ.
    // primaryKeyHover repeats the shadow order and counts, so the two animate entry by entry.
    static const Lit l{look({solid(0x2B7155), solid(0x1E5B43)}, solid(0x154532),
                            "#FFFFFF38 0px 1px 0px inset, #00000029 0px -1px 0px inset, #10201A3D 0px 1px 2px, "
                            "#1E5B4352 0px 4px 10px -2px"),
                       look({solid(0x2B7155), solid(0x1E5B43)}, solid(0x25322C),
                            "#7FC8A240 0px 1px 0px inset, #00000033 0px -1px 0px inset, #00000080 0px 1px 2px, "
                            "#00000080 0px 4px 10px -2px")};
    return l;
}
const Lit& Lit::primaryKeyHover() {
    static const Lit l{look({solid(0x317B5D), solid(0x21634A)}, solid(0x154532),
                            "#FFFFFF38 0px 1px 0px inset, #00000029 0px -1px 0px inset, #10201A3D 0px 1px 2px, "
                            "#1E5B435C 0px 6px 14px -3px"),
                       look({solid(0x317B5D), solid(0x21634A)}, solid(0x25322C),
                            "#7FC8A24D 0px 1px 0px inset, #00000033 0px -1px 0px inset, #00000080 0px 1px 2px, "
                            "#0000008C 0px 8px 18px -4px")};
    return l;
}
const Lit& Lit::primaryKeyPressed() {
    static const Lit l{look({solid(0x1A5139), solid(0x1E5B43)}, solid(0x154532), "#00000047 0px 1px 2px inset"),
                       look({solid(0x1A5139), solid(0x1E5B43)}, solid(0x25322C), "#00000073 0px 1px 2px inset")};
    return l;
}
const Lit& Lit::checkboxOn() {
    static const Lit l{
        look({solid(0x2A3B34), solid(0x10201A)}, solid(0x08130E), "#FFFFFF24 0px 1px 0px inset, #10201A33 0px 1px 2px"),
        look({solid(0xFFFFFF), solid(0xE4EAE3)}, solid(0xC9D2C8), "#00000080 0px 1px 2px")};
    return l;
}
const Lit& Lit::checkboxOff() {
    static const Lit l{look({solid(0xFFFFFF)}, solid(0xC9D2C8), "#10201A12 0px 1px 2px inset"),
                       look({solid(0x0D1512)}, solid(0x3A4A42), "#00000066 0px 1px 2px inset")};
    return l;
}

// Fill and rim are left unset, and inset entries in the list are skipped. The same mixed list can
// thus be given to this view and to InsetShadows, and each draws its own part.
ui::View OuterShadows::body(ui::Context& ctx) const {
    DepthFace face;
    face.radius = radius;
    face.outer = layersOf(shadows, false, ctx.environment().colorScheme);
    return depthFaceView(std::move(face)).allowsHitTesting(false);
}

ui::View InsetShadows::body(ui::Context& ctx) const {
    DepthFace face;
    face.radius = radius;
    face.inset = layersOf(shadows, true, ctx.environment().colorScheme);
    return depthFaceView(std::move(face)).allowsHitTesting(false);
}

ui::View DepthSurface::body(ui::Context& ctx) const {
    return depthFaceView(faceOf(look, radius, ctx.environment().colorScheme)).allowsHitTesting(false);
}

// Only dark selects the dark half; any other scheme value falls back to light.
DepthSurface DepthModifier::surface(ui::ColorScheme scheme) const {
    return DepthSurface{scheme == ui::ColorScheme::dark ? lit.dark : lit.light, radius};
}

ui::View DepthModifier::apply(ui::View content) const { return content.background(SchemedSurface{lit, radius}); }

ui::View depth(ui::View content, const Lit& lit, double radius) {
    return DepthModifier{lit, radius}.apply(std::move(content));
}

// The pair stays unresolved inside the returned style, so the choice is made when the style is
// asked for its colour, with alpha 1 on both sides.
ui::Style lightDarkColor(std::uint32_t light, std::uint32_t dark) {
    return CorveColorPair{CorveRGBA(light, 1), CorveRGBA(dark, 1)}.color();
}

} // namespace corve
