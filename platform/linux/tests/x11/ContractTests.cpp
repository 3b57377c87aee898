// One contract for every workspace: the simulation the app's tests run on must behave as the
// X11 backend does on a real display.
#include <gtest/gtest.h>

#include <memory>

// Before any Qt header: the simulation has a member named like Qt's "emit" keyword.
#include "platform/sim/SimWorld.hpp"

#include "platform/linux/tests/x11/Backend.hpp"

using namespace platform;
using namespace platform::testing;

namespace {

class Driver {
public:
    virtual ~Driver() = default;
    virtual Workspace& workspace() = 0;
    // Starts an ordinary application with one window.
    virtual std::int32_t launch() = 0;
    // The user brings the application to the front (not through the workspace).
    virtual void userActivates(std::int32_t pid) = 0;
    // Turns the main loop until the condition holds.
    virtual bool eventually(const std::function<bool()>& condition) = 0;
};

class SimDriver : public Driver {
public:
    Workspace& workspace() override { return world.workspace; }
    std::int32_t launch() override { return world.workspace.launch({"org.example.App", "App"}); }
    void userActivates(std::int32_t pid) override { world.workspace.userActivates(pid); }
    bool eventually(const std::function<bool()>& condition) override {
        for (int i = 0; i < 100 && !condition(); ++i) world.advance(0.1);
        return condition();
    }
    sim::SimWorld world;
};

class X11Driver : public Driver {
public:
    X11Driver() : backend(session) {}
    Workspace& workspace() override { return backend.workspace(); }
    // The program comes up in front before the test goes on: the window manager focuses a window
    // that maps, and that focus must not land after the user's next step. The Qt loop does not
    // turn meanwhile, so the backend still hears of the launch on a later turn.
    std::int32_t launch() override {
        const auto pid = session.start({standinPath()});
        EXPECT_NE(session.waitForFocus(pid), XCB_NONE) << "the window manager did not focus the program's window";
        return pid;
    }
    // Done once the window manager has the request: a later step cannot overtake it.
    void userActivates(std::int32_t pid) override {
        const auto window = session.waitForWindow(pid);
        EXPECT_TRUE(session.run({"xdotool", "windowactivate", std::to_string(window)}));
    }
    bool eventually(const std::function<bool()>& condition) override { return waitUntil(condition, 20.0); }
    XSession session;
    Backend backend;
};

std::unique_ptr<Driver> makeDriver(const std::string& backend) {
    if (backend == "Simulation") return std::make_unique<SimDriver>();
    return std::make_unique<X11Driver>();
}

class WorkspaceContract : public ::testing::TestWithParam<std::string> {};

TEST_P(WorkspaceContract, AnApplicationsLifeAsTheWorkspaceTellsIt) {
    auto driver = makeDriver(GetParam());
    auto& workspace = driver->workspace();
    std::vector<std::pair<WorkspaceEvent, RunningApp>> events;
    auto subscription =
        workspace.observe([&](WorkspaceEvent e, const RunningApp& app) { events.emplace_back(e, app); });
    auto heard = [&](WorkspaceEvent kind, std::int32_t pid) {
        return std::any_of(events.begin(), events.end(),
                           [&](const auto& e) { return e.first == kind && e.second.pid == pid; });
    };
    auto app = [&](std::int32_t pid) { return workspace.application(pid); };
    auto frontmostIs = [&](std::int32_t pid) {
        auto front = workspace.frontmostApplication();
        return front && front->pid == pid;
    };
    EXPECT_TRUE(workspace.isAvailable());

    // Launch: heard on a later turn, listed as an ordinary shown application.
    const auto other = driver->launch();
    const auto pid = driver->launch();
    EXPECT_FALSE(heard(WorkspaceEvent::launched, pid));
    ASSERT_TRUE(driver->eventually([&] { return heard(WorkspaceEvent::launched, pid) && app(pid) && app(other); }));
    EXPECT_TRUE(app(pid)->bundleID);
    EXPECT_EQ(app(pid)->activationPolicy, ActivationPolicy::regular);
    EXPECT_FALSE(app(pid)->isHidden);
    auto listed = workspace.runningApplications();
    EXPECT_TRUE(std::any_of(listed.begin(), listed.end(), [&](const RunningApp& a) { return a.pid == pid; }));

    // The user brings it forward.
    driver->userActivates(other);
    ASSERT_TRUE(driver->eventually([&] { return frontmostIs(other); }));
    driver->userActivates(pid);
    ASSERT_TRUE(driver->eventually([&] { return heard(WorkspaceEvent::activated, pid) && frontmostIs(pid); }));
    EXPECT_TRUE(app(pid)->isActive);

    // Hidden, it is no longer frontmost; shown again, it is not hidden.
    ASSERT_TRUE(workspace.hide(pid));
    ASSERT_TRUE(driver->eventually([&] { return app(pid)->isHidden && !frontmostIs(pid); }));
    ASSERT_TRUE(workspace.unhide(pid));
    ASSERT_TRUE(driver->eventually([&] { return !app(pid)->isHidden; }));

    // Activation through the workspace.
    ASSERT_TRUE(workspace.activate(other));
    ASSERT_TRUE(driver->eventually([&] { return frontmostIs(other); }));
    ASSERT_TRUE(workspace.activate(pid));
    ASSERT_TRUE(driver->eventually([&] { return frontmostIs(pid); }));

    // A polite quit that the application follows: heard, and gone from every answer.
    ASSERT_TRUE(workspace.terminate(pid));
    ASSERT_TRUE(driver->eventually([&] { return heard(WorkspaceEvent::terminated, pid); }));
    const auto ended = std::find_if(events.begin(), events.end(), [&](const auto& e) {
        return e.first == WorkspaceEvent::terminated && e.second.pid == pid;
    });
    EXPECT_TRUE(ended->second.isTerminated);
    EXPECT_FALSE(app(pid));
    EXPECT_FALSE(frontmostIs(pid));
    EXPECT_FALSE(workspace.hide(pid));
    EXPECT_FALSE(workspace.unhide(pid));
    EXPECT_FALSE(workspace.activate(pid));
    EXPECT_FALSE(workspace.terminate(pid));
}

INSTANTIATE_TEST_SUITE_P(Backends, WorkspaceContract, ::testing::Values("Simulation", "X11"),
                         [](const auto& test) { return test.param; });

} // namespace
