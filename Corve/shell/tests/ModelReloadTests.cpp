/*
 * These tests check how a running MacModel takes in a state file that something else rewrote. An
 * outside save fires the folder watch, the model waits out a debounce, reads the file away from
 * the main thread and then applies, drops or corrects what it read. Time moves only when a test
 * advances it, so a test can stop between the debounce and the read. The last two tests call
 * reload() directly, which needs neither step and has finished when it returns.
 */
#include "Corve/shell/MacModel.hpp"
#include "ModelWorld.hpp"

#include <gtest/gtest.h>

#include <algorithm>

using namespace corve;
using corve::testing::easySession;
using corve::testing::hardcoreSession;
using corve::testing::ModelWorld;
using corve::testing::stateWith;

namespace {

class ModelReload : public ::testing::Test, public ModelWorld {
protected:
    // Another program rewrites state.json; the folder watch fires.
    void outsideSave(const AppState& state) {
        // The save goes through a separate Store, so the model learns of it only from the event on
        // the next line.
        store().save(state);
        world.files.outsideChange(folder);
    }
    // Lets the debounce run out and the off-main read come back.
    void settleReload() {
        // The extra 0.01 s puts the clock past the debounce and not exactly on it. Advancing has
        // to come first, because the read that settle() finishes is not queued until the timer
        // fires.
        world.advance(MacModel::kReloadDebounce + 0.01);
        world.settle();
    }
    // Compares ids alone, so a rule that was put back counts as present even if other fields
    // differ.
    static bool holds(const AppState& state, const UUID& id) {
        return std::any_of(state.rules.begin(), state.rules.end(), [&](const Rule& r) { return r.id == id; });
    }
};

} // namespace

TEST_F(ModelReload, AnOutsideChangeIsAppliedAfterTheDebounce) {
    auto model = runningModel();
    const AppState edited = stateWith({easySession(wall(), "From elsewhere")});
    outsideSave(edited);
    // Events fall at 0 and 0.1 s and the check at 0.3 s. That is more than 0.25 s after the first
    // event but only 0.2 s after the second, so nothing may have been applied yet.
    world.advance(0.1);
    world.files.outsideChange(folder); // a burst: the debounce starts over
    world.advance(0.2);
    world.settle();
    EXPECT_TRUE(model->state().rules.empty()) << "0.25 s after the last event, not the first";
    settleReload();
    EXPECT_EQ(model->state(), edited);
    // Applying an outside change is not a local write; counting it as one would mean the model had
    // written the file back.
    EXPECT_EQ(model->localWrites(), 0);
}

TEST_F(ModelReload, ALocalCommitDropsAPendingReload) {
    struct Case {
        const char* name;
        // The two windows in which a local change can overtake an outside one: while the timer
        // runs, and after it fired but before the result of the read is back. In both the local
        // commit must win, in memory and on disk.
        bool commitDuringRead; // else within the debounce
    };
    for (const Case c : {Case{"commit within the debounce", false}, Case{"commit during the read", true}}) {
        SCOPED_TRACE(c.name);
        ModelWorld fresh;
        auto model = fresh.runningModel();
        fresh.store().save(stateWith({easySession(fresh.wall(), "Outside")}));
        fresh.world.files.outsideChange(fresh.folder);
        const AppState mine = stateWith({easySession(fresh.wall(), "Mine")});
        if (c.commitDuringRead) {
            fresh.world.advance(MacModel::kReloadDebounce + 0.01); // the read is queued, not yet run
            model->commit(mine);
            fresh.world.settle();
        } else {
            fresh.world.advance(0.1);
            model->commit(mine);
            // Together with the 0.1 s above this passes 0.25 s, so a reload that had not been
            // cancelled would have run by now.
            fresh.world.advance(0.2);
            fresh.world.settle();
        }
        EXPECT_EQ(model->state(), mine);
        EXPECT_EQ(fresh.store().load(), mine) << "the local write stays on disk";
    }
}

TEST_F(ModelReload, AnUnchangedStateIsDroppedWithoutRepublishing) {
    world.files.createDirectories(folder);
    store().save(stateWith({easySession(wall())}));
    auto model = runningModel();
    int changes = 0;
    // Observing starts once the model is running, so changes published during startup are not
    // counted.
    auto subscription = model->observe(MacModel::Property::state, [&] { ++changes; });
    world.files.outsideChange(folder);
    settleReload();
    EXPECT_EQ(changes, 0);
}

TEST_F(ModelReload, AnOutsideChangeAfterReloadsOfTheSameFileIsStillApplied) {
    world.files.createDirectories(folder);
    const AppState first = stateWith({easySession(wall(), "Kept")});
    store().save(first);
    auto model = runningModel();
    // Woken twice with the file as it was (the day files beside it written), then by a real edit.
    for (int i = 0; i < 2; ++i) {
        world.files.outsideChange(folder);
        settleReload();
    }
    // Content has to be compared with what was read last. Comparing with an older copy would take
    // the final return to the first bytes for no change and leave the edit in memory.
    const AppState edited = stateWith({easySession(wall(), "From elsewhere")});
    outsideSave(edited);
    settleReload();
    EXPECT_EQ(model->state(), edited);
    // And back to the bytes read first.
    outsideSave(first);
    settleReload();
    EXPECT_EQ(model->state(), first);
}

TEST_F(ModelReload, AnOutsideEditThatRemovesAHardcoreHoldIsUndoneAndWritten) {
    world.files.createDirectories(folder);
    const Rule held = hardcoreSession(wall());
    store().save(stateWith({held}));
    auto model = runningModel();
    // One second of simulated time lets a periodic step run, which records the running Hardcore
    // rule in the vault. Without that record nothing could restore the rule after the empty state
    // arrives.
    world.advance(1);
    ASSERT_EQ(model->vault().ledger.holds.size(), 1u) << "the step vaulted the commitment";

    outsideSave(AppState{});
    settleReload();
    EXPECT_TRUE(holds(model->state(), held.id));
    EXPECT_TRUE(holds(store().load(), held.id)) << "written back";
    EXPECT_EQ(model->localWrites(), 1);
}

TEST_F(ModelReload, ADamagedStateFileFromOutsideIsNotApplied) {
    world.files.createDirectories(folder);
    const AppState good = stateWith({easySession(wall())});
    store().save(good);
    auto model = runningModel();
    // Only the main copy is damaged, so the model must neither apply the broken text nor lose the
    // rules it holds.
    world.files.writeAtomically(folder / "state.json", "{ damaged");
    world.files.outsideChange(folder);
    settleReload();
    EXPECT_EQ(model->state(), good);
}

TEST_F(ModelReload, ReloadAppliesAReadableStateAndKeepsTheRulesWhenBothCopiesAreDamaged) {
    world.files.createDirectories(folder);
    const AppState good = stateWith({easySession(wall())});
    store().save(good);
    auto model = runningModel();

    struct Case {
        const char* name;
        bool damageMain, damageBackup;
        bool applied;
    };
    // A single save has to leave both copies alike: with the main file damaged, the state just
    // saved is expected back from the backup. The case with both damaged stands last, because the
    // commit after the loop must start from its missing files.
    const Case cases[] = {
        {"both copies readable", false, false, true},
        {"main damaged, backup good", true, false, true},
        {"both copies damaged", true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case name goes into the rule's name, so each saved state differs from the one in
        // memory and an ignored reload would show.
        const AppState onboarded = stateWith({easySession(wall(), std::string("Onboarded ") + c.name)});
        store().save(onboarded);
        if (c.damageMain) world.files.writeAtomically(folder / "state.json", "{ damaged");
        if (c.damageBackup) world.files.writeAtomically(store().backupURL(), "{ damaged");
        const AppState before = model->state();
        model->reload();
        if (c.applied) {
            EXPECT_EQ(model->state(), onboarded);
        } else {
            EXPECT_EQ(model->state(), before);
            // Both damaged files are gone from their places after the reload, and no state has
            // been written in their stead.
            EXPECT_FALSE(std::filesystem::exists(folder / "state.json")) << "nothing written over the damage";
            EXPECT_FALSE(std::filesystem::exists(store().backupURL()));
        }
        EXPECT_TRUE(model->isRunning());
    }
    // The rules kept in memory are what the next commit writes.
    model->commit(model->state());
    // Memory was the only place that still held the rules, and this commit brings the file back
    // from it.
    EXPECT_EQ(store().load(), model->state());
}

TEST_F(ModelReload, ReloadPutsRunningCommitmentsBackWithoutWriting) {
    world.files.createDirectories(folder);
    const Rule held = hardcoreSession(wall());
    store().save(stateWith({held}));
    auto model = runningModel();
    world.advance(1);
    // The hold is already in the vault, so the empty state cannot drop the rule from memory.
    // Unlike the reload set off by the folder watch, reload() leaves the file without it.
    store().save(AppState{}); // onboarding wrote a state without it
    model->reload();
    EXPECT_TRUE(holds(model->state(), held.id));
    EXPECT_FALSE(holds(store().load(), held.id)) << "reload itself writes nothing back";
}
