#include "Corve/shell/MacModel.hpp"
#include "ModelWorld.hpp"
#include "kit/foundation/Json.hpp"
#include "kit/testing/DamagedFiles.hpp"
#include "platform/RecordFile.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace corve;
using corve::kittest::Damage;
using corve::testing::ModelWorld;

namespace {

// A machine after a day of use: a running hardcore session (so holds.json), today's usage, a past
// day in the history and a limit alert sent today, each file with its last good copy.
struct UsedWorld : ModelWorld {
    UsedWorld() {
        auto model = runningModel();
        model->commit(corve::testing::stateWith({corve::testing::hardcoreSession(wall())}));
        const Calendar calendar = Calendar::current();
        const DayKey today(wall(), calendar);
        Usage usage(today);
        usage.apps["com.example.editor"] = 600;
        Usage yesterday(today.adding(-1, calendar));
        yesterday.apps["com.example.editor"] = 3600;
        History history;
        history.record(yesterday, calendar);
        LimitAlertLedger alerts;
        Rule limit;
        limit.kind = RuleKind::timeLimit;
        limit.dailyMinutes = 10;
        alerts.due(limit, 600, 600, today);
        platform::writeRecordWithCopy(world.files, folder / "usage.json", json::encodeText(usage));
        platform::writeRecordWithCopy(world.files, folder / "history.json", json::encodeText(history));
        platform::writeRecordWithCopy(world.files, folder / "limit-alerts.json", json::encodeText(alerts));
        holdsBytes = *world.files.read(folder / "holds.json");
        world.logger.entries.clear();
    }
    std::vector<std::string> errorLines() const {
        std::vector<std::string> lines;
        for (const auto& entry : world.logger.entries)
            if (entry.level == platform::LogLevel::error) lines.push_back(entry.message);
        return lines;
    }
    std::string holdsBytes;
};

std::string fileBytes(UsedWorld& w, const std::string& name) {
    if (name == "holds.json") return w.holdsBytes;
    return w.world.files.read(w.folder / name, 16 * 1024 * 1024).value_or("{}");
}

} // namespace

// Every file the model reads, each way it can be found damaged: the model starts at once with
// bounded memory, the damaged thing is moved aside (bytes kept, named with the time) before anything
// is written in its place, the last good copy or the other copies carry its content, and every
// other file's content is intact. The state file has its own notice; each other file set aside is
// told in one notice naming what was kept, and logged; the next save writes each file whole again.
TEST(ModelDamagedFiles, EveryFileTheModelReadsSurvivesEveryDamage) {
    const std::vector<std::string> files{"state.json",   "state.good.json",   "usage.json",
                                         "history.json", "limit-alerts.json", "holds.json"};
    for (const std::string& name : files) {
        for (const Damage damage : kittest::allDamages()) {
            SCOPED_TRACE(name + ": " + std::string(kittest::name(damage)));
            UsedWorld w;
            kittest::makeDamaged(w.folder / name, damage, fileBytes(w, name));
            // The backup is read only when the main file is gone.
            if (name == "state.good.json") std::filesystem::remove(w.folder / "state.json");
            const auto peak = kittest::peakResidentBytes();

            auto model = w.runningModel();

            EXPECT_LT(kittest::peakResidentBytes() - peak, kittest::kReadMemoryBound);
            EXPECT_EQ(kittest::keptAside(w.folder, name).size(), 1u);
            const Store::Health health = name == "state.json"        ? Store::Health::restoredFromBackup
                                         : name == "state.good.json" ? Store::Health::failedOpen
                                                                     : Store::Health::ok;
            EXPECT_EQ(model->storeHealth(), health);
            // The running hardcore block is there whichever file went: from the backup, or put
            // back by the commitment vault.
            EXPECT_EQ(model->state().rules.size(), 1u);
            EXPECT_EQ(model->vault().ledger.holds.size(), 1u);
            EXPECT_EQ(model->usage().apps.count("com.example.editor"), 1u);
            EXPECT_EQ(model->history().days().size(), 1u);
            EXPECT_EQ(model->limitAlerts().sent().size(), 1u);
            const auto lines = w.errorLines();
            ASSERT_EQ(w.world.notifications.delivered.size(), 1u);
            if (!name.starts_with("state")) {
                // Told in one notice naming what was kept, and logged.
                const auto kept = kittest::keptAside(w.folder, name);
                const auto& notice = w.world.notifications.delivered[0];
                EXPECT_EQ(notice.title, "Stillwend set a damaged file aside");
                EXPECT_NE(notice.body.find(name + " was damaged"), std::string::npos) << notice.body;
                EXPECT_NE(notice.body.find(kept.at(0)), std::string::npos) << notice.body;
                ASSERT_EQ(lines.size(), 2u);
                EXPECT_TRUE(lines[0].starts_with("Corve: " + name + " was damaged and is kept as ")) << lines[0];
                EXPECT_TRUE(lines[1].starts_with("Corve: told the user that ")) << lines[1];
            }

            model->save();
            model->commit(model->state());
            // Each name is free or a regular file again (limit-alerts.json and holds.json come back
            // with their next change).
            for (const std::string& each : files) {
                const auto status = std::filesystem::symlink_status(w.folder / each);
                EXPECT_TRUE(!std::filesystem::exists(status) || std::filesystem::is_regular_file(status)) << each;
            }
            EXPECT_FALSE(model->hasUnsavedChanges());
        }
    }
}
