#pragma once
// The sign-in sheet's two provider keys: the dark Apple key and the light Google key, raised
// surfaces that rise under the pointer and sink when pressed; while a provider's sign-in runs its
// key shows a spinner and "Waiting for …", and the other key dims. Neither takes clicks then.

#include "Corve/account/AccountRecords.hpp"
#include "Corve/interface/Kit.hpp"

#include "ui/view/Interaction.hpp"
#include "ui/view/View.hpp"

#include <cstdint>
#include <functional>
#include <string>

namespace corve {

class SignInPresenter;

// The keys' own looks, each built once.
namespace SignInLook {
const Look& inkKey();
const Look& snowKey();
const Look& snowKeyHover();
} // namespace SignInLook

struct SignInKeyStyle {
    enum class Kind : std::uint8_t { ink, snow };
    Kind kind = Kind::ink;

    ui::View makeBody(const ui::ButtonConfiguration& configuration) const;
    ui::View operator()(const ui::ButtonConfiguration& configuration) const { return makeBody(configuration); }
};

// A key: the label on a 360 × 48 surface; `hovering` is its own view state.
struct SignInKeyBody {
    static constexpr double kWidth = 360;
    static constexpr double kHeight = 48;
    static constexpr double kRadius = 10;

    SignInKeyStyle::Kind kind = SignInKeyStyle::Kind::ink;
    bool isPressed = false;
    ui::View label;

    // Pressed before hovered; the sheet is always light, so the light member of each preset.
    static const Look& look(SignInKeyStyle::Kind kind, bool isPressed, bool hovering);
    ui::View body(ui::Context& ctx) const;
};

// The provider's name: "Apple" or "Google".
std::string providerName(SignInProvider provider);
// The key's text: "Continue with …", or "Waiting for …" while its sign-in runs.
std::string keyTitle(SignInProvider provider, bool busy);

// The icon slot (the mark, or the spinner while busy) and the key's text.
struct KeyLabel {
    SignInProvider provider = SignInProvider::apple;
    bool busy = false;
    ui::View body(ui::Context& ctx) const;
};

// The Apple logo (white) or the Google mark.
struct ProviderGlyph {
    SignInProvider provider = SignInProvider::apple;
    ui::View body(ui::Context& ctx) const;
};

// A 15-point ring with an arc turning once every 0.7 s while shown; hidden from accessibility.
struct SignInSpinner {
    static constexpr double kPeriod = 0.7;
    ui::Color color;
    ui::View body(ui::Context& ctx) const;
    // The arc's turn at a frame time, once spinning.
    static double angle(double frameTime);
};

// A provider key wired to the presenter: its action starts the provider's sign-in and calls
// `onSignedIn` when that finished with the sheet still open; at 40 % while the other provider's
// sign-in runs; no clicks while any runs.
ui::View providerKey(SignInPresenter& presenter, SignInProvider provider, std::function<void()> onSignedIn);

} // namespace corve
