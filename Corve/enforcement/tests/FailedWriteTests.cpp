#include "Corve/enforcement/CrashRecorder.hpp"
#include "Corve/enforcement/GuardAgent.hpp"
#include "Corve/enforcement/HoldVault.hpp"
#include "platform/sim/SimWorld.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace corve::testing {
namespace {

struct Writer {
    const char* name;
    std::string file; // in the state folder
    std::function<bool(platform::sim::SimWorld&, const std::filesystem::path& folder)> write;
};

std::vector<std::string> errorLines(const platform::sim::SimWorld& world) {
    std::vector<std::string> out;
    for (const auto& entry : world.logger.entries)
        if (entry.level == platform::LogLevel::error) out.push_back(entry.message);
    return out;
}

} // namespace

// Each writer whose failure leaves the flow alone still returns it and logs one line naming the
// file; once the file's place is free again the same writer succeeds without a line.
TEST(FailedWrite, IsReturnedAndLoggedByEveryStateFileWriter) {
    const std::vector<Writer> writers = {
        {"guard", "guard.json",
         [](platform::sim::SimWorld& world, const std::filesystem::path& folder) {
             GuardAgent agent(world.files, world.clocks, world.launchAgent, 4242, folder, world.logger,
                              [](std::string_view) {});
             return agent.writeIdle(std::nullopt);
         }},
        {"holds", "holds.json",
         [](platform::sim::SimWorld& world, const std::filesystem::path& folder) {
             HoldVault vault(world.files, world.keychain, world.logger, folder);
             return vault.save();
         }},
        {"crashes", "crashes.json",
         [](platform::sim::SimWorld& world, const std::filesystem::path& folder) {
             return writeCrashLedger(world.files, CrashLedger{}, folder, world.logger);
         }},
    };
    for (const auto& writer : writers) {
        SCOPED_TRACE(writer.name);
        platform::sim::SimWorld world;
        const auto folder = world.files.applicationSupportFolder() / "Corve";
        std::filesystem::create_directories(folder);
        // A failing disk (a folder in the file's place would be moved aside by a reader first).
        world.files.failingWrites.insert(folder / writer.file);

        EXPECT_FALSE(writer.write(world, folder));
        const auto lines = errorLines(world);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines[0].starts_with("Corve: could not write ")) << lines[0];
        EXPECT_TRUE(lines[0].ends_with(writer.file)) << lines[0];

        world.files.failingWrites.clear();
        EXPECT_TRUE(writer.write(world, folder));
        EXPECT_EQ(errorLines(world).size(), 1u);
        EXPECT_TRUE(std::filesystem::is_regular_file(folder / writer.file));
    }
}

} // namespace corve::testing
