// The onboarding's plan step in the real app on a private X session (Xvfb, openbox, temporary XDG
// folders, a private session bus): a new user is walked through the conversation with keys sent
// through XTest until the light plan scene shows, then Space is held until the ring closes, and the
// plan's blocks land in state.json. Every process the test caused is ended by its pid.

#include "ChildProcesses.hpp"

#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

class PlanSession {
public:
    PlanSession() {
        char pattern[] = "/tmp/corve-plan-XXXXXX";
        if (!::mkdtemp(pattern)) throw std::runtime_error("no temporary folder");
        dir = pattern;
        for (const char* sub : {"data", "config", "home", "runtime"}) fs::create_directories(dir / sub);
        fs::permissions(dir / "runtime", fs::perms::owner_all);
        log = dir / "log.txt";
    }
    ~PlanSession() {
        for (pid_t pid : processesOf(dir)) end(pid); // strays first: not our children
        for (pid_t pid : processesOf(dir)) ::kill(pid, SIGKILL);
        for (auto it = children.rbegin(); it != children.rend(); ++it) end(*it);
        if (control) xcb_disconnect(control);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    std::vector<std::string> baseEnv() const {
        std::vector<std::string> e;
        for (const char* name : {"PATH", "LANG"})
            if (const char* value = std::getenv(name)) e.push_back(std::string(name) + "=" + value);
        e.push_back("HOME=" + (dir / "home").string());
        e.push_back("XDG_DATA_HOME=" + (dir / "data").string());
        e.push_back("XDG_CONFIG_HOME=" + (dir / "config").string());
        e.push_back("XDG_RUNTIME_DIR=" + (dir / "runtime").string());
        e.push_back("ASAN_OPTIONS=detect_leaks=0");
        e.push_back("CORVE_TEST_MARKER=" + dir.string());
        return e;
    }

    bool startDesktop() {
        int fds[2];
        if (::pipe(fds) != 0) return false;
        children.push_back(
            spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1600x1000x24", "-nolisten", "tcp"},
                  baseEnv(), log));
        ::close(fds[1]);
        char buffer[16] = {};
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer - 1);
        ::close(fds[0]);
        if (n <= 0) return false;
        display = ":" + std::string(buffer, static_cast<std::size_t>(n)).substr(0, std::strcspn(buffer, "\n"));
        control = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(control)) return false;
        root = xcb_setup_roots_iterator(xcb_get_setup(control)).data->root;
        env = baseEnv();
        env.push_back("DISPLAY=" + display);
        const fs::path busFile = dir / "bus";
        children.push_back(spawn({"dbus-daemon", "--session", "--nofork", "--print-address=1",
                                  "--address=unix:path=" + (dir / "runtime/bus").string()},
                                 env, busFile));
        waitFor([&] { return !readFile(busFile).empty(); }, 10);
        env.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + (dir / "runtime/bus").string());
        children.push_back(spawn({"openbox"}, env, log));
        return waitFor([&] { return !property32(root, "_NET_SUPPORTING_WM_CHECK").empty(); }, 10);
    }

    pid_t startApp() {
        const pid_t pid = spawn({CORVE_APP_PROGRAM}, env, dir / "app.txt");
        children.push_back(pid);
        return pid;
    }

    xcb_atom_t atom(const char* name) const {
        auto* reply = xcb_intern_atom_reply(
            control, xcb_intern_atom(control, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t result = reply ? reply->atom : XCB_NONE;
        std::free(reply);
        return result;
    }
    std::vector<std::uint32_t> property32(xcb_window_t window, const char* name) const {
        auto* reply = xcb_get_property_reply(
            control, xcb_get_property(control, 0, window, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
        std::vector<std::uint32_t> values;
        if (reply && reply->format == 32) {
            const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
            values.assign(data, data + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
        return values;
    }
    std::string title(xcb_window_t window) const {
        auto* reply = xcb_get_property_reply(
            control, xcb_get_property(control, 0, window, atom("_NET_WM_NAME"), XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
            nullptr);
        std::string text;
        if (reply)
            text.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                        static_cast<std::size_t>(xcb_get_property_value_length(reply)));
        std::free(reply);
        return text;
    }
    std::optional<xcb_window_t> shownMainWindow() const {
        for (auto window : property32(root, "_NET_CLIENT_LIST")) {
            if (title(window) != "Stillwend") continue;
            auto* reply = xcb_get_window_attributes_reply(control, xcb_get_window_attributes(control, window), nullptr);
            const bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(reply);
            if (viewable) return window;
        }
        return std::nullopt;
    }
    std::pair<int, int> origin(xcb_window_t window) const {
        auto* reply =
            xcb_translate_coordinates_reply(control, xcb_translate_coordinates(control, window, root, 0, 0), nullptr);
        std::pair<int, int> at{0, 0};
        if (reply) at = {reply->dst_x, reply->dst_y};
        std::free(reply);
        return at;
    }
    // One pixel of the window (0xRRGGBB).
    std::uint32_t pixel(xcb_window_t window, int x, int y) const {
        auto* reply =
            xcb_get_image_reply(control,
                                xcb_get_image(control, XCB_IMAGE_FORMAT_Z_PIXMAP, window, static_cast<std::int16_t>(x),
                                              static_cast<std::int16_t>(y), 1, 1, ~0u),
                                nullptr);
        std::uint32_t value = 0;
        if (reply && xcb_get_image_data_length(reply) >= 4) std::memcpy(&value, xcb_get_image_data(reply), 4);
        std::free(reply);
        return value & 0xFFFFFF;
    }
    // The window's pixels in a rectangle (0xRRGGBB, rows top to bottom); empty when unreadable.
    std::vector<std::uint32_t> pixels(xcb_window_t window, int x, int y, int width, int height) const {
        auto* reply =
            xcb_get_image_reply(control,
                                xcb_get_image(control, XCB_IMAGE_FORMAT_Z_PIXMAP, window, static_cast<std::int16_t>(x),
                                              static_cast<std::int16_t>(y), static_cast<std::uint16_t>(width),
                                              static_cast<std::uint16_t>(height), ~0u),
                                nullptr);
        std::vector<std::uint32_t> out;
        if (reply && xcb_get_image_data_length(reply) >= width * height * 4) {
            out.resize(static_cast<std::size_t>(width * height));
            std::memcpy(out.data(), xcb_get_image_data(reply), out.size() * 4);
            for (auto& p : out) p &= 0xFFFFFF;
        }
        std::free(reply);
        return out;
    }
    void click(xcb_window_t window, int x, int y) {
        const auto [ox, oy] = origin(window);
        xcb_test_fake_input(control, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, static_cast<std::int16_t>(ox + x),
                            static_cast<std::int16_t>(oy + y), 0);
        xcb_test_fake_input(control, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(control, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        sync();
    }
    // The key code that types `keysym` without modifiers; 0 when the keyboard has none.
    std::uint8_t keycode(std::uint32_t keysym) const {
        const xcb_setup_t* setup = xcb_get_setup(control);
        const std::uint8_t first = setup->min_keycode;
        const auto count = static_cast<std::uint8_t>(setup->max_keycode - first + 1);
        auto* reply = xcb_get_keyboard_mapping_reply(control, xcb_get_keyboard_mapping(control, first, count), nullptr);
        std::uint8_t found = 0;
        if (reply) {
            const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
            const int per = reply->keysyms_per_keycode;
            const int total = xcb_get_keyboard_mapping_keysyms_length(reply);
            for (int i = 0; per > 0 && i < total; i += per)
                if (syms[i] == keysym) {
                    found = static_cast<std::uint8_t>(first + i / per);
                    break;
                }
        }
        std::free(reply);
        return found;
    }
    void key(std::uint32_t keysym, bool down) {
        xcb_test_fake_input(control, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode(keysym), XCB_CURRENT_TIME,
                            XCB_NONE, 0, 0, 0);
        sync();
    }
    void tap(std::uint32_t keysym) {
        key(keysym, true);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        key(keysym, false);
    }
    void type(const std::string& text) {
        for (const char c : text) tap(static_cast<unsigned char>(c));
    }

    fs::path dir;
    fs::path log;
    std::string display;
    std::vector<std::string> env;
    std::vector<pid_t> children;
    xcb_connection_t* control = nullptr;
    xcb_window_t root = XCB_NONE;

private:
    void sync() { std::free(xcb_get_input_focus_reply(control, xcb_get_input_focus(control), nullptr)); }
};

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

TEST(PlanOnX11, HoldingSpaceOnThePlanStepSavesThePlansBlocks) {
    if (!desktopTools()) GTEST_SKIP() << "Xvfb, openbox or dbus-daemon is missing (scripts/bootstrap installs them)";
    PlanSession session;
    ASSERT_TRUE(session.startDesktop()) << readFile(session.log);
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
}
