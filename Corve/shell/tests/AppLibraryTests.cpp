/*
 * Checks how the app library turns the simulated catalogue into a list, and how it answers for
 * names, icons and last-used days. The tests fill the catalogue in the world first and then build
 * a library on that world's platform. Where a list is needed, they call load and then settle the
 * world, because the scan's result is not there when load returns. The last test never loads,
 * which shows that names and icons are looked up in the catalogue when asked for.
 */
#include "Corve/shell/AppLibrary.hpp"
#include "kit/foundation/Calendar.hpp"
#include "kit/model/RuleMatching.hpp"
#include "platform/sim/SimWorld.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

platform::CatalogueApp entry(std::string id, std::string name, std::string location) {
    return {std::move(id), std::move(name), std::nullopt, std::move(location)};
}

} // namespace

// Named after the type it tests (no using-directive here, so the names do not clash).
class AppLibrary : public ::testing::Test {
protected:
    // The pinned zone and locale decide where a day starts and how names compare, so the machine's
    // own settings cannot change a result. The pin outlives the object, so the destructor has to
    // take it back.
    AppLibrary() { corve::Calendar::pinCurrent("Europe/Berlin", "en_US"); }
    ~AppLibrary() override { corve::Calendar::unpinCurrent(); }

    static std::vector<std::string> names(const corve::AppLibrary& library) {
        std::vector<std::string> out;
        for (const auto& app : library.apps()) out.push_back(app.name);
        return out;
    }

    // Each library is a local of a test body, so it is destroyed before the world whose platform
    // it was given.
    platform::sim::SimWorld world;
};

TEST_F(AppLibrary, OneScanOnAQueuePublishedOnTheMainLoopDedupedWithoutEssentialsSortedIgnoringCase) {
    const std::string essential = *corve::essentialApps().begin();
    // Seven entries become five: the second org.example.alpha is a duplicate identifier and the
    // essential app is left out. A comparison that minds case would put Alpha, Beta and Zed before
    // alpha and bee.
    world.catalogue.apps = {
        entry("org.example.zed", "Zed", "/usr/share/applications/zed.desktop"),
        entry("org.example.alpha", "alpha", "/usr/share/applications/alpha.desktop"),
        entry("org.example.beta", "Beta", "/usr/share/applications/beta.desktop"),
        entry("org.example.alpha", "Alpha copy", "/home/u/.local/share/applications/alpha.desktop"),
        entry(essential, "Essential", "/usr/share/applications/essential.desktop"),
        entry("org.example.alpha2", "Alpha", "/usr/share/applications/alpha2.desktop"),
        entry("org.example.bee", "bee", "/usr/share/applications/bee.desktop"),
    };
    world.catalogue.lastUsed["org.example.zed"] = corve::Date{1000};
    corve::AppLibrary library(world.platform());
    int loadedSignals = 0;
    auto keep = library.observe(corve::AppLibrary::Property::isLoaded, [&] { ++loadedSignals; });
    library.load();
    EXPECT_FALSE(library.isLoaded()) << "the scan runs off the main loop";
    world.settle();
    EXPECT_TRUE(library.isLoaded());
    EXPECT_EQ(loadedSignals, 1);
    EXPECT_EQ(names(library), (std::vector<std::string>{"alpha", "Alpha", "bee", "Beta", "Zed"}));
    ASSERT_NE(library.app("org.example.alpha"), nullptr);
    // The path tells which of the two duplicates was kept: the first in the catalogue, not the one
    // in the home folder.
    EXPECT_EQ(library.app("org.example.alpha")->url->path(), "/usr/share/applications/alpha.desktop");
    EXPECT_EQ(library.app(essential), nullptr);
    EXPECT_EQ(library.lastOpened().at("org.example.zed"), corve::Date{1000});

    // Added after the finished scan, so the app could be found below only if the second load read
    // the catalogue again.
    world.catalogue.apps.push_back(entry("org.example.late", "Late", "/x/late.desktop"));
    library.load();
    world.settle();
    EXPECT_EQ(library.app("org.example.late"), nullptr) << "a second load scans nothing";
}

TEST_F(AppLibrary, AnEmptyCatalogueStillLoads) {
    corve::AppLibrary library(world.platform());
    library.load();
    world.settle();
    EXPECT_TRUE(library.isLoaded());
    EXPECT_TRUE(library.apps().empty());
}

TEST_F(AppLibrary, NamesAndIconsOfUnknownAppsAndMergedDays) {
    world.catalogue.apps = {entry("org.example.tool", "Tool", "/opt/Tool.app")};
    corve::AppLibrary library(world.platform());
    EXPECT_EQ(library.displayName("org.example.tool"), "Tool") << "from the installed location";
    EXPECT_EQ(library.displayName("org.example.unknown"), "org.example.unknown");
    EXPECT_EQ(library.displayName("org.example.app"), "org.example.app") << "an identifier is never cut";
    world.catalogue.apps.push_back(entry("org.example.notes.app", "Notes", "/x/notes.desktop"));
    EXPECT_EQ(library.displayName("org.example.notes.app"), "Notes") << "the desktop's name, not its file's";
    EXPECT_FALSE(library.icon("org.example.unknown"));
    // The same identifier failed one line earlier, so a remembered miss would show here. Clearing
    // the icons afterwards tests the opposite case, where only a remembered hit can still answer.
    world.catalogue.icons["org.example.unknown"] = "/icons/unknown.png";
    ASSERT_TRUE(library.icon("org.example.unknown")) << "a miss was not cached";
    EXPECT_EQ(library.icon("org.example.unknown")->width, 64);
    world.catalogue.icons.clear();
    EXPECT_TRUE(library.icon("org.example.unknown")) << "a hit is cached";

    const auto calendar = corve::Calendar::current();
    corve::Usage day(corve::DayKey(2026, 3, 2));
    day.apps["org.example.used"] = 30;
    // An entry of zero is no use of the app, so it must not give the app a last-opened day, while
    // 30 gives it the date of that day.
    day.apps["org.example.idle"] = 0;
    const auto merged = library.lastOpened(std::vector<corve::Usage>{day});
    EXPECT_EQ(merged.at("org.example.used"), day.day.date(calendar));
    EXPECT_EQ(merged.count("org.example.idle"), 0u);
    EXPECT_TRUE(library.lastOpened(std::nullopt).empty());
}
