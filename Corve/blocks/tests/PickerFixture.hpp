/*
 * Backs a targets picker with plain fields, so a test can set and read them directly while the
 * picker goes through bindings. The constructor fills the simulated catalogue and builds the
 * library on it; further apps belong before scan(). A picker calls back into the fixture, so the
 * fixture must outlive it and stay at one address.
 */
#pragma once
// A targets picker over plain values and a real app library scanned from the simulation's
// catalogue: `count` made-up apps plus a few the distraction catalogue knows.

#include "Corve/blocks/BlockTargetsPicker.hpp"
#include "Corve/shell/AppLibrary.hpp"
#include "platform/sim/SimWorld.hpp"

#include <cstdio>
#include <memory>
#include <string>

namespace corve::testing {

struct PickerFixture {
    platform::sim::SimWorld world;
    std::unique_ptr<AppLibrary> library;
    BlockTargets targets;
    bool allowOnly = false;
    bool adult = false;
    bool offersAdult = true;
    std::string query;

    static platform::CatalogueApp app(std::string id, std::string name) {
        return platform::CatalogueApp{id, std::move(name), std::nullopt, "/usr/share/applications/" + id + ".desktop"};
    }

    explicit PickerFixture(int count = 0) {
        for (int i = 0; i < count; ++i) {
            char name[32];
            // The name is padded and the identifier is not: index 7 gives "Tool 007" and
            // "org.example.tool7", so names sort in number order.
            std::snprintf(name, sizeof name, "Tool %03d", i);
            world.catalogue.apps.push_back(app("org.example.tool" + std::to_string(i), name));
        }
        library = std::make_unique<AppLibrary>(world.platform());
    }

    // The installed apps the catalogue knows.
    void installKnownApps() {
        world.catalogue.apps.push_back(app("com.netflix.Netflix", "Netflix"));
        world.catalogue.apps.push_back(app("com.spotify.client", "Spotify"));
        world.catalogue.apps.push_back(app("com.burbn.instagram", "instagram"));
    }

    // Settling after the load lets work still pending in the simulated world finish before the
    // test goes on.
    void scan() {
        library->load();
        world.settle();
    }

    BlockTargetsPicker picker() {
        BlockTargetsPicker p{
            ui::Binding<BlockTargets>([this] { return targets; }, [this](BlockTargets t) { targets = t; }),
            ui::Binding<bool>([this] { return allowOnly; }, [this](bool v) { allowOnly = v; })};
        // Decided when the picker is made, so a later change of offersAdult needs a new picker.
        if (offersAdult) p.adult = ui::Binding<bool>([this] { return adult; }, [this](bool v) { adult = v; });
        p.query = query;
        p.setQuery = [this](std::string q) { query = std::move(q); };
        p.library = library.get();
        p.platform = &platformStorage();
        return p;
    }

    // Made on first use and then kept, so pickers get one address that stays valid as long as the
    // fixture.
    platform::Platform& platformStorage() {
        if (!platform_) platform_ = std::make_unique<platform::Platform>(world.platform());
        return *platform_;
    }

private:
    std::unique_ptr<platform::Platform> platform_;
};

} // namespace corve::testing
