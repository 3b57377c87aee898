/*
 * Draws the input controls by stacking depth surfaces whose looks come from the CorveDepth tables
 * for the current colour scheme. The toggle draws its track from the bound value and writes the
 * opposite value back on a tap or an accessibility action. The segmented control lays a row of
 * buttons in a well, puts a knob behind the selected cell and hands the pressed position to
 * choose. Neither keeps its own copy of the choice between calls of body.
 */
#include "CorveDesign/Controls.hpp"

#include "CorveDesign/CorveDepth.hpp"
#include "CorveDesign/CorveMotion.hpp"
#include "CorveDesign/CorveTypography.hpp"
#include "CorveDesign/Shadows.hpp"

#include "ui/motion/Transaction.hpp"

namespace corve {

namespace {

constexpr double kControlRadius = 10;
constexpr double kKnobRadius = 7; // the control's radius less the 3-point inset
constexpr double kInset = 3;
constexpr double kTrackWidth = 40;
constexpr double kTrackHeight = 24;

// Both specs are function statics, built once on the first call, so the returned reference stays
// valid. Any weight other than medium gets the regular spec.
const CorveTextSpec& labelSpec(CorveWeight weight) {
    static const CorveTextSpec regular(CorveTypeface::sans, 15, 22, 0, CorveWeight::regular,
                                       DynamicTypeStyle::subheadline);
    static const CorveTextSpec medium = regular.withWeight(CorveWeight::medium);
    return weight == CorveWeight::medium ? medium : regular;
}

// The quick spring, or the 0.15 s ease-in-out under reduce motion.
ui::Animation quickMotion(bool reduceMotion) {
    return reduceMotion ? CorveMotion::reduced() : CorveMotion(CorveMotion::quick).animation();
}

// Off is the well's own rest look. On takes fill and rim from the primary button but keeps the
// well's shadows, so the track still looks sunken.
CorveDepthLook trackLook(bool isOn, ui::ColorScheme scheme) {
    const CorveDepthLook& wellRest = CorveDepth::well().resolve(scheme).rest;
    if (!isOn) return wellRest;
    const CorveDepthLook& primaryRest = CorveDepth::primary().resolve(scheme).rest;
    CorveDepthLook on;
    on.fill = primaryRest.fill;
    on.rim = primaryRest.rim;
    on.shadows = wellRest.shadows;
    return on;
}

} // namespace

ui::View CorveWellModifier::apply(ui::View content) const {
    // apply has no context to read the scheme from, so this local view puts off choosing the look
    // until its body runs.
    struct Well {
        ui::View content;
        bool focused;
        double radius;
        ui::View body(ui::Context& ctx) const {
            const CorveWellLooks& looks = CorveDepth::well().resolve(ctx.environment().colorScheme);
            return content.background(CorveDepthSurface{focused ? looks.focused : looks.rest, radius, {}})
                .animation(CorveDepthMotion::release(), focused);
        }
    };
    return ui::View(Well{std::move(content), focused, radius});
}

ui::View corveWell(ui::View content, bool focused, double radius) {
    return CorveWellModifier{focused, radius}.apply(std::move(content));
}

ui::View CorveKnob::body(ui::Context& ctx) const {
    return ui::View(CorveDepthSurface{CorveDepth::knob().resolve(ctx.environment().colorScheme), radius, {}});
}

ui::View CorveToggleTrack::body(ui::Context& ctx) const {
    // 18 points of knob plus 3 of inset on both sides fill the track's height of 24 and leave 40 -
    // 24 = 16 points of travel.
    const ui::View knob = ui::View(CorveKnob{kKnobRadius}).frame(18, 18).padding(kInset);
    return ui::ZStack(
               isOn ? ui::Alignment::trailing() : ui::Alignment::leading(),
               {ui::View(CorveDepthSurface{trackLook(isOn, ctx.environment().colorScheme), kControlRadius, {}}), knob})
        .frame(kTrackWidth, kTrackHeight);
}

ui::View CorveToggleBody::body(ui::Context& ctx) const {
    const ui::Environment& env = ctx.environment();
    const ui::Binding<bool> isOn = configuration.isOn;
    const bool reduce = env.reduceMotion;
    const ui::View track =
        ui::View(CorveToggleTrack{isOn.get()}).contentShape(ui::Shape::rectangle()).onTapGesture([isOn, reduce] {
            // Reads the binding at the time of the tap, not the value body saw, so a second tap
            // before a redraw flips back.
            ui::withAnimation(quickMotion(reduce), [&] { isOn.set(!isOn.get()); });
        });
    ui::AccessibilityInfo info;
    info.value = ui::toggleValueText(isOn.get(), env);
    info.addTraits = ui::AccessibilityTraits::toggle;
    info.checked = isOn.get();
    info.children = ui::AccessibilityChildren::combine;
    info.actions.push_back({std::string(ui::AccessibilityAction::defaultName),
                            [isOn] { ui::withoutAnimation([&] { isOn.set(!isOn.get()); }); }});
    return ui::HStack(ui::VerticalAlignment::center, 12,
                      {corveText(configuration.label, labelSpec(CorveWeight::regular))
                           .foregroundStyle(CorvePalette::text.color()),
                       ui::Spacer(16), track})
        .opacity(env.isEnabled ? 1.0 : 0.4)
        .accessibility(std::move(info));
}

namespace detail {

ui::View CorveSegments::body(ui::Context& ctx) const {
    const bool reduce = ctx.environment().reduceMotion;
    const std::uint64_t space = ctx.identity();
    std::vector<std::pair<ui::Identity, ui::View>> cells;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        const bool isSelected = selected == i;
        ui::View label = corveText(ui::Text(titles[i]), labelSpec(CorveWeight::medium))
                             .foregroundStyle(isSelected ? CorvePalette::text.color() : CorvePalette::textMuted.color())
                             .padding(ui::EdgeInsets{4, 12, 4, 12})
                             .frame(ui::FrameLimits{{}, {}, ui::infinity, {}, {}, {}, ui::Alignment::center()});
        // Goes behind the label after its padding and frame, so the knob fills the cell. The
        // shared name ties the old and the new knob together for the glide, and the control's own
        // identity keeps it from pairing with another control's knob.
        if (isSelected) label = label.background(ui::View(CorveKnob{kKnobRadius}).matchedGeometryEffect("knob", space));
        ui::AccessibilityInfo traits;
        if (isSelected) traits.addTraits = ui::AccessibilityTraits::selected;
        label = label.contentShape(ui::Shape::rectangle()).accessibility(std::move(traits));
        // The action can run after this view value is gone, so it owns a copy of choose instead of
        // reaching through this.
        auto pick = choose;
        // The loop is bounded by titles, so ids must be at least as long.
        cells.emplace_back(
            ids[i], ui::Button(label, [pick, i, reduce] { ui::withAnimation(quickMotion(reduce), [&] { pick(i); }); }));
    }
    return corveWell(
        ui::HStack(ui::VerticalAlignment::center, 0, {ui::ForEachIdentified(std::move(cells))}).padding(kInset), false,
        kControlRadius);
}

} // namespace detail

} // namespace corve
