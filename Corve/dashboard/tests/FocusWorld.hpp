#pragma once
// The focus screens' test machine: the model's simulated world with a soundscape player on the fake
// audio backend, handed to the model as its player.

#include "Corve/shell/AppLibrary.hpp"
#include "Corve/shell/tests/ModelWorld.hpp"
#include "Corve/shell/tests/WindowHarness.hpp"
#include "Corve/sound/output/FakeAudioBackend.hpp"
#include "Corve/sound/output/SoundscapePlayer.hpp"

#include <memory>
#include <vector>

namespace corve::testing {

struct FocusWorld : ModelWorld {
    SoundscapePlayer player{
        {world.runLoop, world.clocks, world.defaults, world.logger}, std::make_unique<FakeAudioBackend>(), 1};

    platform::Platform platformStorage = world.platform();
    AppLibrary library{platformStorage};

    // A screen with this world's app library (the process's shared one would outlive the world).
    ui::View screen(ui::View view) {
        AppLibrary* l = &library;
        return view.environment([l](ui::Environment& e) { e.set<AppLibraryKey>(l); });
    }

    MacModel::Services playerServices() {
        MacModel::Services s = services();
        s.player = &player;
        return s;
    }
    // A running model over a state file holding `state`.
    std::unique_ptr<MacModel> running(const AppState& state) {
        world.files.createDirectories(folder);
        store().save(state);
        world.defaults.setBool(MacModel::kOnboardedKey, true);
        auto model = std::make_unique<MacModel>(world.platform(), playerServices());
        model->markStarted();
        model->evaluate();
        return model;
    }
    std::unique_ptr<MacModel> runningWith(std::vector<Rule> rules) { return running(stateWith(std::move(rules))); }
    // Whole model steps on virtual time.
    void steps(int count) {
        for (int i = 0; i < count; ++i) world.advance(MacModel::kTickInterval);
    }
    std::vector<platform::HapticPattern> haptics() const { return world.haptics.performed; }
};

} // namespace corve::testing
