/*
 * Runs Updater against a scripted framework and a simulated wall clock. The tests cover how launch
 * folds two framework settings into one switch, which changes reach observers, and when the quit
 * gate opens and closes. All but the last build an UpdaterRig, drive the updater's own methods or
 * the callbacks the fake holds, and then compare both sides. The last one puts the null framework
 * in place of the fake.
 */
#include "Corve/settings/Updater.hpp"
#include "Corve/settings/tests/UpdaterFake.hpp"
#include "Corve/shell/BundleInfo.hpp"

#include "platform/sim/SimWorld.hpp"

#include <gtest/gtest.h>

namespace corve::testing {
namespace {

// Member order matters: destruction runs backwards, so the subscription ends before the updater
// goes, and the updater goes before the world whose clocks it was given.
struct UpdaterRig {
    explicit UpdaterRig(bool checks = true, bool downloads = true,
                        std::string_view info = R"({"CFBundleShortVersionString":"1.4.0","CFBundleVersion":"42"})") {
        auto owned = std::make_unique<ScriptedUpdateFramework>(checks, downloads);
        // Taken before ownership moves into the updater; the tests use it only while the rig's
        // updater lives.
        fake = owned.get();
        world.setWallClock(Date{800'000'000});
        updater = std::make_unique<Updater>(world.clocks, BundleInfo::fromJSON(info), std::move(owned));
        // Observing starts after construction, so settings written at launch are not counted and
        // notifications begins at 0.
        subscription = updater->observe([this] { ++notifications; });
    }
    platform::sim::SimWorld world;
    ScriptedUpdateFramework* fake = nullptr;
    std::unique_ptr<Updater> updater;
    platform::Subscription subscription;
    int notifications = 0;
};

TEST(Updater, LaunchDerivesOneChoiceFromBothSettingsAndAppliesIt) {
    struct Case {
        bool checks, downloads, expected;
    };
    // Only both settings on count as on. In the mixed rows one setting is on beforehand and must
    // end up off, which shows that the choice is written back to the framework.
    for (const Case c :
         {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}, Case{false, false, false}}) {
        UpdaterRig rig(c.checks, c.downloads);
        EXPECT_EQ(rig.updater->automaticallyUpdates(), c.expected) << c.checks << c.downloads;
        EXPECT_EQ(rig.fake->automaticallyChecksForUpdates(), c.expected);
        EXPECT_EQ(rig.fake->automaticallyDownloadsUpdates(), c.expected);
        EXPECT_TRUE(rig.fake->callbacks().willInstallUpdate) << "started with its callbacks";
    }
    UpdaterRig missing(true, true, "{}");
    EXPECT_EQ(missing.updater->version(), "?");
    EXPECT_EQ(missing.updater->build(), "?");
    UpdaterRig rig;
    EXPECT_EQ(rig.updater->version(), "1.4.0");
    EXPECT_EQ(rig.updater->build(), "42");
}

TEST(Updater, SwitchSetsBothSettingsAndAppliesEvenWithoutChange) {
    UpdaterRig rig;
    rig.updater->setAutomaticallyUpdates(false);
    EXPECT_FALSE(rig.fake->automaticallyChecksForUpdates());
    EXPECT_FALSE(rig.fake->automaticallyDownloadsUpdates());
    // Two settings were written, but observers hear of one change.
    EXPECT_EQ(rig.notifications, 1);
    // The framework drifted on its own: the same value again puts both back.
    rig.fake->setAutomaticallyChecksForUpdates(true);
    // The updater already holds false here, so the call must write to the framework without
    // comparing first; only the report depends on a change.
    rig.updater->setAutomaticallyUpdates(false);
    EXPECT_FALSE(rig.fake->automaticallyChecksForUpdates());
    EXPECT_EQ(rig.notifications, 1) << "no change, no report";
    rig.updater->setAutomaticallyUpdates(true);
    EXPECT_TRUE(rig.fake->automaticallyChecksForUpdates());
    EXPECT_TRUE(rig.fake->automaticallyDownloadsUpdates());
    EXPECT_EQ(rig.notifications, 2);
}

TEST(Updater, CanCheckFollowsTheFrameworkAndReportsOnlyChanges) {
    UpdaterRig rig;
    EXPECT_FALSE(rig.updater->canCheckForUpdates());
    rig.fake->reportCanCheck(false);
    EXPECT_EQ(rig.notifications, 0);
    rig.fake->reportCanCheck(true);
    EXPECT_TRUE(rig.updater->canCheckForUpdates());
    EXPECT_EQ(rig.notifications, 1);
    rig.fake->reportCanCheck(true);
    EXPECT_EQ(rig.notifications, 1);
    rig.fake->reportCanCheck(false);
    EXPECT_FALSE(rig.updater->canCheckForUpdates());
    EXPECT_EQ(rig.notifications, 2);
    // The framework last said it cannot check, yet the request still reaches it once: the updater
    // does not filter.
    rig.updater->checkForUpdates();
    EXPECT_EQ(rig.fake->checks, 1);
}

TEST(Updater, OnlyAnInstallChoiceAtStageTwoOpensTheGate) {
    struct Case {
        UpdateChoice choice;
        UpdateStage stage;
        bool opens;
    };
    // The first row is the only one that opens the gate. The next two change just the stage, the
    // last two just the choice, so neither is enough alone.
    const Case cases[] = {
        {UpdateChoice::install, UpdateStage::installing, true},
        {UpdateChoice::install, UpdateStage::notDownloaded, false},
        {UpdateChoice::install, UpdateStage::downloaded, false},
        {UpdateChoice::skip, UpdateStage::installing, false},
        {UpdateChoice::dismiss, UpdateStage::installing, false},
    };
    for (const auto& c : cases) {
        // A gate opened by one row would still be open for the next, hence a new rig each time.
        UpdaterRig rig;
        rig.fake->callbacks().userMadeChoice(c.choice, c.stage);
        EXPECT_EQ(rig.updater->isInstallingUpdate(), c.opens)
            << static_cast<int>(c.choice) << "/" << static_cast<int>(c.stage);
    }
}

TEST(Updater, GateHoldsSixtySecondsOfWallClockAndAbortClosesIt) {
    // Install and relaunch both record the start; the later one replaces the earlier.
    for (int which : {0, 1}) {
        UpdaterRig rig;
        const Date start = rig.world.clocks.now();
        if (which == 0)
            rig.fake->callbacks().willInstallUpdate();
        else
            rig.fake->callbacks().willRelaunch();
        EXPECT_EQ(rig.updater->quitGate().installStartedAt, start);
        EXPECT_EQ(rig.notifications, 1);
        struct Probe {
            double offset;
            bool open;
        };
        // Both ends count as open: 0 and 60 seconds pass, 61 does not. At -1 the clock has been
        // set back before the start, and that closes the gate too.
        for (const Probe p : {Probe{0, true}, Probe{59, true}, Probe{60, true}, Probe{61, false}, Probe{-1, false}}) {
            // Offsets count from the recorded start, not from the previous probe, so their order
            // does not matter.
            rig.world.setWallClock(Date{start.secondsSinceReferenceDate + p.offset});
            EXPECT_EQ(rig.updater->isInstallingUpdate(), p.open) << p.offset;
        }
        // The last probe left the gate closed. Back at the start time it is open again, so the
        // checks below see the abort close it and not the clock.
        rig.world.setWallClock(start);
        rig.fake->callbacks().didAbort("the download failed");
        EXPECT_FALSE(rig.updater->isInstallingUpdate());
        EXPECT_FALSE(rig.updater->quitGate().installStartedAt);
    }
}

TEST(Updater, NullFrameworkCannotCheckAndKeepsUpdatesOff) {
    platform::sim::SimWorld world;
    Updater updater(world.clocks, BundleInfo::fromJSON("{}"), std::make_unique<NullUpdateFramework>());
    EXPECT_FALSE(updater.canCheckForUpdates());
    EXPECT_FALSE(updater.automaticallyUpdates());
    updater.checkForUpdates();
    EXPECT_FALSE(updater.prompt());
}

} // namespace
} // namespace corve::testing
