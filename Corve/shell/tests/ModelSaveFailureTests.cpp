#include "Corve/shell/MacModel.hpp"
#include "ModelWorld.hpp"
#include "kit/testing/FullDisk.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

using namespace corve;
using corve::testing::ModelWorld;

namespace {

class ModelSaveFailure : public ::testing::Test, public ModelWorld {
protected:
    std::vector<std::string> errorLines() const {
        std::vector<std::string> out;
        for (const auto& entry : world.logger.entries)
            if (entry.level == platform::LogLevel::error) out.push_back(entry.message);
        return out;
    }
};

Rule namedRule(const std::string& name) {
    Rule rule;
    rule.id = UUID::random();
    rule.name = name;
    return rule;
}

} // namespace

// A commit whose save fails keeps the change in memory, says so once in the log (without the
// state's content) and in saveFailure(); the next commit after the fault is gone writes it all.
TEST_F(ModelSaveFailure, FailedSaveIsLoggedKeptInMemoryAndRetriedByTheNextCommit) {
    auto model = runningModel();
    const Rule first = namedRule("Secret name one");
    model->save(first);
    ASSERT_FALSE(model->saveFailure());
    ASSERT_EQ(store().load().rules.size(), 1u);

    // The main file's name taken by a folder: the rename of every save over it fails.
    std::filesystem::remove(folder / "state.json");
    std::filesystem::create_directory(folder / "state.json");
    const Rule second = namedRule("Secret name two");
    model->save(second);

    EXPECT_EQ(model->state().rules.size(), 2u);
    ASSERT_TRUE(model->saveFailure());
    const auto lines = errorLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Corve: could not save the state: " + *model->saveFailure());
    EXPECT_TRUE(lines[0].starts_with("Corve: could not save the state: state.json: ")) << lines[0];
    EXPECT_EQ(lines[0].find("Secret"), std::string::npos);

    std::filesystem::remove(folder / "state.json");
    const Rule third = namedRule("Secret name three");
    model->save(third);
    EXPECT_FALSE(model->saveFailure());
    EXPECT_EQ(errorLines().size(), 1u);
    EXPECT_EQ(store().load().rules.size(), 3u);
}

// At start the program removes what killed writes left in its folder, and nothing else.
TEST_F(ModelSaveFailure, StartRemovesLeftoverTemporaryFiles) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder / ".usage.json.tmp-Ab12Cd") << "half";
    std::ofstream(folder / "notes.txt") << "mine";
    auto model = makeModel();
    EXPECT_FALSE(std::filesystem::exists(folder / ".usage.json.tmp-Ab12Cd"));
    EXPECT_TRUE(std::filesystem::exists(folder / "notes.txt"));
}

// A full disk: the user is told once ("couldn't save your changes") however many saves fail; the
// changes stay in memory, the periodic save writes them once there is room again, and a later spell
// of failures tells again.
TEST_F(ModelSaveFailure, AFullDiskIsToldOnceAndTheChangesAreSavedOnceThereIsRoom) {
    kittest::FullDisk disk;
    ASSERT_FALSE(disk.folder().empty());
    std::printf("full disk: %s\n", disk.realFileSystem() ? "tmpfs" : "file-size limit (no mount allowed)");
    folder = disk.folder() / "Corve";
    auto model = runningModel();
    model->save(namedRule("one"));
    ASSERT_FALSE(model->hasUnsavedChanges());
    auto unsavedNotices = [&] {
        return std::count_if(world.notifications.delivered.begin(), world.notifications.delivered.end(),
                             [](const platform::NotificationRequest& r) {
                                 return r.identifier.starts_with(MacModel::kUnsavedNoticePrefix);
                             });
    };

    disk.fill();
    model->save(namedRule("two"));
    EXPECT_TRUE(model->saveFailure());
    EXPECT_TRUE(model->hasUnsavedChanges());
    model->save(namedRule("three"));
    world.advance(61); // two periodic saves of the day files fail too
    ASSERT_EQ(unsavedNotices(), 1);
    const auto notice = *std::find_if(world.notifications.delivered.begin(), world.notifications.delivered.end(),
                                      [](const platform::NotificationRequest& r) {
                                          return r.identifier.starts_with(MacModel::kUnsavedNoticePrefix);
                                      });
    EXPECT_EQ(notice.title, "Stillwend couldn't save your changes");
    EXPECT_EQ(notice.body, "Free some disk space and they'll be saved.");
    EXPECT_EQ(model->state().rules.size(), 3u);

    disk.makeRoom();
    world.advance(30);
    EXPECT_FALSE(model->hasUnsavedChanges());
    EXPECT_FALSE(model->saveFailure());
    EXPECT_EQ(store().load().rules.size(), 3u);
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "usage.json"));

    disk.fill();
    world.advance(30);
    EXPECT_EQ(unsavedNotices(), 2);
    disk.makeRoom();
}
