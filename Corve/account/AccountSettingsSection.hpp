#pragma once
// The account block of the settings pane: a card that tells whether and how the user is signed
// in, a key to sign out, a link to the sheet that deletes the account, and one note under the card
// that says why these are unavailable while a Hardcore block runs, or why the last sign-out failed.
// Also the small pieces it is built from: the padded row, the provider's round avatar, the compact
// key in two looks and the text link.

#include "Corve/account/AccountRecords.hpp"

#include "ui/view/Interaction.hpp"
#include "ui/view/View.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace corve {

class AccountStore;

struct AccountSettingsSection {
    // The sentence that tells when the user may sign out or delete the account, given by the pane;
    // none when nothing forbids it (the section then asks the store itself).
    std::optional<std::string> signOutBlockedReason;
    // None: AccountStore::shared().
    AccountStore* store = nullptr;

    ui::View body(ui::Context& ctx) const;

    // The reason shown and obeyed: the given one, else the store's for "do this" now.
    static std::optional<std::string> effectiveReason(const std::optional<std::string>& given, AccountStore& store);
    // Signs out; the failure's text, or none on success.
    static std::optional<std::string> signOut(AccountStore& store);
};

// One row of the card: the content in a row 12 points apart, padded 16 left and right and 14 above
// and below, as wide as offered, its content to the leading edge.
struct SettingsRow {
    ui::View content;
    ui::View body(ui::Context& ctx) const;
};

// 32 × 32: the Google mark on the window colour with a rim, or the Apple logo on the text colour
// (also when no provider is known). Hidden from accessibility.
struct ProviderAvatar {
    std::optional<SignInProvider> provider;
    ui::View body(ui::Context& ctx) const;
};

struct CompactButtonStyle {
    enum class Kind : std::uint8_t { quiet, secondary };
    Kind kind = Kind::quiet;
    ui::View makeBody(const ui::ButtonConfiguration& configuration) const;
    ui::View operator()(const ui::ButtonConfiguration& configuration) const { return makeBody(configuration); }
};

// A 32-point key whose width follows its label; `isHovering` is its own view state.
struct CompactButtonBody {
    ui::View label;
    bool isPressed = false;
    CompactButtonStyle::Kind kind = CompactButtonStyle::Kind::quiet;
    ui::View body(ui::Context& ctx) const;
    // The quiet key's tint: 8 % of the text colour pressed, 5 % hovered and enabled, else none.
    static double quietTint(bool isPressed, bool isHovering, bool isEnabled);
};

// The label in the footnote role and `tint`, at 70 % while pressed; no background.
struct AccountLinkStyle {
    ui::Style tint;
    ui::View makeBody(const ui::ButtonConfiguration& configuration) const;
    ui::View operator()(const ui::ButtonConfiguration& configuration) const { return makeBody(configuration); }
};

// Where the section's delete sheet is shown. A screen wraps its whole content in this layer so the
// sheet covers the window; without a layer the sheet covers the section.
ui::View accountSheetLayer(ui::View content);

} // namespace corve
