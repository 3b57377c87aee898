#pragma once
// The status item's popover on the simulation: a running model at a fixed Tuesday morning in
// Berlin, the popover in a window harness with recording actions and an app library of its own.

#include "Corve/shell/AppLibrary.hpp"
#include "Corve/shell/MenuBar.hpp"
#include "Corve/shell/MenuBarBlocks.hpp"
#include "Corve/shell/tests/ModelWorld.hpp"
#include "Corve/shell/tests/WindowHarness.hpp"
#include "kit/foundation/Calendar.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace corve::testing {

class MenuBarFixture : public ::testing::Test {
protected:
    MenuBarFixture() {
        // Tuesday 10 March 2026, 10:00 in Berlin.
        const Calendar berlin("Europe/Berlin", "en_US");
        start = *berlin.settingTime(10, 0, 0, *berlin.date(2026, 3, 10));
        world.world.setWallClock(start);
        actions.openMain = [this] { ++opened; };
        actions.quit = [this] { ++quits; };
    }

    MacModel& running() {
        if (!model) model = world.runningModel();
        return *model;
    }

    // The popover (or another view) with the model, the actions and the library in its environment.
    std::unique_ptr<WindowHarness> popover(ui::View root = MenuBarPopover{}) {
        const MenuBarActions* acts = &actions;
        AppLibrary* lib = &library;
        return std::make_unique<WindowHarness>(world.world.platform(), running(),
                                               root.environment([acts, lib](ui::Environment& e) {
                                                   e.set<MenuBarActionsKey>(acts);
                                                   e.set<AppLibraryKey>(lib);
                                               }),
                                               ui::Size{MenuBarPopover::kWidth, 640});
    }

    Date start;
    ModelWorld world;
    AppLibrary library{world.world.platform()};
    std::unique_ptr<MacModel> model;
    MenuBarActions actions;
    int opened = 0;
    int quits = 0;
};

} // namespace corve::testing
