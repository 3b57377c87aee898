#pragma once
// An on/off control over a binding, the counterpart of Button: `style` draws the label and the
// switch for the bound value and decides what takes the click (the label alone, with no style,
// flips the value on a tap). Either way it takes focus by Tab and Space flips it; a style gives
// its own accessibility, the plain toggle reads as a toggle with the value "On" or "Off".

#include "ui/view/View.hpp"

#include <functional>
#include <string>

namespace ui {

struct ToggleConfiguration {
    View label;
    Binding<bool> isOn;
};
using ToggleStyle = std::function<View(const ToggleConfiguration&)>;
View Toggle(View label, Binding<bool> isOn, ToggleStyle style = {});

// The accessibility value of an on/off control: "On" or "Off", localised.
std::string toggleValueText(bool isOn, const Environment& environment);

} // namespace ui
