// The session probe over environments: which backend each session gets, that Wayland never falls
// back to X11, and the one log line that says why.
#include <gtest/gtest.h>

#include "platform/linux/LinuxClocks.hpp"
#include "platform/linux/QtRunLoop.hpp"
#include "platform/linux/SessionProbe.hpp"
#include "platform/linux/Unavailable.hpp"
#include "platform/linux/tests/wayland/Fakes.hpp"

namespace platform::testing {
namespace {

using linux_backend::DesktopOpening;
using linux_backend::SessionEnvironment;
using linux_backend::SessionKind;

// One row of the table: a made-up environment, the backends that would open in it, and what the
// probe must make of the two.
struct ProbeCase {
    const char* name;
    SessionEnvironment environment;
    std::vector<SessionKind> answering; // the backends whose services answer
    SessionKind chosen;
    // A fragment to be found somewhere in the reason. The rest of the sentence may be reworded
    // without touching the table.
    const char* reasonHas;
};

class ProbeTable : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(ProbeTable, ChoosesOneBackendAndSaysWhy) {
    const auto& c = GetParam();
    linux_backend::QtRunLoop runLoop;
    linux_backend::LinuxClocks clocks;
    CapturingLogger logger;
    linux_backend::DesktopEntryIndex entries{linux_backend::DesktopEntryOptions{}};
    std::vector<SessionKind> asked;
    // The inner lambda copies kind, since the parameter is gone once opener returns. What it takes
    // by reference lives in the test body, which outlasts the probeSession call that runs it.
    auto opener = [&](SessionKind kind) {
        return [&, kind](const linux_backend::DesktopContext&) -> DesktopOpening {
            // Noted before the answer is settled, so a backend that was asked and refused counts
            // as asked too.
            asked.push_back(kind);
            if (std::find(c.answering.begin(), c.answering.end(), kind) == c.answering.end())
                return {nullptr, std::string(linux_backend::sessionKindName(kind)) + " does not answer"};
            return {std::make_unique<FakeDesktop>(), std::string(linux_backend::sessionKindName(kind)) + " answers"};
        };
    };
    // The openers are matched by position. With two of them swapped, a row would get the reason of
    // the wrong backend.
    linux_backend::DesktopOpeners openers{opener(SessionKind::x11), opener(SessionKind::gnome),
                                          opener(SessionKind::kwin), opener(SessionKind::sway),
                                          opener(SessionKind::hyprland)};
    auto probed = linux_backend::probeSession({c.environment, runLoop, clocks, logger, entries}, openers);

    EXPECT_EQ(probed.kind, c.chosen);
    EXPECT_EQ(probed.backend != nullptr, c.chosen != SessionKind::none);
    EXPECT_NE(probed.reason.find(c.reasonHas), std::string::npos) << probed.reason;
    // The row gnomeWithoutService puts this to the test: gnome refuses, DISPLAY is set and X11
    // would answer, yet X11 must not even be tried.
    if (c.environment.isWayland()) {
        EXPECT_EQ(std::count(asked.begin(), asked.end(), SessionKind::x11), 0) << "X11 asked under Wayland";
    }
    // Stops the test here on any other count, since the next check reads lines[0].
    ASSERT_EQ(logger.lines.size(), 1u);
    EXPECT_EQ(logger.lines[0], "desktop: desktop backend " + std::string(linux_backend::sessionKindName(c.chosen)) +
                                   ": " + probed.reason);
}

// An argument given as {} is an empty optional, so it stands for a variable that is not set rather
// than one set to an empty string.
SessionEnvironment env(std::optional<std::string> type, std::optional<std::string> wayland,
                       std::optional<std::string> display, std::optional<std::string> desktop,
                       std::optional<std::string> sway = std::nullopt,
                       std::optional<std::string> hyprland = std::nullopt) {
    return SessionEnvironment{type, wayland, display, desktop, sway, hyprland, std::string("/run/user/1000")};
}

// In rows with this list every backend would open, so the environment alone decides. That is why
// otherWlroots proves something: X11 would have answered, and still none is chosen.
const std::vector<SessionKind> kAll{SessionKind::x11, SessionKind::gnome, SessionKind::kwin, SessionKind::sway,
                                    SessionKind::hyprland};

// The lambda at the end names each case after its row. GoogleTest wants these names unique and
// made of letters, digits and underscores, so a new row needs a name of that kind.
INSTANTIATE_TEST_SUITE_P(
    Environments, ProbeTable,
    ::testing::Values(
        ProbeCase{"x11", env("x11", {}, ":0", "XFCE"), kAll, SessionKind::x11, "x11 answers"},
        ProbeCase{"x11NoServer", env("x11", {}, ":0", "XFCE"), {}, SessionKind::none, "x11 does not answer"},
        ProbeCase{"gnome", env("wayland", "wayland-0", ":0", "ubuntu:GNOME"), kAll, SessionKind::gnome,
                  "gnome answers"},
        ProbeCase{"gnomeWithoutService", env("wayland", "wayland-0", ":0", "GNOME"), {SessionKind::x11},
                  SessionKind::none, "gnome does not answer"},
        ProbeCase{"kde", env("wayland", "wayland-0", ":1", "KDE"), kAll, SessionKind::kwin, "kwin answers"},
        ProbeCase{"sway", env("wayland", "wayland-1", {}, "sway", "/run/user/1000/sway-ipc.sock"), kAll,
                  SessionKind::sway, "sway answers"},
        // A sway nested in GNOME: the compositor's own socket names the compositor.
        ProbeCase{"swayInGnome", env({}, "wayland-1", {}, "GNOME", "/run/user/1000/sway-ipc.sock"), kAll,
                  SessionKind::sway, "sway answers"},
        ProbeCase{"staleSwaySocket", env("wayland", "wayland-0", {}, "GNOME", "/gone.sock"), {SessionKind::gnome},
                  SessionKind::gnome, "gnome answers"},
        ProbeCase{"hyprland", env("wayland", "wayland-1", {}, "Hyprland", {}, "abc_123"), kAll,
                  SessionKind::hyprland, "hyprland answers"},
        ProbeCase{"otherWlroots", env("wayland", "wayland-1", ":0", "river"), kAll, SessionKind::none, "river"},
        ProbeCase{"waylandTypeOnly", env("wayland", {}, ":0", {}), kAll, SessionKind::none, "unnamed"},
        ProbeCase{"nothing", env("tty", {}, {}, {}), kAll, SessionKind::none, "neither WAYLAND_DISPLAY nor DISPLAY"}),
    [](const ::testing::TestParamInfo<ProbeCase>& param) { return std::string(param.param.name); });

// The desktop variable is a list parted by colons, and a whole entry has to match: "ubuntu:gnome"
// holds the entry gnome, which equals GNOME but for case.
TEST(SessionEnvironment, ReadsDesktopListsInAnyCase) {
    SessionEnvironment e;
    e.currentDesktop = "ubuntu:gnome";
    EXPECT_TRUE(e.desktopIs("GNOME"));
    EXPECT_FALSE(e.desktopIs("KDE"));
    // The first entry only begins with GNOME; the second is the one that matches.
    e.currentDesktop = "GNOME-Flashback:GNOME";
    EXPECT_TRUE(e.desktopIs("gnome"));
    // GNOME is in this text but is not an entry of its own, so a plain substring search would
    // wrongly say yes.
    e.currentDesktop = "XGNOME";
    EXPECT_FALSE(e.desktopIs("GNOME"));
    // The session type is enough by itself, in any case of letters; no Wayland display is set
    // here.
    e.sessionType = "Wayland";
    EXPECT_TRUE(e.isWayland());
}

} // namespace
} // namespace platform::testing
