/*
 * The controls draw themselves from lit surfaces, each with a light and a dark look chosen when
 * the view is built, and report changes through a binding or a callback. The switch has two ways
 * to change its value, an animated one for taps and a plain one for accessibility, which meet in
 * one flip. The segmented picker redraws from its selected index and only announces a choice,
 * leaving the index to its owner. The last function makes Return and keypad Enter trigger a
 * scene's main action.
 */
#include "Corve/interface/Controls.hpp"

#include "Corve/interface/Icons.hpp"

#include "CorveDesign/CorveColors.hpp"
#include "CorveDesign/CorveMotion.hpp"
#include "CorveDesign/CorveTypography.hpp"

#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/Toggle.hpp"
#include "ui/view/Views.hpp"

namespace corve {

namespace {

// The sizes depend on each other: the 20-point knob plus a 3-point inset on both sides gives the
// height of 26, and the knob travels 44 - 26 = 18 points. Change one and the others must follow.
constexpr double kSwitchWidth = 44;
constexpr double kSwitchHeight = 26;
constexpr double kKnobSide = 20;
constexpr double kInset = 3;
constexpr double kOuterRadius = 10;
constexpr double kInnerRadius = 7; // the outer radius less the inset

// One flat fill with a one-point rim; the shadow string follows the rules of `CSSShadow::list`.
Look solidLook(std::uint32_t fill, std::uint32_t rim, std::string_view shadows) {
    Look l;
    l.fill = {ui::Style(ui::Color::hex(fill))};
    l.rim = ui::Style(ui::Color::hex(rim));
    l.rimWidth = 1;
    l.shadows = CSSShadow::list(shadows);
    return l;
}

ui::Style schemeStyle(const CorveColorPair& pair) { return pair.color(); }

} // namespace

void hapticTap(platform::Platform* platform) {
    // Without a platform the tap is silently skipped, so callers need not check.
    if (platform) platform->haptics.perform(platform::HapticPattern::alignment);
}

ui::Animation kitQuickMotion(bool reduceMotion) {
    return CorveMotion(CorveMotion::quick).animation(reduceMotion, false);
}

platform::Platform* platformOf(const ui::Context& ctx) { return ctx.env<ui::PlatformKey>(); }

ui::View DepthSurfaceView::body(ui::Context& ctx) const {
    // Choosing the look here lets callers pass a `Lit` without knowing the colour scheme.
    return ui::View(
        DepthSurface{ctx.environment().colorScheme == ui::ColorScheme::dark ? lit.dark : lit.light, radius});
}

// Switch.

Lit CorveSwitch::onTrack(Kind kind) {
    // The ink track has a different fill in each of its two looks. Any other kind keeps one green
    // fill and varies only rim and shadow.
    if (kind == Kind::ink)
        return {solidLook(0x10201A, 0x0A1611, "#0000004D 0px 1px 2px inset"),
                solidLook(0xF2F5F1, 0xC9D2C8, "#10201A33 0px 1px 2px inset")};
    return {solidLook(0x1E5B43, 0x154532, "#0000003D 0px 1px 2px inset"),
            solidLook(0x1E5B43, 0x2B7155, "#00000066 0px 1px 2px inset")};
}

void CorveSwitch::tapped() const {
    hapticTap(platform);
    // The flip has to happen inside the animation scope, since the knob's move comes from the
    // alignment that `body` derives from the new value.
    ui::withAnimation(kitQuickMotion(reduceMotion), [&] { flip(); });
}

// Reads the binding at the moment of the call, not the value `body` saw, so an older closure still
// inverts the current state.
void CorveSwitch::flip() const { isOn.set(!isOn.get()); }

void CorveSwitch::accessibilityToggle() const {
    // Assistive activation changes the value at once, without the haptic tap or the motion.
    ui::withoutAnimation([&] { flip(); });
}

ui::View CorveSwitch::body(ui::Context& ctx) const {
    const ui::Environment& env = ctx.environment();
    // `body` is const, so the environment's values go into a copy. The closures below capture that
    // copy by value and therefore carry the platform and motion setting that `tapped` reads.
    CorveSwitch self = *this;
    self.reduceMotion = env.reduceMotion;
    self.isEnabled = env.isEnabled;
    self.platform = platformOf(ctx);
    const bool on = isOn.get();
    const ui::View knob =
        ui::View(DepthSurfaceView{Lit::knob(), kInnerRadius}).frame(kKnobSide, kKnobSide).padding(kInset);
    ui::AccessibilityInfo info;
    if (!label.empty()) info.label = label;
    info.value = ui::toggleValueText(on, env);
    info.addTraits = ui::AccessibilityTraits::toggle;
    info.checked = on;
    // The track and knob carry no meaning of their own, so the switch is exposed as one element.
    info.children = ui::AccessibilityChildren::ignore;
    info.actions.push_back({std::string(ui::AccessibilityAction::defaultName), [self] { self.accessibilityToggle(); }});
    // The alignment alone places the knob: trailing when on, leading when off. The rectangular
    // content shape makes the full 44 by 26 area tappable, corners included.
    return ui::ZStack(on ? ui::Alignment::trailing() : ui::Alignment::leading(),
                      {ui::View(DepthSurfaceView{on ? onTrack(kind) : Lit::well(), kOuterRadius}), knob})
        .frame(kSwitchWidth, kSwitchHeight)
        .contentShape(ui::Shape::rectangle())
        .onTapGesture([self] { self.tapped(); })
        .opacity(self.isEnabled ? 1.0 : 0.4)
        .accessibility(std::move(info));
}

ui::View SwitchRow::body(ui::Context&) const {
    CorveSwitch labelled{isOn, kind};
    // The visible title is a separate view, so the switch gets the same text as its accessibility
    // label.
    labelled.label = title;
    std::vector<ui::View> lines;
    lines.push_back(corveText(ui::Text(title), CorveTextSpec(CorveTypeface::sans, 15, 20, 0, CorveWeight::bold))
                        .foregroundStyle(schemeStyle(CorvePalette::text)));
    if (detail)
        lines.push_back(
            corveText(ui::Text(*detail), CorveTextSpec(CorveTypeface::sans, 13, 18, 0, CorveWeight::regular))
                .foregroundStyle(schemeStyle(CorvePalette::textMuted)));
    // The text column may grow without limit, which pushes the switch to the trailing edge.
    return ui::HStack(ui::VerticalAlignment::center, 12,
                      {ui::VStack(ui::HorizontalAlignment::leading, 2, std::move(lines))
                           .frame(ui::FrameLimits{{}, {}, ui::infinity, {}, {}, {}, ui::Alignment::leading()}),
                       ui::View(labelled)});
}

// Segmented picker.

namespace detail {

ui::View SegmentedCore::body(ui::Context& ctx) const {
    // This view's own identity serves as the geometry namespace, so the "key" surfaces of two
    // pickers are not matched with each other.
    const std::uint64_t space = ctx.identity();
    std::vector<std::pair<ui::Identity, ui::View>> buttons;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        // If the selection equals no index, no segment is highlighted.
        const bool isSelected = selected == i;
        const CorveTextSpec spec(CorveTypeface::sans, fontSize, fontSize + 5, 0,
                                 isSelected ? CorveWeight::bold : CorveWeight::regular);
        ui::View label =
            corveText(ui::Text(titles[i]), spec)
                .foregroundStyle(schemeStyle(isSelected ? CorvePalette::text : CorvePalette::textMuted))
                .frame(ui::FrameLimits{{}, {}, ui::infinity, {}, {}, ui::infinity, ui::Alignment::center()});
        // Only the selected segment has the raised surface, and it uses the same name in whichever
        // segment holds it, so a new selection is matched to the old surface's place.
        if (isSelected)
            label = label.background(
                ui::View(DepthSurfaceView{Lit::segment(), kInnerRadius}).matchedGeometryEffect("key", space));
        ui::AccessibilityInfo traits;
        if (isSelected) traits.addTraits = ui::AccessibilityTraits::selected;
        label = label.contentShape(ui::Shape::rectangle()).accessibility(std::move(traits));
        // Copied so that the button's closure does not refer back to this view.
        auto choose = select;
        // Segments are identified by their id, not their position. `ids` must have at least as
        // many entries as `titles`, because the index is not checked.
        buttons.emplace_back(ids[i], ui::Button(label, [choose, i] {
                                 if (choose) choose(i);
                             }));
    }
    // The inset lies inside the fixed height, so the segments get the height less 6 points.
    return depth(ui::HStack(ui::VerticalAlignment::center, 2, {ui::ForEachIdentified(std::move(buttons))})
                     .padding(kInset)
                     .frame(std::nullopt, height),
                 Lit::well(), kOuterRadius);
}

} // namespace detail

// Check box.

ui::View Checkbox::body(ui::Context& ctx) const {
    const bool dark = ctx.environment().colorScheme == ui::ColorScheme::dark;
    // Stays empty when the box is off; the frame below still gives the box its size.
    std::vector<ui::View> mark;
    if (isOn) {
        // The mark grows with the box: a size of 18 gives a mark of 10.
        Glyph glyph{{GlyphLayer{kCheckMarkPathData, GlyphLayer::Style::stroke(1.6)}},
                    10,
                    size * 10 / 18,
                    ui::Style(ui::Color::clear())};
        mark.push_back(
            ui::View(std::move(glyph)).foregroundStyle(dark ? ui::Color::hex(0x10201A) : ui::Color::white()));
    }
    ui::AccessibilityInfo traits;
    if (isOn) traits.addTraits = ui::AccessibilityTraits::selected;
    // Set in both states, so an empty box is reported as unchecked; the selected trait is added
    // only when on.
    traits.checked = isOn;
    return depth(ui::ZStack(std::move(mark)).frame(size, size), isOn ? Lit::checkboxOn() : Lit::checkboxOff(), 5)
        .accessibility(std::move(traits));
}

ui::View defaultAction(ui::View scene, std::function<void()> action, std::function<bool()> ready) {
    return scene.focusable()
        .focused(ui::Binding<bool>::constant(true))
        .onKeyPress([action = std::move(action), ready = std::move(ready)](const ui::KeyEvent& key) {
            // Only an unmodified key going down counts. Everything else, including Return while
            // `ready` says no, is reported as ignored; an empty `ready` means there is no
            // condition.
            if ((key.key != ui::Key::returnKey && key.key != ui::Key::keypadEnter) ||
                key.phase != ui::KeyEvent::Phase::down || !key.modifiers.none() || (ready && !ready()))
                return ui::KeyResult::ignored;
            // Holding the key runs the action once: repeats are still reported as handled but do
            // nothing.
            if (!key.isRepeat && action) action();
            return ui::KeyResult::handled;
        });
}

} // namespace corve
