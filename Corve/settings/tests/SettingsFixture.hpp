#pragma once
// The settings pane in a window's content on the simulation: a running model, a player on a fake
// audio output, an update controller on a scripted framework and a library of this world.

#include "Corve/settings/SettingsView.hpp"
#include "Corve/settings/Updater.hpp"
#include "Corve/settings/tests/UpdaterFake.hpp"
#include "Corve/shell/AppLibrary.hpp"
#include "Corve/shell/BundleInfo.hpp"
#include "Corve/shell/tests/ModelWorld.hpp"
#include "Corve/shell/tests/WindowHarness.hpp"
#include "Corve/sound/output/FakeAudioBackend.hpp"
#include "Corve/sound/output/SoundscapePlayer.hpp"
#include "ui/access/Accessibility.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corve::testing {

class SettingsPane : public ::testing::Test {
protected:
    SettingsPane() {
        const Calendar berlin("Europe/Berlin", "en_US");
        // Monday 14 December 2026, 10:00 in Berlin.
        world.world.setWallClock(*berlin.settingTime(10, 0, 0, *berlin.date(2026, 12, 14)));
    }

    void makeModel(std::vector<Rule> rules = {}) {
        model = world.runningModel();
        if (!rules.empty()) model->commit(stateWith(std::move(rules)));
    }

    // The pane as the main window shows it; a model is made first when there is none.
    void open() {
        if (!model) makeModel();
        auto owned = std::make_unique<ScriptedUpdateFramework>(true, true);
        framework = owned.get();
        updater = std::make_unique<Updater>(
            world.world.clocks, BundleInfo::fromJSON(R"({"CFBundleShortVersionString":"1.4","CFBundleVersion":"27"})"),
            std::move(owned));
        library = std::make_unique<AppLibrary>(world.world.platform());
        player =
            std::make_unique<SoundscapePlayer>(SoundscapePlayer::Services{world.world.runLoop, world.world.clocks,
                                                                          world.world.defaults, world.world.logger},
                                               std::make_unique<FakeAudioBackend>(), 1);
        SettingsView pane;
        pane.player = player.get();
        pane.uninstall = [this](MacModel&, std::function<void(std::optional<std::string>)> done) {
            ++uninstalls;
            done(uninstallFailure);
        };
        pane.blockedReason = [this] { return reason; };
        Updater* u = updater.get();
        AppLibrary* l = library.get();
        harness = std::make_unique<WindowHarness>(world.world.platform(), *model,
                                                  ui::View(pane).environment([u, l](ui::Environment& e) {
                                                      e.set<UpdaterKey>(u);
                                                      e.set<AppLibraryKey>(l);
                                                  }));
        settle();
    }
    // Answers of the simulated services arrive on later turns of the main loop.
    void settle() {
        world.world.settle();
        harness->draw();
    }

    ui::AccessibilityElement tree() const { return harness->content->accessibility(); }
    const ui::AccessibilityElement* control(std::string_view label) {
        tree_ = tree();
        for (const auto* element : tree_.all())
            if (element->label == label && !element->actions.empty()) return element;
        return nullptr;
    }
    ModelWorld world;
    std::unique_ptr<MacModel> model;
    ScriptedUpdateFramework* framework = nullptr;
    std::unique_ptr<Updater> updater;
    std::unique_ptr<AppLibrary> library;
    std::unique_ptr<SoundscapePlayer> player;
    std::unique_ptr<WindowHarness> harness;
    std::optional<std::string> reason;
    std::optional<std::string> uninstallFailure;
    int uninstalls = 0;

private:
    ui::AccessibilityElement tree_;
};

} // namespace corve::testing
