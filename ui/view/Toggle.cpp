/*
 * Builds a component whose body draws the label through the style or as a bare tappable view, then
 * wraps either result in the same key handling; tap, Space and the accessibility action share one
 * closure that writes the binding.
 */
#include "ui/view/Toggle.hpp"

#include "ui/view/Interaction.hpp"

namespace ui {

namespace {

struct ToggleView {
    View label;
    Binding<bool> isOn;
    ToggleStyle style;
    View body(Context& ctx) const {
        auto binding = isOn;
        // Reads the binding when run, not when drawn, so a late call still inverts the current
        // value.
        auto flip = [binding] { binding.set(!binding.get()); };
        View drawn;
        if (style) {
            drawn = style(ToggleConfiguration{label, isOn});
        } else {
            AccessibilityInfo info;
            info.value = toggleValueText(binding.get(), ctx.environment());
            info.addTraits = AccessibilityTraits::toggle;
            info.checked = binding.get();
            info.children = AccessibilityChildren::combine;
            info.actions.push_back({std::string(AccessibilityAction::defaultName), flip});
            drawn = label.onTapGesture(flip).accessibility(std::move(info));
        }
        return drawn
            .onKeyPress([flip](const KeyEvent& k) {
                // Holding Space flips once: repeats, releases and modified presses return ignored
                // and leave the value alone.
                if (k.key != Key::space || k.phase != KeyEvent::Phase::down || !k.modifiers.none() || k.isRepeat)
                    return KeyResult::ignored;
                flip();
                return KeyResult::handled;
            })
            .focusable();
    }
};

} // namespace

View Toggle(View label, Binding<bool> isOn, ToggleStyle style) {
    return View(ToggleView{std::move(label), std::move(isOn), std::move(style)});
}

std::string toggleValueText(bool isOn, const Environment& environment) {
    const std::string key = isOn ? "On" : "Off";
    // Without a localization table the English key itself is the value.
    return environment.localization ? environment.localization->lookup(key) : key;
}

} // namespace ui
