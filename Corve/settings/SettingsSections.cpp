/*
 * Builds the sections of the settings pane, each as a heading over its content, from the fields of
 * SettingsSections. Values are read from the model, the platform's defaults and the updater while
 * a section is built, and changes go back through bindings and button actions. Those closures copy
 * pointers, bindings and callbacks and never hold the section itself, so the section may be gone
 * by the time of a click, but the model, platform and updater may not. Using the emergency pass
 * and uninstalling only raise a confirmation flag here.
 */
#include "Corve/settings/SettingsSections.hpp"

#include "Corve/account/AccountSettingsSection.hpp"
#include "Corve/account/AccountStore.hpp"
#include "Corve/blocks/DayKeys.hpp"
#include "Corve/dashboard/VolumeControl.hpp"
#include "Corve/enforcement/CrashRecorder.hpp"
#include "Corve/interface/ButtonStyles.hpp"
#include "Corve/interface/Controls.hpp"
#include "Corve/interface/Fields.hpp"
#include "Corve/interface/Icons.hpp"
#include "Corve/interface/Kit.hpp"
#include "Corve/interface/Lights.hpp"
#include "Corve/interface/LinuxWords.hpp"
#include "Corve/settings/BlockScreenLine.hpp"
#include "Corve/settings/SettingsAlwaysAllowed.hpp"
#include "Corve/settings/SettingsCards.hpp"
#include "Corve/settings/SettingsView.hpp"
#include "Corve/settings/Updater.hpp"
#include "Corve/shell/MacModel.hpp"
#include "Corve/sound/output/SoundscapePlayer.hpp"
#include "CorveDesign/CorveColors.hpp"
#include "CorveDesign/CorveLight.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/PopupMenu.hpp"

#include <algorithm>
#include <cmath>

namespace corve {

using settings::figure;
using settings::key;
using settings::row;
using settings::rowsCard;
using settings::sans;
using settings::section;
using settings::statusPill;

namespace {

// The same limits as the helper in SettingsCards.cpp, whose unnamed namespace keeps it private to
// that file.
ui::FrameLimits fillWidth(ui::Alignment alignment = ui::Alignment::leading()) {
    return ui::FrameLimits{{}, {}, ui::infinity, {}, {}, {}, alignment};
}

ui::View muted(std::string text, CorveTextSpec spec) {
    return corveText(ui::Text(std::move(text)), spec).foregroundStyle(CorveColors().textMuted());
}

} // namespace

// MARK: - Left column

ui::View SettingsSections::general() const {
    MacModel* m = model;
    (void)m;
    auto set = setOpenAtLogin;
    // The getter answers this value as it was at build time. A click goes out through the
    // callback, and the switch shows the outcome once the section is built again with a new
    // openAtLogin.
    const bool on = openAtLogin;
    ui::View login = row("Open at login", std::nullopt,
                         settings::inkSwitch(ui::Binding<bool>([on] { return on; },
                                                               [set](bool value) {
                                                                   if (set) set(value);
                                                               }),
                                             "Open at login"));
    platform::Platform* p = platform;
    // Unlike the login switch, this one reads the stored value each time its getter is asked. A
    // key that was never written counts as on, so the countdown shows until the user turns it off.
    ui::View countdown = row(
        std::string(words::kTrayCountdown),
        settings::detail({ui::Span::verbatim("Shows the arch and "), figure("38:12"),
                          ui::Span::verbatim(" while you're stillwend.")}),
        settings::inkSwitch(
            ui::Binding<bool>([p] { return p->defaults.boolValue(SettingsView::kMenuBarCountdownKey).value_or(true); },
                              [p](bool value) { p->defaults.setBool(SettingsView::kMenuBarCountdownKey, value); }),
            std::string(words::kTrayCountdown)));
    ui::View control;
    // Exactly one control is chosen from the status. Permission already given shows a pill and no
    // button, as this row offers no way to take it back.
    switch (SettingsView::notificationsControl(notifications)) {
    case SettingsView::NotificationsControl::turnOn: control = key("Turn on", requestNotifications); break;
    case SettingsView::NotificationsControl::openSettings:
        // A desktop without a notifications page: the key asks again whether a notification service answers.
        control = p->notifications.hasSystemSettings()
                      ? key(std::string(words::kOpenSettings), [p] { openNotificationSettings(*p); })
                      : key("Check again", requestNotifications);
        break;
    case SettingsView::NotificationsControl::on: control = statusPill("On", false, CorveColors().textMuted()); break;
    }
    ui::View notices =
        row("Notifications", settings::detail(std::string(SettingsView::notificationsDetail(notifications))), control);
    return section("General", rowsCard({login, countdown, notices}));
}

ui::View SettingsSections::blockScreen() const {
    platform::Platform* p = platform;
    // Read once for the preview sentence, while the chooser below reads the defaults for itself.
    // The preview therefore follows a new choice only when the section is built again.
    const BlockScreenLine line = BlockScreenLineInfo::stored(p->defaults);
    const CorveColors colors;
    // The light spreads from the top edge, from the lightest of three dark greens through the
    // middle one at 0.48 to the darkest at the rim.
    ui::View light = ui::View(EllipseLight{{1.1, 0.75},
                                           ui::UnitPoint::top(),
                                           {{ui::Style(ui::Color::hex(0x22382E)), 0.0},
                                            {ui::Style(ui::Color::hex(0x142019)), 0.48},
                                            {ui::Style(ui::Color::hex(0x0B110E)), 1.0}}});
    ui::View words = ui::VStack(
        ui::HorizontalAlignment::center, 4.0,
        {corveText(ui::Text("Not right now."), sans(17, 22, CorveWeight::bold)).foregroundStyle(colors.nightText()),
         corveText(ui::Text(BlockScreenLineInfo::text(line, model->goal())), sans(13, 18, CorveWeight::regular))
             .foregroundStyle(colors.nightTextMuted())
             .multilineTextAlignment(ui::TextAlignment::center)});
    // Stacked from back to front: light, grain, words. Minimum, ideal and maximum height are all
    // 104, so a longer goal cannot stretch the preview. The clip comes after the frame, so the
    // rounded corners cut the full area.
    ui::View preview = ui::ZStack({light, ui::View(CorveGrain{CorveLightSpec::nightfall().grain}), words})
                           .frame(ui::FrameLimits{{}, {}, ui::infinity, 104, 104, 104, ui::Alignment::center()})
                           .clipShape(ui::Shape::roundedRectangle(10));
    std::vector<BlockScreenLine> options(BlockScreenLineInfo::allCases().begin(),
                                         BlockScreenLineInfo::allCases().end());
    // Labels and stored values are the same raw texts. The setter writes the text, and the getter
    // turns it back through stored, so an unknown stored text selects the goal segment.
    ui::View chooser = ui::View(Segmented<BlockScreenLine>{
        ui::Binding<BlockScreenLine>([p] { return BlockScreenLineInfo::stored(p->defaults); },
                                     [p](BlockScreenLine chosen) {
                                         p->defaults.setString(BlockScreenLineInfo::kDefaultsKey,
                                                               std::string(BlockScreenLineInfo::rawValue(chosen)));
                                     }),
        options, 36, 13, [](const BlockScreenLine& l) { return std::string(BlockScreenLineInfo::rawValue(l)); }});
    return section("Block screen", settings::card(ui::VStack(ui::HorizontalAlignment::center, 12.0, {preview, chooser})
                                                      .padding(ui::EdgeInsets{14, 16, 16, 16})));
}

ui::View SettingsSections::protection() const {
    MacModel* m = model;
    // Information only: the trailing pill has no action, so the guard cannot be changed from here.
    ui::View guard =
        row("Hardcore quit guard",
            settings::detail("During Hardcore, Stillwend can't be quit. Logging out and updates still work."),
            statusPill("Always on", true, CorveColors().primary()));
    ui::View pass;
    // A date means the pass is spent, and the row then shows when it returns and has no button.
    // Once passReturn answers none, the next build offers the key again.
    if (const auto back = SettingsView::passReturn(m->state(), m->now())) {
        pass =
            row("Emergency pass",
                settings::detail({ui::Span::verbatim("One a week. Back on "),
                                  figure(SettingsView::passDateText(*back, Calendar::current()), CorveColors().text()),
                                  ui::Span::verbatim(".")}),
                statusPill("Used", false, CorveColors().textMuted()));
    } else {
        // The binding is copied into the action. Pressing the key only sets it to true; the pass
        // itself is not used here.
        auto confirm = confirmPass;
        pass = row("Emergency pass", settings::detail("One a week. It ends every running block, Hardcore too."),
                   key(
                       "Use it…", [confirm] { confirm.set(true); }, !m->runningRules().empty()));
    }
    // The editor is made without a library, so it looks for one in the environment and then falls
    // back to the shared one.
    return section("Protection", rowsCard({guard, pass, ui::View(AlwaysAllowedEditor{})}));
}

ui::View SettingsSections::updates() const {
    // The updater is used without a null check, so it must be set before this section is built.
    Updater* u = updater;
    // The switch has no value of its own: both directions go straight to the updater, and its
    // getter asks again each time.
    ui::View automatic = row("Update automatically", std::nullopt,
                             settings::inkSwitch(ui::Binding<bool>([u] { return u->automaticallyUpdates(); },
                                                                   [u](bool on) { u->setAutomaticallyUpdates(on); }),
                                                 "Update automatically"));
    // Whether a check is possible is asked while the row is built, so the key changes between
    // enabled and disabled only with a new build.
    ui::View version = row("Version", settings::detail({figure(SettingsView::versionText(u->version(), u->build()))}),
                           key(
                               "Check now", [u] { u->checkForUpdates(); }, u->canCheckForUpdates()));
    return section("Updates", rowsCard({automatic, version}));
}

// MARK: - Right column

ui::View SettingsSections::account() const {
    return section("Account", ui::View(AccountSettingsSection{blockedReason}));
}

// Saves the goal in two stages. Each change of the text goes to the local settings at once through
// saveGoal. The account profile is brought in line only when sync runs, so typing does not send an
// update for every letter.
ui::View SettingsSections::goalSection() const {
    MacModel* m = model;
    // Looks up the account store when it runs, not while the view is built. It works from the
    // stored goal, so the local save has to come first. If the profile already holds that goal,
    // nothing is sent.
    auto sync = [m] { SettingsView::syncGoalToProfile(*m, AccountStore::shared()); };
    // The field gets sync as its last argument, and onDisappear runs it too, so leaving the pane
    // also brings the profile in line.
    ui::View field =
        ui::View(WellField{"The one goal you keep putting off", goal, 40, 15, false, sync})
            .onChange(goal.get(),
                      std::function<void(const std::string&, const std::string&)>(
                          [m](const std::string&, const std::string& text) { SettingsView::saveGoal(*m, text); }))
            .onDisappear(sync);
    // The stepper works in hours while the settings hold minutes; weeklyFocusHours and
    // setWeeklyFocusHours convert between them. The stepper's limits are the same constants the
    // setter clamps to, so the two agree on the range.
    ui::View weekly = ui::HStack(
        ui::VerticalAlignment::center, std::nullopt,
        {corveText(ui::Text("Focus a week"), sans(15, 20, CorveWeight::regular)).foregroundStyle(CorveColors().text()),
         ui::Spacer(),
         ui::View(FigureStepper{
             ui::Binding<std::int64_t>([m] { return SettingsView::weeklyFocusHours(m->state().settings); },
                                       [m](std::int64_t hours) { SettingsView::setWeeklyFocusHours(*m, hours); }),
             "hr", SettingsView::kMinWeeklyHours, SettingsView::kMaxWeeklyHours, 1})});
    ui::View note = muted("Shown on the block screen and in Today.", sans(13, 18, CorveWeight::regular));
    return section(
        "Your goal",
        settings::card(
            ui::VStack(ui::HorizontalAlignment::leading, 12.0, {field, weekly, note}).padding(16).frame(fillWidth())));
}

ui::View SettingsSections::soundscapes() const {
    MacModel* m = model;
    // One entry for each soundscape, then a divider and "Silence". Silence is no soundscape:
    // choosing it clears the stored value, which defaultSoundLabel reads back as "Silence". Each
    // action copies its own soundscape, because the loop variable ends with its turn.
    std::vector<ui::MenuItem> items;
    for (const Soundscape soundscape : allSoundscapes)
        items.push_back(ui::MenuItem{SettingsView::soundName(soundscape), false,
                                     [m, soundscape] { SettingsView::setDefaultSound(*m, soundscape); }});
    items.push_back(ui::MenuItem::divider());
    items.push_back(ui::MenuItem{"Silence", false, [m] { SettingsView::clearDefaultSound(*m); }});
    ui::View chevron =
        ui::View(Glyph{{GlyphLayer{"M2.5 4.5L5 2l2.5 2.5M2.5 7.5L5 10l2.5-2.5", GlyphLayer::Style::stroke(1.4)}},
                       10,
                       10,
                       ui::Style(ui::Color::clear())})
            .foregroundStyle(CorveColors().textMuted());
    // The frame is fixed at 150 by 32, so the name is held to one line. Its higher layout priority
    // gives it width before the spacer, which takes what is left and pushes the chevron to the
    // end.
    ui::View label = DepthModifier{Lit::well(), 10}.apply(
        ui::HStack(ui::VerticalAlignment::center, std::nullopt,
                   {corveText(ui::Text(SettingsView::defaultSoundLabel(m->state().settings)),
                              sans(13, 18, CorveWeight::regular))
                        .foregroundStyle(CorveColors().text())
                        .lineLimit(1)
                        .layoutPriority(1),
                    ui::Spacer(), chevron})
            .padding(ui::EdgeInsets{0, 12, 0, 10})
            .frame(150, 32));
    ui::View menu = ui::PopupMenuButton(label, std::move(items), "Default sound",
                                        SettingsView::defaultSoundLabel(m->state().settings));
    ui::View volume = ui::View(VolumeControl{150, false, player});
    return section("Soundscapes",
                   rowsCard({row("Default sound", std::nullopt, menu), row("Volume", std::nullopt, volume)}));
}

// Reports how blocking works on this computer. The websites row has two forms, the adult row is an
// explanation without a control, and the apps row is there only while a new login is awaited.
ui::View SettingsSections::blocking() const {
    // Apps are blocked through the desktop; on GNOME that takes a new login after the first start.
    static constexpr std::string_view kNewLoginNote =
        "Stillwend needs to finish setting up after you log out and back in.";
    platform::Platform* p = platform;
    ui::View websites =
        pagesReadable
            ? row("Websites", settings::detail("Blocked page by page, in every browser."),
                  statusPill("On", false, CorveColors().textMuted()))
            : row("Websites",
                  settings::detail(
                      "Accessibility is off, so browsers are paused while websites are blocked. Turn it on to block "
                      "page by page instead."),
                  key("Turn on", [p] { openAccessibilitySettings(*p); }));
    // There is no switch here, since adult sites are chosen in a block's own list; the empty view
    // fills the trailing place that row expects.
    ui::View adult =
        row("Adult sites",
            settings::detail("Pick Adult in any block's list. It keeps out a curated list of adult sites plus every "
                             ".xxx, .porn, .sex and .adult address. It's best effort: no list catches everything."),
            ui::EmptyView());
    std::vector<ui::View> rows{websites, adult};
    // Inserted at the front, so the order becomes Apps, Websites, Adult sites. On other builds the
    // note is left out altogether.
    if (waitsForNewLogin)
        rows.insert(rows.begin(), row("Apps", settings::detail(std::string(kNewLoginNote)), ui::EmptyView()));
    return section("Blocking", rowsCard(std::move(rows)));
}

ui::View SettingsSections::uninstall() const {
    // Read once for both the explanation and the key, so the text about waiting and the disabled
    // key always go together within a build.
    const bool hardcore = model->isHardcoreRunning();
    auto confirm = confirmUninstall;
    // The key only raises the confirmation flag; the removal itself is not started here.
    std::vector<ui::View> content{row(std::string(words::kRemoveFromThisComputer),
                                      settings::detail(std::string(SettingsView::uninstallDetail(hardcore))),
                                      key(
                                          "Uninstall…", [confirm] { confirm.set(true); }, !hardcore))};
    // An error is added below the row inside the same card. It has no top inset because the row
    // above already ends with 12 points of padding, and it wraps to its full height so a long
    // message is not cut.
    if (uninstallError)
        content.push_back(corveText(ui::Text(*uninstallError), sans(13, 18, CorveWeight::regular))
                              .foregroundStyle(CorveColors().danger())
                              .fixedSize(false, true)
                              .padding(ui::EdgeInsets{0, 16, 12, 16})
                              .frame(fillWidth()));
    return section("Uninstall Stillwend",
                   settings::card(ui::VStack(ui::HorizontalAlignment::leading, 0.0, std::move(content))));
}

// The card for the paused state: a mark, the explanation, and two buttons. "Show report" leaves
// the pause as it is, while "Resume" leaves safe mode at once, without a confirmation.
ui::View SettingsSections::crashNotice() const {
    MacModel* m = model;
    platform::Platform* p = platform;
    const CorveColors colors;
    // The path is drawn in a box of 34 units and shown at 28 points. The stroke width equals a
    // line of 3 units at that scale: 3 × 28 / 34 = 42 / 17, about 2.47 points.
    ui::View mark =
        ui::View(SVGShape{"M8 31V15a9 9 0 0 1 18 0v16", 34})
            .stroke(colors.text(), ui::StrokeStyle{42.0 / 17.0, ui::LineCap::round, ui::LineJoin::miter, 10, {}, 0})
            .frame(28, 28);
    ui::View words = ui::VStack(
        ui::HorizontalAlignment::leading, 4.0,
        {corveText(ui::Text("Stillwend hit a problem and paused your blocks"), sans(17, 22, CorveWeight::bold))
             .foregroundStyle(colors.text()),
         muted(std::string(words::kCrashPausedSettings), sans(13, 18, CorveWeight::regular)).fixedSize(false, true)});
    ui::View report = ui::Button(
        ui::Text("Show report"), [p, m] { showCrashReports(*p, *m); }, GhostButtonStyle{colors.text(), 15, 40});
    ui::View resume = ui::Button(
        ui::Text("Resume"), [m] { m->leaveSafeMode(); }, KeyButtonStyle{KeyButtonStyle::Kind::primary, 40, 22, 15});
    // Both buttons keep their natural size, and the words have priority over the spacer for the
    // remaining width, so in a narrow pane the text wraps before a button shrinks.
    ui::View notice =
        ui::HStack(ui::VerticalAlignment::center, 16.0,
                   {mark, words.layoutPriority(1), ui::Spacer(16), report.fixedSize(), resume.fixedSize()})
            .padding(20);
    // The bottom padding is applied after the card surface, so its 20 points lie outside the card
    // and separate it from what follows.
    return DepthModifier{Lit::card(), 16}.apply(notice).padding(ui::Edges(ui::Edge::bottom), 20);
}

// MARK: - System settings

void SettingsSections::openAccessibilitySettings(platform::Platform& platform) {
    // The answer is not used: asking with the prompt lets the system offer the access.
    (void)platform.accessibility.isTrusted(true);
    // Opened whatever the answer was, so an access already granted leads to the settings page as
    // well.
    platform.accessibility.openSystemSettings();
}

// The notifications row offers this only when the service says it has a settings page; otherwise
// its key asks for permission again.
void SettingsSections::openNotificationSettings(platform::Platform& platform) {
    platform.notifications.openSystemSettings();
}

void SettingsSections::showCrashReports(platform::Platform& platform, const MacModel& model) {
    // Hands the file manager a single path, the ledger's name joined to the model's state folder,
    // so the user sees the file in its place and its content is not read here.
    platform.fileManager.showItems({model.stateFolder() / std::string(kCrashLedgerName)});
}

} // namespace corve
