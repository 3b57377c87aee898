/*
 * Draws the account part of the settings: who is signed in, the sign-out and delete buttons, and a
 * note saying why they are refused or what failed. It redraws when the store's phase, provider or
 * user changes. The delete sheet has two routes: accountSheetLayer() puts a presenter into the
 * environment of the content it wraps, and the section hands its sheet to that; where there is no
 * layer, the section presents the sheet itself. Both routes report closing back to the section's
 * own presenting flag.
 */
#include "Corve/account/AccountSettingsSection.hpp"

#include "Corve/account/AccountStore.hpp"
#include "Corve/account/AccountViewSupport.hpp"
#include "Corve/account/DeleteAccountSheet.hpp"
#include "Corve/account/ProviderMarks.hpp"
#include "Corve/account/SignInKeys.hpp"
#include "Corve/interface/Icons.hpp"
#include "CorveDesign/CorveColors.hpp"
#include "CorveDesign/CorveMotion.hpp"
#include "CorveDesign/CorveTypography.hpp"
#include "CorveDesign/Elevation.hpp"

#include "ui/view/Sheets.hpp"
#include "ui/view/Views.hpp"

namespace corve {

namespace {

constexpr double kKeyRadius = 10;
constexpr double kKeyHeight = 32;

// What a layer asks of the section: show this sheet over the window until it is closed.
struct SheetLayerPresenter {
    std::function<void(std::function<ui::View(std::function<void()> dismiss)> make, std::function<void()> closed)>
        present;
};

struct SheetLayerKey {
    using Value = std::shared_ptr<SheetLayerPresenter>;
    // Null tells the section that no layer wraps it, and makes it fall back to its own sheet.
    static Value defaultValue() { return nullptr; }
};

// Holds at most one sheet in its state. A descendant calls present() with a maker and a closed
// callback; storing them makes the sheet binding true, and clearing them takes the sheet away.
struct SheetLayer {
    ui::View content;
    ui::View body(ui::Context& ctx) const {
        struct Shown {
            std::function<ui::View(std::function<void()>)> make;
            std::function<void()> closed;
        };
        const auto shown = ctx.state<std::shared_ptr<const Shown>>(nullptr);
        const auto presenter = ctx.state<std::shared_ptr<SheetLayerPresenter>>(std::make_shared<SheetLayerPresenter>());
        auto binding = shown.binding();
        // The function captures the state binding, not this drawing's value, so a descendant can
        // call it later, from a button's action. Presenting while a sheet is up replaces the
        // stored one without calling its closed callback.
        presenter.get()->present = [binding](auto make, auto closed) {
            binding.set(std::make_shared<const Shown>(Shown{std::move(make), std::move(closed)}));
        };
        // Closing (a key of the sheet or Escape) forgets the sheet, then tells its owner.
        auto close = [binding] {
            // Taken out before the state is cleared, because the callback is stored there. A
            // second close finds nothing and does nothing, so closed runs once for each sheet
            // shown.
            const auto current = binding.get();
            binding.set(nullptr);
            if (current && current->closed) current->closed();
        };
        // The sheet can only switch itself off through this binding. Setting true is ignored, as
        // there would be no maker to show.
        ui::Binding<bool> isPresented([binding] { return binding.get() != nullptr; },
                                      [close](bool on) {
                                          if (!on) close();
                                      });
        // The content lambda keeps this drawing's sheet alive by sharing ownership, even if the
        // state is cleared in the meantime.
        const auto current = *shown;
        return ui::sheet(content.environment<SheetLayerKey>(*presenter), isPresented,
                         [current, close] { return current ? current->make(close) : ui::EmptyView(); });
    }
};

// Covers the three properties body() reads for the signed-in state. A further store property shown
// by the section has to be added here, or its changes won't cause a redraw.
void watchStore(ui::Context& ctx, AccountStore* store) {
    account::redrawOnChange(ctx, store, [store](auto& subscriptions, auto bump) {
        for (auto property :
             {AccountStore::Property::phase, AccountStore::Property::provider, AccountStore::Property::user})
            subscriptions.push_back(store->observe(property, bump));
    });
}

} // namespace

std::optional<std::string> AccountSettingsSection::effectiveReason(const std::optional<std::string>& given,
                                                                   AccountStore& store) {
    // A reason passed in by the pane wins, and the store is then not asked at all.
    if (given) return given;
    return store.signOutBlockedReason(std::string(AccountStore::kDoThis));
}

// Turns a refused sign-out into text for the note; nullopt means it succeeded. Only AccountError
// is caught, and other exceptions pass through.
std::optional<std::string> AccountSettingsSection::signOut(AccountStore& store) {
    try {
        store.signOut();
    } catch (const AccountError& error) {
        return std::string(error.what());
    }
    return std::nullopt;
}

ui::View AccountSettingsSection::body(ui::Context& ctx) const {
    const auto confirmingDelete = ctx.state<bool>(false);
    // The failure of the last sign-out attempt; empty: none.
    const auto message = ctx.state<std::string>("");
    // A null store stands for the shared one, and the raw pointer is captured by the button
    // actions, so a store passed in must outlive this view.
    AccountStore* account = store ? store : &AccountStore::shared();
    watchStore(ctx, account);
    const CorveColors colors;

    // Worked out once per drawing: it reads the state file when the pane gave none.
    const std::optional<std::string> reason = effectiveReason(signOutBlockedReason, *account);
    // One reason blocks both buttons: signing out and deleting the account are refused together.
    const bool blocked = reason.has_value();
    const bool signedOut = account->phase() == AccountPhase::signedOut;

    std::vector<ui::View> row;
    if (signedOut) {
        row = {corveText(ui::Text("You're not signed in."), CorveTextRole::body).foregroundStyle(colors.textMuted()),
               ui::Spacer(0)};
    } else {
        const auto provider = account->provider();
        std::vector<ui::View> lines{
            corveText(ui::Text(provider ? "Signed in with " + providerName(*provider) : std::string("Signed in")),
                      CorveTextRole::body)
                .foregroundStyle(colors.text())
                .id("account.signedIn")};
        // The address line is left out when there is no user or no email, and the provider line
        // then stands alone.
        if (const auto& user = account->user(); user && user->email)
            lines.push_back(corveText(ui::Text(*user->email), CorveTextRole::footnote, CorveWeight::regular)
                                .foregroundStyle(colors.textMuted())
                                .lineLimit(1)
                                .truncationMode(ui::TruncationMode::middle)
                                .id("account.email"));
        row = {ui::View(ProviderAvatar{provider}), ui::VStack(ui::HorizontalAlignment::leading, 2, std::move(lines)),
               ui::Spacer(12),
               ui::Button(
                   ui::Text("Sign out"),
                   [account, message] {
                       // The old failure is cleared before the new attempt, so it isn't left
                       // standing while signOut() runs. Success stores an empty string, which
                       // means no note.
                       message.set(std::string());
                       message.set(signOut(*account).value_or(std::string()));
                   },
                   CompactButtonStyle{CompactButtonStyle::Kind::quiet})
                   .disabled(blocked)
                   .id("account.signOut")};
    }

    std::vector<ui::View> column{
        elevation(ui::VStack(ui::HorizontalAlignment::center, 0,
                             {ui::View(SettingsRow{ui::HStack(ui::VerticalAlignment::center, 12, std::move(row))})}),
                  CorveElevation::card)
            .id("account.card")};

    // Read while drawing, because the button's action runs later, when there is no Context to ask.
    const auto layer = ctx.env<SheetLayerKey>();
    auto presenting = confirmingDelete.binding();
    if (!signedOut) {
        auto openSheet = [layer, presenting, account] {
            // Set on both routes. Without a layer this alone opens the sheet at the end of body();
            // with one, the section adds no sheet of its own and present() shows it over the
            // layer's content.
            presenting.set(true);
            if (!layer || !layer->present) return;
            // dismiss is the layer's close function, so a sheet that closes itself also runs the
            // second callback and resets the presenting flag.
            layer->present(
                [account](std::function<void()> dismiss) {
                    return ui::View(DeleteAccountSheet{std::move(dismiss), account});
                },
                [presenting] { presenting.set(false); });
        };
        // Dimmed here because AccountLinkStyle reacts only to being pressed; the sign-out button
        // gets its disabled look from CompactButtonBody.
        column.push_back(ui::Button(ui::Text("Delete account\u2026"), openSheet, AccountLinkStyle{colors.danger()})
                             .disabled(blocked)
                             .opacity(blocked ? 0.4 : 1.0)
                             .id("account.delete"));
    }
    // The refusal before the failure; shown whether signed in or not.
    std::string note;
    if (reason)
        note = *reason;
    else
        note = *message;
    // With neither a reason nor a failure no text is added, so the column keeps no empty gap at
    // its end.
    if (!note.empty())
        column.push_back(corveText(ui::Text(note), CorveTextRole::footnote, CorveWeight::regular)
                             .foregroundStyle(colors.textMuted())
                             .fixedSize(false, true)
                             .id("account.note"));

    ui::View section = ui::VStack(ui::HorizontalAlignment::leading, 12, std::move(column));
    // Returning here keeps the sheet from appearing twice, as the presenting flag is also true
    // while the layer shows it.
    if (layer) return section;
    // Without a layer the sheet covers the section itself.
    return ui::sheet(section, presenting, [presenting, account] {
        return ui::View(DeleteAccountSheet{[presenting] { presenting.set(false); }, account});
    });
}

ui::View SettingsRow::body(ui::Context&) const {
    return content.padding(ui::EdgeInsets{14, 16, 14, 16})
        .frame(ui::FrameLimits{{}, {}, ui::infinity, {}, {}, {}, ui::Alignment::leading()});
}

ui::View ProviderAvatar::body(ui::Context&) const {
    const CorveColors colors;
    std::vector<ui::View> layers;
    // An unknown provider compares unequal to google and so takes the Apple branch as well.
    if (provider == SignInProvider::google) {
        layers = {ui::Circle().fill(colors.bg()), ui::Circle().strokeBorder(colors.line(), account::lineOf(1)),
                  ui::View(GoogleMark{}).frame(15, 15)};
    } else {
        // The Apple logo where the platform would draw its symbol.
        layers = {ui::Circle().fill(colors.text()),
                  ui::View(Glyph{{GlyphLayer{std::string(kAppleLogoPathData), GlyphLayer::Style::fill()}},
                                 kAppleLogoViewBox,
                                 14,
                                 ui::Color::clear()})
                      .foregroundStyle(colors.bg())
                      .offset(0, -1)};
    }
    // Hidden from accessibility because the text beside it already names the provider.
    return ui::ZStack(std::move(layers)).frame(32, 32).accessibility(account::hiddenFromAccessibility());
}

// Hands over to a view of its own, since hovering needs state from a Context and makeBody() isn't
// given one.
ui::View CompactButtonStyle::makeBody(const ui::ButtonConfiguration& configuration) const {
    return ui::View(CompactButtonBody{configuration.label, configuration.isPressed, kind});
}

// Strength of the text colour laid behind a quiet key. Pressing wins over hovering: a key both
// pressed and hovered gets 0.08, not 0.05 or the sum. Hovering counts only while the key is
// enabled.
double CompactButtonBody::quietTint(bool isPressed, bool isHovering, bool isEnabled) {
    if (isPressed) return 0.08;
    if (isHovering && isEnabled) return 0.05;
    return 0;
}

ui::View CompactButtonBody::body(ui::Context& ctx) const {
    const auto hovering = ctx.state<bool>(false);
    const ui::Environment& env = ctx.environment();
    const CorveColors colors;
    const ui::Shape shape = ui::Shape::roundedRectangle(kKeyRadius);
    ui::View key = corveText(label, CorveTextRole::footnote)
                       .foregroundStyle(colors.text())
                       .padding(ui::Edges::horizontal(), kind == CompactButtonStyle::Kind::quiet ? 10 : 14)
                       .frame(std::nullopt, kKeyHeight);
    if (kind == CompactButtonStyle::Kind::quiet) {
        // Resolved to a concrete colour for the current scheme, so that an alpha can be applied to
        // it.
        const ui::Color text = colors.text().color(env.colorScheme);
        key = key.background(
            ui::RoundedRectangle(kKeyRadius).fill(text.withAlpha(quietTint(isPressed, *hovering, env.isEnabled))));
    } else {
        // Flat while pressed, otherwise a gradient from white at the top; hovering darkens only
        // its lower end.
        const ui::Style fill =
            isPressed ? ui::Style(ui::Color::hex(0xEDF1EC))
                      : ui::Style::linearGradient(
                            {{ui::Color::white(), 0}, {ui::Color::hex(*hovering ? 0xF0F3EF : 0xF5F7F4), 1}}, {0.5, 0},
                            {0.5, 1});
        // A factor for both shadows: pressed, 0.08 and 0.10 become 0. The list keeps its two
        // entries either way, and only their opacity changes.
        const double shadowOpacity = isPressed ? 0 : 1;
        key = key.background(
            ui::RoundedRectangle(kKeyRadius)
                .fill(fill)
                .shadows({{ui::Color::hex(0x10201A, 0.08 * shadowOpacity), 1, 0, 1},
                          {ui::Color::hex(0x10201A, 0.10 * shadowOpacity), 3, 0, 2}})
                .overlay(ui::RoundedRectangle(kKeyRadius)
                             .strokeBorder(ui::Color::hex(*hovering ? 0xC9D2C8 : 0xD8DFD7), account::lineOf(1))));
    }
    // Pressing shrinks the key to 97 percent, from 32 to about 31 points high, unless reduced
    // motion is on; the colour change then remains as the sign of a press. The animation is tied
    // to isPressed and takes its timing from the state being entered.
    return key.contentShape(shape)
        .scaleEffect(isPressed && !env.reduceMotion ? 0.97 : 1.0)
        .opacity(env.isEnabled ? 1.0 : 0.4)
        .animation(isPressed ? CorveDepthMotion::press() : CorveDepthMotion::release(), isPressed)
        .onHover([hovering](bool inside) { hovering.set(inside); })
        .contentShape(shape);
}

// Shows no disabled state, so whoever disables such a link must dim it too. The rectangular
// content shape makes the gaps between the letters clickable.
ui::View AccountLinkStyle::makeBody(const ui::ButtonConfiguration& configuration) const {
    return corveText(configuration.label, CorveTextRole::footnote)
        .foregroundStyle(tint)
        .opacity(configuration.isPressed ? 0.7 : 1.0)
        .contentShape(ui::Shape::rectangle());
}

// Has to wrap an ancestor of the settings section, because the presenter is found through the
// environment. The sheet then covers all of the wrapped content, not just the section.
ui::View accountSheetLayer(ui::View content) { return ui::View(SheetLayer{std::move(content)}); }

} // namespace corve
