/*
 * Bundles the simulated platform, a state folder, page resources, a hold vault, a block panel and
 * a host into one object from which enforcers are built. Tests change the public members first and
 * then call make() or started(), because the links are gathered anew at each construction. The
 * host only counts the steps it is asked for, so enforcement passes run when a test calls tick()
 * on the enforcer.
 */
#pragma once
// A simulated machine with an enforcer on it and a small host standing in for the model, shared by
// the enforcement suites and the benchmark.

#include "Corve/enforcement/EnforcementHost.hpp"
#include "Corve/enforcement/Enforcer.hpp"
#include "Corve/enforcement/HoldVault.hpp"
#include "kit/foundation/Calendar.hpp"
#include "kit/model/BlockTargets.hpp"
#include "kit/model/Rule.hpp"
#include "platform/sim/SimWorld.hpp"

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corve::testing {

class TestHost : public EnforcementHost {
public:
    const AppState& liveState() const override { return state; }
    std::optional<std::string> goal() const override { return state.settings.goal; }
    void tick() override {
        ++steps;
        if (onTick) onTick();
    }

    // Handed out by reference, so a rule added or cleared here is seen at the next read without
    // telling the enforcer.
    AppState state;
    int steps = 0;
    std::function<void()> onTick;
};

inline Rule appSession(Date now, std::vector<std::string> apps, Difficulty difficulty = Difficulty::harder,
                       std::string name = "Focus") {
    BlockTargets targets;
    for (auto& app : apps) targets.apps.push_back(AppRule{std::move(app), AppRule::Level::block});
    return Rule::blockNow(std::move(name), 60, difficulty, targets, std::nullopt, now);
}

inline Rule siteSession(Date now, std::string site, Difficulty difficulty = Difficulty::harder) {
    BlockTargets targets;
    targets.sites.push_back(SiteRule{std::move(site), SiteRule::Level::wholeSite()});
    return Rule::blockNow("Sites", 60, difficulty, targets, std::nullopt, now);
}

class EnforcerWorld {
public:
    EnforcerWorld() {
        // The pin is static, so it reaches beyond this object and the destructor has to lift it.
        // It keeps dates and texts independent of the machine's own zone and language.
        Calendar::pinCurrent("Europe/Berlin", "en_US");
        resources = world.files.root() / "Resources";
        std::filesystem::create_directories(resources);
        // Each file's content holds its own name, so a copy placed under the wrong name is
        // noticed.
        for (auto name : Enforcer::kPageFiles) writeResource(std::string(name), "bytes of " + std::string(name));
    }
    ~EnforcerWorld() { Calendar::unpinCurrent(); }

    void writeResource(const std::string& name, const std::string& bytes) {
        std::ofstream(resources / name, std::ios::binary) << bytes;
    }

    Enforcer::Links links() {
        Enforcer::Links l;
        l.vault = &vault;
        l.panel = &panel;
        l.resources = resources;
        // Copied at this moment: setting serverBase after make() does not reach the enforcer
        // already built.
        l.serverBase = serverBase;
        l.print = [this](std::string_view line) { printed.emplace_back(line); };
        return l;
    }

    Enforcer& make() {
        // The new enforcer is constructed before the old one is destroyed, and references returned
        // earlier dangle afterwards.
        enforcer = std::make_unique<Enforcer>(world.platform(), host, folder, links());
        return *enforcer;
    }
    Enforcer& started(bool paused = false) {
        make().start(paused);
        return *enforcer;
    }

    // Runs what the main loop has due now.
    void settle() { world.runLoop.runPending(); }

    Date wall() const { return world.clocks.now(); }

    // Declaration order matters. The folder and vault are initialised from the world, and the
    // enforcer comes last so that it is destroyed first, while the vault, panel and host it points
    // to still exist.
    platform::sim::SimWorld world;
    std::filesystem::path folder = world.files.applicationSupportFolder() / "Corve";
    std::filesystem::path resources;
    std::optional<std::string> serverBase;
    TestHost host;
    HoldVault vault{world.files, world.keychain, world.logger, folder};
    BlockPanel panel;
    std::vector<std::string> printed;
    std::unique_ptr<Enforcer> enforcer;
};

} // namespace corve::testing
