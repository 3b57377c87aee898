// Hyprland is not packaged here: its backend is tested against a recorded conversation written
// from Hyprland's documented IPC (the JSON of "j/clients" and "j/monitors", "dispatch" answers and
// the event lines of .socket2.sock), served by a stand-in on the same two sockets.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "platform/linux/LinuxClocks.hpp"
#include "platform/linux/QtRunLoop.hpp"
#include "platform/linux/hyprland/HyprlandDesktop.hpp"
#include "platform/linux/tests/QtWait.hpp"
#include "platform/linux/tests/wayland/Fakes.hpp"

namespace platform::testing {
namespace {

using linux_backend::SessionEnvironment;

// The path must not exist yet, or bind fails, and must fit sun_path, since snprintf cuts a longer
// one. The fixture's longest is 66 characters, against 108 on Linux.
int listenOn(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0)
        throw std::runtime_error("cannot listen on " + path);
    return fd;
}

// The compositor's side: answers each request from the current recording, keeps every dispatch,
// and writes event lines to the subscriber.
class FakeHyprland {
public:
    // Both sockets listen before the thread starts, so a backend can connect as soon as the
    // constructor returns; its connection waits in the backlog until serve() accepts it.
    explicit FakeHyprland(const std::filesystem::path& folder) {
        std::filesystem::create_directories(folder);
        requests_ = listenOn((folder / ".socket.sock").string());
        events_ = listenOn((folder / ".socket2.sock").string());
        thread_ = std::thread([this] { serve(); });
    }
    ~FakeHyprland() {
        // Set before the shutdowns, which wake a blocked accept4. If no backend ever subscribed,
        // serve() wakes from its first accept, sees the flag and skips the request loop.
        stop_ = true;
        ::shutdown(requests_, SHUT_RDWR);
        ::shutdown(events_, SHUT_RDWR);
        // The thread must be finished before the descriptors are closed, or it could accept on a
        // number that is already closed or reused. After the join, subscriber_ can be read without
        // the lock.
        thread_.join();
        ::close(requests_);
        ::close(events_);
        if (subscriber_ >= 0) ::close(subscriber_);
    }

    // Sets or replaces the reply for a request that matches byte for byte. The backend is not told
    // of the change: it sees it when it next sends that request.
    void answer(const std::string& request, const std::string& reply) {
        std::lock_guard lock(mutex_);
        answers_[request] = reply;
    }
    // Returns a copy, so a test can compare it while the serving thread goes on recording.
    std::vector<std::string> dispatches() {
        std::lock_guard lock(mutex_);
        return dispatched_;
    }
    void clearDispatches() {
        std::lock_guard lock(mutex_);
        dispatched_.clear();
    }
    // Takes the line without its newline, which is added here as the end mark. Without a
    // subscriber the event is dropped. serve() stores the subscriber before it accepts a request,
    // so once a request has been answered, events have somewhere to go.
    void event(const std::string& line) {
        std::lock_guard lock(mutex_);
        const std::string text = line + "\n";
        if (subscriber_ >= 0) (void)!::write(subscriber_, text.data(), text.size());
    }

private:
    // One subscriber is accepted for the life of the object. A backend opened later in the same
    // test can connect and send requests, but receives no events.
    void serve() {
        // The backend subscribes first: it opens the event socket before its first request.
        const int subscriber = ::accept4(events_, nullptr, nullptr, SOCK_CLOEXEC);
        {
            // event() reads subscriber_ on the test's thread, so it is stored under the lock.
            std::lock_guard lock(mutex_);
            subscriber_ = subscriber;
        }
        while (!stop_) {
            // Each connection carries one request and one reply; the close after the write marks
            // the end of the reply.
            const int client = ::accept4(requests_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) break;
            char buffer[4096];
            // A single read takes the request, so it must arrive in one piece and within 4096
            // bytes. A failed read counts as an empty request.
            const auto n = ::read(client, buffer, sizeof buffer);
            const std::string request(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
            std::string reply = "unknown request";
            {
                std::lock_guard lock(mutex_);
                // Recorded answers come first, so a test may also record a reply of its own for a
                // particular dispatch.
                if (auto found = answers_.find(request); found != answers_.end()) {
                    reply = found->second;
                } else if (request.starts_with("dispatch ") || request.starts_with("[[BATCH]]")) {
                    dispatched_.push_back(request);
                    // The reply holds one "ok" per command, counted by the separators: a batch
                    // with one ';' gets "okok", a plain dispatch without any gets "ok".
                    const auto commands = std::count(request.begin(), request.end(), ';') + 1;
                    reply.clear();
                    for (long i = 0; i < commands; ++i) reply += "ok";
                }
            }
            (void)!::write(client, reply.data(), reply.size());
            ::close(client);
        }
    }

    // A subscriber_ of -1 means nobody has connected; event() and the destructor both test for it.
    int requests_ = -1, events_ = -1, subscriber_ = -1;
    // Started in the constructor's body and not in an initialiser, because serve() uses members
    // declared below this one.
    std::thread thread_;
    // Atomic because the request loop reads it without taking the mutex.
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::map<std::string, std::string> answers_;
    std::vector<std::string> dispatched_;
};

constexpr int kBrowser = 4242;
constexpr int kTerminal = 4343;
// Requests and the client list write addresses with "0x"; event lines leave it off, which is why
// the tests pass the address + 2 there.
constexpr auto kBrowserAddress = "0x55d0c8a1b2c0";
constexpr auto kTerminalAddress = "0x55d0c8a1f000";
constexpr auto kPanelAddress = "0x55d0c8a20010";

// Two monitors side by side: DP-1 at scale 2 (1280 × 720 logical) with a 30-pixel bar on top, HDMI-A-1.
const std::string kMonitors = R"([
 {"id":0,"name":"DP-1","description":"Dell","make":"Dell","model":"U2719D","serial":"","width":2560,"height":1440,
  "refreshRate":59.95,"x":0,"y":0,"activeWorkspace":{"id":1,"name":"1"},"specialWorkspace":{"id":0,"name":""},
  "reserved":[0,30,0,0],"scale":2.00,"transform":0,"focused":true,"dpmsStatus":true,"vrr":false,"activelyTearing":false},
 {"id":1,"name":"HDMI-A-1","description":"","make":"","model":"","serial":"","width":1920,"height":1080,
  "refreshRate":60.0,"x":1280,"y":0,"activeWorkspace":{"id":2,"name":"2"},"specialWorkspace":{"id":0,"name":""},
  "reserved":[0,0,0,0],"scale":1.00,"transform":0,"focused":false,"dpmsStatus":true,"vrr":false,"activelyTearing":false}
])";

// Builds one entry of the "j/clients" answer. A history of 0 marks the focused window. Nothing is
// escaped, so titles must not hold quotes, and tags must come already quoted. The default position
// lies on DP-1, below its bar.
std::string client(const char* address, const char* cls, const char* title, int pid, int workspace,
                   const std::string& workspaceName, int monitor, int history, int x = 10, int y = 40,
                   const std::string& tags = "") {
    return std::string(R"({"address":")") + address + R"(","mapped":true,"hidden":false,"at":[)" + std::to_string(x) +
           "," + std::to_string(y) + R"(],"size":[1260,650],"workspace":{"id":)" + std::to_string(workspace) +
           R"(,"name":")" + workspaceName + R"("},"floating":false,"pseudo":false,"monitor":)" +
           std::to_string(monitor) + R"(,"class":")" + cls + R"(","title":")" + title + R"(","initialClass":")" + cls +
           R"(","initialTitle":")" + title + R"(","pid":)" + std::to_string(pid) +
           R"(,"xwayland":false,"pinned":false,"fullscreen":0,"fullscreenClient":0,"grouped":[],"tags":[)" + tags +
           "]," + R"("swallowing":"0x0","focusHistoryID":)" + std::to_string(history) + "}";
}

std::string clients(const std::vector<std::string>& list) {
    std::string out = "[";
    // The comma goes before each entry but the first, so an empty list gives a valid "[]".
    for (std::size_t i = 0; i < list.size(); ++i) out += (i ? "," : "") + list[i];
    return out + "]";
}

struct HyprlandFixture : ::testing::Test {
    HyprlandFixture() {
        // mkdtemp writes the chosen name into this array, so it cannot be a string literal.
        char pattern[] = "/tmp/corve-hypr-XXXXXX";
        if (!::mkdtemp(pattern)) throw std::runtime_error("no temporary folder");
        dir = pattern;
        environment.sessionType = "wayland";
        environment.waylandDisplay = "wayland-1";
        environment.hyprlandSignature = "v0.41.2_1718000000_12345";
        environment.runtimeDir = dir.string();
        // The folder must match the one the backend derives from the environment: runtimeDir, then
        // "hypr", then the signature.
        server = std::make_unique<FakeHyprland>(dir / "hypr" / *environment.hyprlandSignature);
        server->answer("j/monitors", kMonitors);
        setClients(browserFocused());
    }
    ~HyprlandFixture() override {
        desktop.reset();
        server.reset();
        std::filesystem::remove_all(dir);
    }

    static std::string browserFocused() {
        // The terminal's x of 1290 is 10 pixels into HDMI-A-1, which starts at 1280.
        return clients({client(kBrowserAddress, "org.mozilla.firefox", "Mozilla Firefox", kBrowser, 1, "1", 0, 0),
                        client(kTerminalAddress, "foot", "~", kTerminal, 2, "2", 1, 1, 1290, 10)});
    }
    // Changes only the recording. The backend notices when an event makes it read again, so tests
    // call this before event().
    void setClients(const std::string& json) { server->answer("j/clients", json); }
    // The browser focused, the terminal put out of sight, the panel of `own` up.
    static std::string browserFocusedOver(int own) {
        // The browser has history 0 and the panel 1: the compositor has picked the browser
        // although the panel is still up.
        return clients({client(kBrowserAddress, "org.mozilla.firefox", "Mozilla Firefox", kBrowser, 1, "1", 0, 0),
                        client(kTerminalAddress, "foot", "~", kTerminal, -98, "special:stillwend", 1, 2, 1290, 10),
                        client(kPanelAddress, "com.tembrook.corve.mac", "Blocked: foot", own, 1, "1", 0, 1)});
    }

    void open() {
        auto opening = linux_backend::openHyprlandDesktop({environment, runLoop, clocks, logger, entries});
        ASSERT_TRUE(opening.backend) << opening.reason;
        EXPECT_NE(opening.reason.find("answer"), std::string::npos);
        desktop = std::move(opening.backend);
        // Activations and other changes are collected from here on, in order, so tests can check
        // what was told and since when.
        subscription = desktop->workspace().observe(
            [this](WorkspaceEvent e, const RunningApp& app) { events.emplace_back(e, app.pid); });
    }

    std::filesystem::path dir;
    SessionEnvironment environment;
    std::unique_ptr<FakeHyprland> server;
    // The objects handed to the backend are declared before it, so they are destroyed after it.
    linux_backend::QtRunLoop runLoop;
    linux_backend::LinuxClocks clocks;
    CapturingLogger logger;
    linux_backend::DesktopEntryIndex entries{linux_backend::DesktopEntryOptions{}};
    std::unique_ptr<linux_backend::DesktopBackend> desktop;
    Subscription subscription;
    std::vector<std::pair<WorkspaceEvent, int>> events;
};

TEST_F(HyprlandFixture, ListsWindowsScreensAndTheFocusedApplication) {
    open();
    auto& workspace = desktop->workspace();
    EXPECT_TRUE(workspace.isAvailable());
    const auto apps = workspace.runningApplications();
    ASSERT_EQ(apps.size(), 2u);
    auto front = workspace.frontmostApplication();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->pid, kBrowser);
    EXPECT_EQ(front->bundleID, "org.mozilla.firefox");
    EXPECT_TRUE(front->isActive);

    const auto windows = desktop->windowServer().windows(false);
    ASSERT_TRUE(windows);
    ASSERT_EQ(windows->size(), 2u);
    EXPECT_EQ((*windows)[0].ownerPID, kBrowser); // the focused one first
    EXPECT_EQ((*windows)[0].bounds, (Rect{10, 40, 1260, 650}));
    // The terminal is on workspace 2, which HDMI-A-1 is showing, so it counts as on screen without
    // having the focus.
    EXPECT_TRUE((*windows)[1].isOnScreen);

    const auto screens = desktop->windowServer().screens();
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0].frame, (Rect{0, 0, 1280, 720})); // logical pixels
    // The bar's 30 pixels come off the top in logical units: y becomes 30 and the height 720 - 30
    // = 690.
    EXPECT_EQ(screens[0].visibleFrame, (Rect{0, 30, 1280, 690}));
    EXPECT_EQ(screens[1].frame, (Rect{1280, 0, 1920, 1080}));
    EXPECT_FALSE(desktop->windowServer().mouseLocation());
}

TEST_F(HyprlandFixture, FollowsFocusLaunchesAndClosesFromEvents) {
    open();
    auto& workspace = desktop->workspace();
    // The new list must be in place before the events, because they prompt the backend to read it.
    server->answer("j/clients",
                   clients({client(kBrowserAddress, "org.mozilla.firefox", "Mozilla Firefox", kBrowser, 1, "1", 0, 1),
                            client(kTerminalAddress, "foot", "~", kTerminal, 2, "2", 1, 0, 1290, 10)}));
    server->event("activewindow>>foot,~");
    server->event(std::string("activewindowv2>>") + (kTerminalAddress + 2));
    ASSERT_TRUE(waitUntil([&] { return !events.empty(); }, 5.0));
    EXPECT_EQ(events.back(), std::make_pair(WorkspaceEvent::activated, kTerminal));
    EXPECT_EQ(workspace.frontmostApplication()->pid, kTerminal);

    // An event this backend does not care about reads nothing.
    setClients("[]");
    server->event("submap>>resize");
    // That nothing happens cannot be waited for as a condition, so the test lets a fixed time
    // pass.
    spin(0.3);
    // The recording is already empty, so a count of two shows that the list was not read again.
    EXPECT_EQ(workspace.runningApplications().size(), 2u);

    // The event names only the browser, but the list read after it is empty, so both applications
    // are gone. With the earlier activation, that makes at least three events.
    server->event(std::string("closewindow>>") + (kBrowserAddress + 2));
    ASSERT_TRUE(waitUntil([&] { return events.size() >= 3; }, 5.0));
    EXPECT_TRUE(std::count(events.begin(), events.end(), std::make_pair(WorkspaceEvent::terminated, kBrowser)));
    EXPECT_TRUE(workspace.runningApplications().empty());
    EXPECT_FALSE(workspace.frontmostApplication());
}

TEST_F(HyprlandFixture, HidesToItsSpecialWorkspaceAndBringsBackWhereItWas) {
    open();
    ASSERT_TRUE(desktop->workspace().hide(kBrowser));
    // Its own tag says where it was: workspace 1, tiled, its frame, the one its workspace focuses.
    const std::string tag = "stillwend:0:1:10_40_1260_650:1";
    const std::string address = kBrowserAddress;
    // The tag goes on before the move, so the window does not reach the special workspace without
    // a record of where it belongs.
    EXPECT_EQ(server->dispatches(),
              (std::vector<std::string>{"dispatch tagwindow +" + tag + " address:" + address,
                                        "dispatch movetoworkspacesilent special:stillwend,address:" + address}));

    // The compositor moved it: a new process of ours (no memory of the hide) still brings it back,
    // from the tag as Hyprland lists it, while the monitor shows another workspace.
    setClients(clients({client(kBrowserAddress, "org.mozilla.firefox", "Mozilla Firefox", kBrowser, -98,
                               "special:stillwend", 0, 1, 10, 40, "\"" + tag + "*\""),
                        client(kTerminalAddress, "foot", "~", kTerminal, 2, "2", 1, 0, 1290, 10)}));
    std::string monitors = kMonitors;
    // 37 is the length of the text searched for. Workspace 1 is active only on DP-1, so HDMI-A-1
    // stays as it was.
    monitors.replace(monitors.find(R"("activeWorkspace":{"id":1,"name":"1"})"), 37,
                     R"("activeWorkspace":{"id":3,"name":"3"})");
    server->answer("j/monitors", monitors);
    // Destroying the backend drops what it remembered of the hide, which leaves the tag in the
    // client list as the only source.
    desktop.reset();
    server->clearDispatches();
    open();
    auto browser = desktop->workspace().application(kBrowser);
    ASSERT_TRUE(browser);
    EXPECT_TRUE(browser->isHidden);
    const auto onScreen = desktop->windowServer().windows(true);
    ASSERT_TRUE(onScreen);
    // Only the terminal is left: the browser's special workspace is not shown on either monitor.
    EXPECT_EQ(onScreen->size(), 1u);

    // The list shows the tag with a trailing "*", which must be ignored when reading it and left
    // out when removing it. The 0 in the tag leads to settiled, the 1 after it to the workspace
    // name.
    ASSERT_TRUE(desktop->workspace().unhide(kBrowser));
    // Back where it was, its tag taken off, its workspace's focus again; the focus stays with the terminal.
    EXPECT_EQ(server->dispatches(),
              (std::vector<std::string>{"[[BATCH]]dispatch movetoworkspacesilent name:1,address:" + address +
                                            ";dispatch settiled address:" + address,
                                        "dispatch tagwindow -" + tag + " address:" + address,
                                        "dispatch focuswindow address:" + address,
                                        std::string("dispatch focuswindow address:") + kTerminalAddress}));
    // Nothing of the user's own special workspaces is touched.
    EXPECT_FALSE(desktop->workspace().unhide(kTerminal));
}

// The stages build on one another: placing the panel, a focus change by the user, a hide that
// returns the focus to the panel, and the same hide after withdrawal. Reordering them changes what
// the backend remembers.
TEST_F(HyprlandFixture, ActivatesClosesAndPresentsThePanelOnTheBlockedAppsMonitor) {
    open();
    ASSERT_TRUE(desktop->workspace().activate(kTerminal));
    ASSERT_TRUE(desktop->workspace().terminate(kTerminal));
    EXPECT_EQ(server->dispatches(),
              (std::vector<std::string>{std::string("dispatch focuswindow address:") + kTerminalAddress,
                                        std::string("dispatch closewindow address:") + kTerminalAddress}));
    server->clearDispatches();

    // The panel asks before its window is mapped: nothing yet.
    auto* host = desktop->panelHost();
    ASSERT_TRUE(host);
    // Succeeds although there is no window yet: the title and frame are kept until the panel's
    // window turns up in the list.
    ASSERT_TRUE(host->present("Blocked: foot", Rect{1290, 10, 1260, 650}));
    EXPECT_TRUE(server->dispatches().empty());

    // The panel belongs to the process running the backend, here the test itself, so its entry
    // must carry this pid.
    const int own = static_cast<int>(::getpid());
    setClients(clients({client(kBrowserAddress, "org.mozilla.firefox", "Mozilla Firefox", kBrowser, 1, "1", 0, 0),
                        client(kTerminalAddress, "foot", "~", kTerminal, 2, "2", 1, 2, 1290, 10),
                        client(kPanelAddress, "com.tembrook.corve.mac", "Blocked: foot", own, 1, "1", 0, 1)}));
    server->event(std::string("openwindow>>") + (kPanelAddress + 2) + ",1,com.tembrook.corve.mac,Blocked: foot");
    ASSERT_TRUE(waitUntil([&] { return !server->dispatches().empty(); }, 5.0));
    const std::string id = kPanelAddress;
    // The blocked app's frame starts at x 1290, inside HDMI-A-1's range from 1280 to 3200, so the
    // panel goes there although it was mapped on DP-1. The focus comes first because movewindow
    // and fullscreen name no window and act on the focused one.
    EXPECT_EQ(server->dispatches().front(),
              "[[BATCH]]dispatch focuswindow address:" + id + ";dispatch setfloating address:" + id +
                  ";dispatch movewindow mon:HDMI-A-1;dispatch pin address:" + id + ";dispatch fullscreen 0");

    // A window the user focuses keeps the focus: the panel's owner takes that as leaving.
    server->clearDispatches();
    server->event(std::string("activewindowv2>>") + (kBrowserAddress + 2));
    spin(0.3);
    EXPECT_TRUE(server->dispatches().empty());
    // The focused window hidden: where the focus goes next is the compositor's pick, and it comes
    // back to the panel; once only, and no longer once the panel is withdrawn. The pick is not told
    // as the front app while the panel takes the focus back (the panel's owner would take it for
    // the user leaving); once the panel is withdrawn it is.
    const auto told = [&](int pid, std::size_t since) {
        // Counting starts at the given index, so activations told in earlier stages do not count.
        return std::count(events.begin() + static_cast<std::ptrdiff_t>(since), events.end(),
                          std::make_pair(WorkspaceEvent::activated, pid)) > 0;
    };
    const auto focusedTerminal = [&](int history) {
        return clients({client(kBrowserAddress, "org.mozilla.firefox", "Mozilla Firefox", kBrowser, 1, "1", 0, 1),
                        client(kTerminalAddress, "foot", "~", kTerminal, 2, "2", 1, history, 1290, 10),
                        client(kPanelAddress, "com.tembrook.corve.mac", "Blocked: foot", own, 1, "1", 0, 2)});
    };
    setClients(focusedTerminal(0));
    server->event(std::string("activewindowv2>>") + (kTerminalAddress + 2));
    // The backend must have taken in that the terminal is focused before the hide, since hiding a
    // window without the focus is a different case.
    ASSERT_TRUE(waitUntil([&] { return desktop->workspace().frontmostApplication()->pid == kTerminal; }, 5.0));
    server->clearDispatches();
    // Marked before the hide, so that nothing told during it or after it is missed.
    std::size_t mark = events.size();
    ASSERT_TRUE(desktop->workspace().hide(kTerminal));
    setClients(browserFocusedOver(own));
    // The hide sends dispatches of its own; left in the list, they would end the wait below at
    // once.
    server->clearDispatches();
    server->event(std::string("activewindowv2>>") + (kBrowserAddress + 2));
    ASSERT_TRUE(waitUntil([&] { return !server->dispatches().empty(); }, 5.0));
    // A plain focus request is enough here, as the panel was already placed when it opened.
    EXPECT_EQ(server->dispatches(), (std::vector<std::string>{"dispatch focuswindow address:" + id}));
    server->clearDispatches();
    // The same event again: the return was used up by the first one, so the browser may now keep
    // the focus.
    server->event(std::string("activewindowv2>>") + (kBrowserAddress + 2));
    spin(0.3);
    EXPECT_TRUE(server->dispatches().empty());
    setClients(clients({client(kBrowserAddress, "org.mozilla.firefox", "Mozilla Firefox", kBrowser, 1, "1", 0, 1),
                        client(kTerminalAddress, "foot", "~", kTerminal, -98, "special:stillwend", 1, 2, 1290, 10),
                        client(kPanelAddress, "com.tembrook.corve.mac", "Blocked: foot", own, 1, "1", 0, 0)}));
    // The compositor confirms the panel's focus, and only then is the panel's process told as
    // active.
    server->event(std::string("activewindowv2>>") + (kPanelAddress + 2));
    ASSERT_TRUE(waitUntil([&] { return told(own, mark); }, 5.0));
    // Checked after the panel's activation has come through, so a late report of the browser would
    // have shown by now.
    EXPECT_FALSE(told(kBrowser, mark));
    host->withdraw();
    // Puts the terminal back in focus on its own workspace, so the second hide starts from the
    // same state as the first.
    setClients(focusedTerminal(0));
    server->event(std::string("activewindowv2>>") + (kTerminalAddress + 2));
    ASSERT_TRUE(waitUntil([&] { return desktop->workspace().frontmostApplication()->pid == kTerminal; }, 5.0));
    // Moved forward so that the last check sees only what follows the withdrawal.
    mark = events.size();
    ASSERT_TRUE(desktop->workspace().hide(kTerminal));
    setClients(browserFocusedOver(own));
    server->clearDispatches();
    server->event(std::string("activewindowv2>>") + (kBrowserAddress + 2));
    EXPECT_TRUE(waitUntil([&] { return told(kBrowser, mark); }, 5.0));
    // Checked once the browser has been told, when the backend has handled the event and sent no
    // focus request.
    EXPECT_TRUE(server->dispatches().empty());
}

// The signature becomes one folder name below runtimeDir/hypr. A slash or ".." would lead
// elsewhere, and an empty one would name the hypr folder itself, so these give no folder.
TEST(HyprlandSockets, RefusesSignaturesThatNameAnotherPath) {
    SessionEnvironment e;
    e.runtimeDir = "/run/user/1000";
    for (const char* bad : {"../../etc", "a/b", "..", ""}) {
        e.hyprlandSignature = bad;
        EXPECT_FALSE(linux_backend::hyprlandSocketFolder(e)) << bad;
    }
    e.hyprlandSignature = "v0.41.2_1718000000_12345";
    EXPECT_EQ(linux_backend::hyprlandSocketFolder(e), "/run/user/1000/hypr/v0.41.2_1718000000_12345");
}

TEST(HyprlandState, RejectsAnswersThatAreNotItsJson) {
    EXPECT_FALSE(linux_backend::parseHyprlandState("unknown request", kMonitors));
    // Valid JSON is not enough: the monitors must be a list, and an object is refused.
    EXPECT_FALSE(linux_backend::parseHyprlandState("[]", "{}"));
    // One entry with a pid given as text makes the whole answer invalid; it is not skipped to keep
    // the rest.
    EXPECT_FALSE(linux_backend::parseHyprlandState(R"([{"address":"0x1","pid":"x"}])", kMonitors));
    // Two empty lists are a valid state without windows, which must stay distinct from a refused
    // answer.
    auto empty = linux_backend::parseHyprlandState("[]", "[]");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->windows.empty());
}

} // namespace
} // namespace platform::testing
