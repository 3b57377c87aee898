/*
 * Draws the settings pane to bitmaps for comparison with stored pictures, works the login switch
 * against an autostart entry on disk, and checks which desktop names lead to a settings command.
 * The picture test prepares the fixture's model and services first, then renders a second pane
 * over the same objects without a window. The login test builds its own window instead, on a
 * platform where the login item alone is replaced. The command test is a plain table and needs no
 * pane.
 */
#include "Corve/settings/tests/SettingsFixture.hpp"
#include "CorveDesign/CorveColors.hpp"
#include "platform/linux/AutostartLoginItem.hpp"
#include "platform/linux/DesktopSettingsPanel.hpp"
#include "ui/draw/RasterRenderer.hpp"
#include "ui/tests/Golden.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace corve::testing {
namespace {

class SettingsLook : public SettingsPane {
protected:
    // Needs open() to have run: the player, the updater and the library are borrowed from the
    // fixture as raw pointers, and the environment holds nothing that keeps them alive.
    ui::Bitmap picture(ui::ColorScheme scheme) {
        const ui::Size size{1280, 800};
        platform::Platform* p = &platform;
        MacModel* m = model.get();
        Updater* u = updater.get();
        AppLibrary* l = library.get();
        SettingsView pane;
        pane.player = player.get();
        pane.blockedReason = [] { return std::optional<std::string>(); };
        auto content = std::make_shared<ui::ViewWindowContent>(
            ui::View(pane).environment([p, m, u, l, scheme](ui::Environment& e) {
                e.set<ui::PlatformKey>(p);
                e.set<ModelKey>(m);
                e.set<UpdaterKey>(u);
                e.set<AppLibraryKey>(l);
                e.colorScheme = scheme;
            }));
        ui::DisplayList list;
        // Answers from the services arrive on later turns, so one drawing could catch the pane
        // half filled. Each round settles, forces a rebuild and draws at 0.01, 0.02 and 0.03 s;
        // the list of the last round is the one rendered.
        for (int i = 0; i < 3; ++i) {
            world.world.settle();
            content->host().invalidate();
            list = content->draw(size, 0.01 * (i + 1));
        }
        ui::Bitmap bitmap(static_cast<int>(size.width), static_cast<int>(size.height));
        // The ground is painted first because the bitmap stands in for the window behind the pane.
        bitmap.fill(CorvePalette::bg.resolve(scheme).color());
        ui::RasterRenderer().render(list, bitmap, 1);
        return bitmap;
    }

    // A member rather than a local, since the environment stores its address. The base class is
    // built first, so `world` is ready here.
    platform::Platform platform = world.world.platform();
};

TEST_F(SettingsLook, ThePaneWithTheCrashNoticeInBothSchemes) {
    // Has to be set before makeModel(), because the model takes up safe mode from it.
    world.crashLoop = true;
    world.world.notifications.authorization = platform::NotificationAuthorization::authorized;
    world.world.accessibility.trusted = false;
    AppState state;
    // Two days into the seven: the pass shows as used, with five days left.
    state.emergencyPassUsedAt = world.wall().adding(-2 * 86400.0);
    state.settings.goal = "finish the novel draft";
    state.settings.goalWeeklyMinutes = 480;
    state.settings.lastSoundscape = "brownNoise";
    state.settings.alwaysAllowed = std::vector<std::string>{"com.slack", "us.zoom"};
    makeModel();
    model->commit(state);
    open();
    ASSERT_TRUE(model->safeMode());
    EXPECT_TRUE(ui::testing::matchesGolden(picture(ui::ColorScheme::light), "settings-light"));
    EXPECT_TRUE(ui::testing::matchesGolden(picture(ui::ColorScheme::dark), "settings-dark"));
}

// The switch over the desktop's autostart entry: turning it on writes the entry, off removes it,
// and the switch shows what the entry's presence reads back.
TEST_F(SettingsPane, OpenAtLoginWritesAndRemovesTheAutostartEntry) {
    const std::filesystem::path folder = world.world.files.root() / "config" / "autostart";
    const std::filesystem::path entry = folder / "com.tembrook.corve.mac.desktop";
    platform::linux_backend::AutostartLoginItem login(world.world.runLoop, entry, "/opt/Stillwend/Corve");
    makeModel();
    const platform::Platform p = world.world.platform();
    // Filled by position, so `login` must stand exactly where the simulated login item would.
    const platform::Platform withEntry{
        p.runLoop, p.clocks,        p.queues,        p.files,  p.defaults,    p.workspace,  p.windowServer, p.inputIdle,
        p.power,   p.systemEvents,  p.notifications, login,    p.launchAgent, p.processes,  p.http,         p.keychain,
        p.scripts, p.accessibility, p.haptics,       p.logger, p.catalogue,   p.fileManager};
    WindowHarness window(withEntry, *model, ui::View(SettingsView{}));
    // Presses the switch and returns the value it had before the press, so each call checks the
    // effect of the one before it. "missing" makes a lost control fail the comparison with a
    // readable text.
    auto toggle = [&window] {
        const ui::AccessibilityElement tree = window.content->accessibility();
        for (const auto* element : tree.all())
            if (element->label == "Open at login" && !element->actions.empty()) {
                const std::string before = element->value;
                element->perform();
                return before;
            }
        return std::string("missing");
    };
    EXPECT_EQ(toggle(), "Off");
    world.world.settle();
    window.draw();
    EXPECT_TRUE(std::filesystem::exists(entry));
    EXPECT_EQ(toggle(), "On");
    world.world.settle();
    window.draw();
    EXPECT_FALSE(std::filesystem::exists(entry));
    EXPECT_EQ(toggle(), "Off") << "reads back off once the entry is gone";
}

} // namespace
} // namespace corve::testing

namespace corve::testing {
namespace {

// Names are compared without regard to case, and a list parted by colons may match at any entry:
// "Budgie:GNOME" gives the GNOME command, "Budgie" alone none. An entry has to match whole, so
// "GNOME-Flashback" gives none either.
TEST(SettingsDesktopPanel, NotificationSettingsOpenByAFixedCommandOnKnownDesktopsOnly) {
    using platform::linux_backend::SettingsPage;
    using platform::linux_backend::settingsPanelCommand;
    using Command = std::optional<std::vector<std::string>>;
    const Command gnome = std::vector<std::string>{"gnome-control-center", "notifications"};
    const Command kde = std::vector<std::string>{"systemsettings", "kcm_notifications"};
    struct Case {
        const char* desktop;
        Command command;
    };
    const Command cinnamon = std::vector<std::string>{"cinnamon-settings", "notifications"};
    const Command xfce = std::vector<std::string>{"xfce4-notifyd-config"};
    const Command mate = std::vector<std::string>{"mate-notification-properties"};
    const Command lxqt = std::vector<std::string>{"lxqt-config-notificationd"};
    for (const Case& c :
         {Case{"GNOME", gnome}, Case{"ubuntu:GNOME", gnome}, Case{"gnome", gnome}, Case{"KDE", kde}, Case{"XFCE", xfce},
          Case{"", std::nullopt}, Case{"GNOME-Flashback", std::nullopt}, Case{"X-Cinnamon", cinnamon},
          Case{"MATE", mate}, Case{"LXQt", lxqt}, Case{"Budgie:GNOME", gnome}, Case{"Budgie", std::nullopt}}) {
        SCOPED_TRACE(c.desktop);
        EXPECT_EQ(settingsPanelCommand(SettingsPage::notifications, c.desktop), c.command);
    }
}

} // namespace
} // namespace corve::testing
