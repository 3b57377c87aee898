/*
 * Checks which highlights are offered after an update and which version is remembered. Each table
 * row writes a small bundle to a temporary folder, seeds or omits the last seen version in
 * simulated defaults, and asks for the pending item twice: the first answer must match the row,
 * the second must be empty. A separate test covers a bundle without a usable version.
 */
#include "Corve/settings/WhatsNew.hpp"
#include "Corve/shell/BundleInfo.hpp"

#include "platform/sim/SimWorld.hpp"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>

namespace corve::testing {
namespace {

namespace fs = std::filesystem;

// A Corve.app folder in a temporary folder, with an Info file and an optional what's-new file.
class WhatsNewBundle {
public:
    WhatsNewBundle() {
        // The process id separates test runs going on at once; the object's address separates
        // fixtures that live at the same time in one process.
        root_ = fs::temp_directory_path() / ("corve-whatsnew-" + std::to_string(::getpid()) + "-" +
                                             std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        fs::create_directories(root_ / "Corve.app/Contents/Resources");
    }
    ~WhatsNewBundle() {
        // With an error code the removal reports failure instead of throwing, which would end the
        // process if it happened in a destructor.
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    // Rewrites the same folder on each call, so an earlier result's files are replaced. The
    // version is pasted into the JSON unescaped and must hold no quotes or backslashes.
    BundleInfo bundle(const std::string& version, const std::optional<std::string>& whatsNew) const {
        write(root_ / "Corve.app/Contents/Info.json", R"({"CFBundleShortVersionString":")" + version + R"("})");
        const auto file = root_ / "Corve.app/Contents/Resources/WhatsNew.json";
        std::error_code ignored;
        // Without this the "missing file" row would read the highlights left by the row before it.
        fs::remove(file, ignored);
        if (whatsNew) write(file, *whatsNew);
        return BundleInfo::read(root_ / "Corve.app/Contents/Info.json");
    }

private:
    // The temporary stream closes at the end of the statement, so the text is written out before
    // the bundle is read.
    static void write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }
    fs::path root_;
};

constexpr const char* kHighlights =
    R"({"1.10": ["Faster <b>blocks</b>", "Quiet nights"], "1.5": ["Five"], "1.2": ["Two"], "1.9": []})";

TEST(WhatsNewItem, ShowsOnceAfterAnUpdateToAGreaterVersionAndRecordsTheVersionFirst) {
    struct Case {
        const char* name;
        std::optional<std::string> lastSeen;
        std::string current;
        std::optional<std::string> file;
        std::optional<std::vector<std::string>> shown;
    };
    // "1.9 to 1.10" needs versions compared number by number: as text, "1.10" sorts before "1.9"
    // and the update would pass for a downgrade. "1.2 to 1.5" shows that only the current
    // version's entry is used.
    const Case cases[] = {
        {"first run", std::nullopt, "1.10", kHighlights, std::nullopt},
        {"1.9 to 1.10", "1.9", "1.10", kHighlights, std::vector<std::string>{"Faster <b>blocks</b>", "Quiet nights"}},
        {"downgrade", "1.10", "1.9", kHighlights, std::nullopt},
        {"same version", "1.10", "1.10", kHighlights, std::nullopt},
        {"1.2 to 1.5", "1.2", "1.5", kHighlights, std::vector<std::string>{"Five"}},
        {"empty list", "1.2", "1.9", kHighlights, std::nullopt},
        {"no entry", "1.2", "1.7", kHighlights, std::nullopt},
        {"missing file", "1.9", "1.10", std::nullopt, std::nullopt},
        {"malformed file", "1.9", "1.10", R"({"1.10": "not a list"})", std::nullopt},
        {"not JSON", "1.9", "1.10", "{", std::nullopt},
    };
    WhatsNewBundle folder;
    for (const auto& c : cases) {
        // New defaults for each row, or the version recorded by one row would be the last seen
        // version of the next.
        platform::sim::SimWorld world;
        if (c.lastSeen) world.defaults.setString(WhatsNewItem::kLastSeenVersionKey, *c.lastSeen);
        const auto bundle = folder.bundle(c.current, c.file);
        const auto item = WhatsNewItem::pending(world.defaults, bundle);
        EXPECT_EQ(item.has_value(), c.shown.has_value()) << c.name;
        // A mismatch is already reported above; this keeps the test from reading an empty optional
        // afterwards.
        if (item && c.shown) {
            EXPECT_EQ(item->version, c.current) << c.name;
            EXPECT_EQ(item->highlights, *c.shown) << c.name;
        }
        // Holds for rows that show nothing as well: after the downgrade the stored version is 1.9,
        // and an unreadable file does not stop the recording.
        EXPECT_EQ(world.defaults.stringValue(WhatsNewItem::kLastSeenVersionKey), c.current) << c.name;
        // The window comes on screen again in the same run: nothing more.
        EXPECT_FALSE(WhatsNewItem::pending(world.defaults, bundle)) << c.name;
    }
}

TEST(WhatsNewItem, NoVersionInTheBundleShowsNothingAndKeepsTheStoredOne) {
    platform::sim::SimWorld world;
    world.defaults.setString(WhatsNewItem::kLastSeenVersionKey, "1.2");
    // A number in place of a string counts as no version, so there is nothing to compare or to
    // record.
    EXPECT_FALSE(WhatsNewItem::pending(world.defaults, BundleInfo::fromJSON(R"({"CFBundleShortVersionString": 3})")));
    EXPECT_EQ(world.defaults.stringValue(WhatsNewItem::kLastSeenVersionKey), "1.2");
}

} // namespace
} // namespace corve::testing
