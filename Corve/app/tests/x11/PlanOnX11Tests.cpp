// The onboarding's plan step in the real app on a private X session (Xvfb, openbox, temporary XDG
// folders, a private session bus): a new user is walked through the conversation with keys sent
// through XTest until the light plan scene shows, then Space is held until the ring closes, and the
// plan's blocks land in state.json. Every process the test caused is ended by its pid.

#include "AppOnX11.hpp"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace corve::x11test;

namespace {

// X key symbols of the keys the walk uses.
constexpr std::uint32_t kReturn = 0xFF0D, kSpace = 0x20;

// The centre of the first white key in the lower half of the canvas (a light key among the night
// scene's controls, such as the picker's "Looks right"); none when there is none.
std::optional<std::pair<int, int>> whiteKey(const std::vector<std::uint32_t>& lower, int width, int top) {
    const auto white = [](std::uint32_t p) {
        return ((p >> 16) & 0xFF) > 0xF4 && ((p >> 8) & 0xFF) > 0xF4 && (p & 0xFF) > 0xF4;
    };
    const int height = width > 0 ? static_cast<int>(lower.size()) / width : 0;
    for (int y = 0; y < height; ++y) {
        int run = 0;
        for (int x = 0; x < width; ++x) {
            run = white(lower[static_cast<std::size_t>(y * width + x)]) ? run + 1 : 0;
            if (run == 40) return std::pair<int, int>{x - 20, top + y + 6};
        }
    }
    return std::nullopt;
}

bool desktopTools() { return onPath("Xvfb") && onPath("openbox") && onPath("dbus-daemon"); }

// The night scenes draw a dark sky; the plan scene and the steps after it a light one.
bool light(std::uint32_t rgb) { return ((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF) > 3 * 0xB0; }

// The rules the plan writes, by their names in state.json.
bool hasPlanBlocks(const std::string& state) {
    return state.find("\"Evenings\"") != std::string::npos || state.find("\"Mornings\"") != std::string::npos ||
           state.find("\"Deep work\"") != std::string::npos;
}

} // namespace

TEST(PlanOnX11, HoldingSpaceOnThePlanStepSavesThePlansBlocksAndAllSetOpensTheApp) {
    if (!desktopTools()) GTEST_SKIP() << "Xvfb, openbox or dbus-daemon is missing (scripts/bootstrap installs them)";
    AppSession session("plan");
    ASSERT_TRUE(session.startDesktop()) << session.failure << "\n" << readFile(session.log);
    const fs::path state = session.dir / "data/Corve/state.json";

    const auto launchAt = std::chrono::steady_clock::now();
    session.startApp();
    std::optional<xcb_window_t> window;
    ASSERT_TRUE(waitFor([&] { return (window = session.shownMainWindow()).has_value(); }, 30))
        << readFile(session.dir / "app.txt");
    // The corner of the canvas, clear of every scene's content.
    const auto sky = [&] { return session.pixel(*window, 6, 660); };
    ASSERT_TRUE(waitFor([&] { return !light(sky()); }, 20)) << std::hex << sky();
    session.click(*window, 6, 400); // the window takes the keyboard
    // The server repeats held keys, as a desktop does: the hold must survive the repeats.

    // The conversation as a user who answers at once: a name and a goal typed where a field takes
    // them, the first option of each question, Return to go on. The light sky means the plan
    // scene (or a step after it); Space is held there until the plan is saved.
    bool saved = false;
    int holds = 0;
    std::optional<std::pair<int, int>> lastKey;
    while (!saved && since(launchAt) < 600) {
        if (light(sky())) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500)); // the headline types
            session.key(kSpace, true);
            std::this_thread::sleep_for(std::chrono::milliseconds(2500));
            session.key(kSpace, false);
            ++holds;
            saved = waitFor([&] { return hasPlanBlocks(readFile(state)); }, 10);
            std::printf("held Space on a light step after %.2f s: %s\n", since(launchAt),
                        saved ? "saved" : "nothing saved");
            continue;
        }
        // A field's text and Return, then the first option (a question that takes several goes on
        // through its Continue key, which the light-key search below presses).
        session.type("sam1");
        session.tap(kReturn);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        session.tap('1');
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        const auto key = whiteKey(session.pixels(*window, 0, 340, 980, 340), 980, 340);
        if (key) {
            std::printf("a light key at %d,%d after %.2f s\n", key->first, key->second, since(launchAt));
            session.click(*window, key->first, key->second);
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
        }
        // The same key again: a primer whose permission stays off here; its link at the bottom goes on.
        if (key && key == lastKey) {
            session.click(*window, 490, 642);
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
        }
        lastKey = key;
    }
    if (!saved) { // the canvas where the walk stopped, for a look (PPM)
        const auto canvas = session.pixels(*window, 0, 0, 980, 680);
        const fs::path picture = fs::path(::testing::TempDir()) / "plan-walk.ppm";
        std::ofstream out(picture, std::ios::binary);
        out << "P6 980 680 255\n";
        for (const std::uint32_t p : canvas)
            out << static_cast<char>(p >> 16) << static_cast<char>(p >> 8) << static_cast<char>(p);
        std::printf("the canvas where the walk stopped: %s\n", picture.c_str());
    }
    EXPECT_TRUE(saved) << "no plan saved after " << holds << " holds; " << readFile(session.dir / "app.txt");
    std::printf("the plan's blocks in state.json after %.2f s\n", since(launchAt));
    if (!saved) return;

    // The door closes, then "You're all set": Return opens the app, which marks the onboarding
    // finished and lets the window go (its least and most sizes no longer held equal).
    const fs::path defaults = session.dir / "config/Corve/defaults.json";
    const auto onboarded = [&] {
        const std::string text = readFile(defaults);
        const auto key = text.find("\"corve.onboarded\"");
        const auto value = key == std::string::npos ? key : text.find_first_not_of(" :", key + 17);
        return value != std::string::npos && text.compare(value, 4, "true") == 0;
    };
    const auto held = [&] {
        const std::vector<std::uint32_t> hints = session.property32(*window, "WM_NORMAL_HINTS");
        return hints.size() >= 9 && (hints[0] & 16) && (hints[0] & 32) && hints[5] == hints[7] && hints[6] == hints[8];
    };
    const bool opened = waitFor(
        [&] {
            session.tap(kReturn);
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            return onboarded() && !held();
        },
        60);
    EXPECT_TRUE(opened) << readFile(defaults) << readFile(session.dir / "app.txt");
    EXPECT_TRUE(hasPlanBlocks(readFile(state)));
    std::printf("the main window after %.2f s\n", since(launchAt));
}
