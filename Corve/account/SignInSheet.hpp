#pragma once
// The sign-in sheet: a 440-point light card over a dimmed backdrop with the brand mark, the copy
// of its mode, the two provider keys, a status line, the notice of a failed sign-in and a round
// close control. SignInOverlay shows it exactly while the presenter's mode is set.

#include "Corve/account/SignInPresenter.hpp"

#include "ui/view/Interaction.hpp"
#include "ui/view/View.hpp"

#include <functional>
#include <optional>
#include <string>

namespace corve {

// The sheet's texts for a mode.
struct SignInCopy {
    std::string title;
    std::string subtitle;
    std::string idleStatus; // the status line while no sign-in runs
};
SignInCopy signInCopy(SignInMode mode);
// The status line: the mode's idle line, or where to finish the running sign-in.
std::string signInStatusLine(SignInMode mode, std::optional<SignInProvider> pending);

// Laid over a whole window: the backdrop and the sheet while the presenter's mode is set, nothing
// (and no clicks) otherwise. The presenter outlives the view.
struct SignInOverlay {
    SignInPresenter* presenter = nullptr;
    std::function<void(SignInMode)> onSignedIn;

    ui::View body(ui::Context& ctx) const;

    static constexpr std::uint32_t kBackdrop = 0x050A08;
    static constexpr double kBackdropOpacity = 0.52;
    // Below the centre, and the extra drop it comes in from and leaves towards.
    static constexpr double kSheetDrop = 12;
    static constexpr double kEnterFrom = 16;
    static constexpr double kLeaveTo = 11;
    // The open-or-close animation for the new state.
    static ui::Animation openCloseAnimation(bool opening, bool reduceMotion);
};

// Made only by the overlay.
struct SignInSheet {
    static constexpr double kWidth = 440;
    static constexpr double kRadius = 24;

    SignInPresenter* presenter = nullptr;
    SignInMode mode = SignInMode::returning;
    std::function<void()> onSignedIn;
    std::function<void()> onClose;

    ui::View body(ui::Context& ctx) const;
};

// The sheet's background: its shadow, a dark translucent layer under white at 93 % (X11 gives a
// window no blur of what lies behind it), the warm glow and the rim. Takes no clicks.
struct SheetSurface {
    ui::View body(ui::Context& ctx) const;
    // The glow for a canvas of `size`: an ellipse of warm light rising from the bottom edge.
    static void drawGlow(ui::DisplayList& list, ui::Size size);
};

// The close control's press look: 97 % and 80 % opacity while pressed.
struct SheetCloseStyle {
    ui::View makeBody(const ui::ButtonConfiguration& configuration) const;
    ui::View operator()(const ui::ButtonConfiguration& configuration) const { return makeBody(configuration); }
};

// The notice of a failed sign-in, 360 points wide; its lines wrap, never truncate.
struct FailureNotice {
    static constexpr double kWidth = 360;
    SignInFailure failure;
    ui::View body(ui::Context& ctx) const;
};

} // namespace corve
