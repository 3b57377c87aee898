#pragma once
// A private desktop for one browser test: the X session (Xvfb, openbox, temporary HOME and XDG
// folders), a private session bus with dconf-service and at-spi-bus-launcher, the desktop's
// accessibility switch turned on before any browser starts, a loopback web server, and the
// browser itself with a fresh profile. Every process is ended by its pid, its descendants
// (the accessibility bus, the registry, the browsers' helpers) by theirs.

#include <httplib.h>

#include <dirent.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/Logger.hpp"
#include "platform/linux/AtspiAccessibility.hpp"
#include "platform/linux/tests/x11/ProcessTree.hpp"
#include "platform/linux/tests/x11/XSession.hpp"

namespace platform::testing {

class NullLogger : public Logger {
public:
    void log(LogLevel, std::string_view, std::string_view) override {}
};

// Ends a process we started and, after it, whatever it left behind, each by pid.
inline void endTree(pid_t pid) {
    if (pid <= 0) return;
    auto left = descendantsOf(pid);
    ::kill(pid, SIGCONT); // a stopped process cannot end
    endProcess(pid);
    const auto start = std::chrono::steady_clock::now();
    for (auto child : left) {
        if (::kill(child, 0) != 0) continue;
        ::kill(child, SIGCONT);
        ::kill(child, SIGTERM);
    }
    for (auto child : left) {
        while (::kill(child, 0) == 0 && secondsSince(start) < 3.0)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (::kill(child, 0) == 0) ::kill(child, SIGKILL);
    }
}

inline bool canConnect(const std::filesystem::path& socketPath) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof(address.sun_path) - 1);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return ok;
}

enum class Browser { chromium, firefox };

inline const char* browserName(Browser b) { return b == Browser::chromium ? "chromium" : "firefox-esr"; }
inline void PrintTo(Browser b, std::ostream* os) { *os << browserName(b); }

class BrowserSession {
public:
    // Without the accessibility bus nothing answers on it, so the desktop never trusts a reader.
    explicit BrowserSession(bool accessibilityBus = true) {
        env_ = {"PATH=" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"),
                "DISPLAY=" + x.display,
                "HOME=" + (x.dir / "home").string(),
                "XDG_DATA_HOME=" + (x.dir / "data").string(),
                "XDG_CONFIG_HOME=" + (x.dir / "config").string(),
                "XDG_CACHE_HOME=" + (x.dir / "cache").string(),
                "XDG_RUNTIME_DIR=" + (x.dir / "runtime").string(),
                "LANG=C.UTF-8",
                "ASAN_OPTIONS=detect_leaks=0"};
        // Under ThreadSanitizer the programs of ours that the tests start (the probe) report where
        // the run collects reports, with its suppressions, and keep their exit status.
        if (const char* tsan = std::getenv("TSAN_OPTIONS")) env_.push_back("TSAN_OPTIONS=" + std::string(tsan));
        std::filesystem::create_directories(x.dir / "cache");
        const auto socket = x.dir / "runtime/bus";
        busAddress = "unix:path=" + socket.string();
        env_.push_back("DBUS_SESSION_BUS_ADDRESS=" + busAddress);
        // A bus that activates nothing: the test starts each service itself, so no keyring or
        // other helper appears behind its back.
        std::ofstream(x.dir / "bus.conf") << "<busconfig><type>session</type><listen>" << busAddress
                                          << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                                             "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                             "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>";
        bus_ = spawnProgram({"dbus-daemon", "--nofork", "--config-file=" + (x.dir / "bus.conf").string()}, env_);
        if (!waitFor([&] { return canConnect(socket); }, 10)) throw std::runtime_error("the session bus did not start");
        dconf_ = spawnProgram({"/usr/libexec/dconf-service"}, env_);
        if (accessibilityBus)
            launcher_ = spawnProgram({"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"}, env_);

        linux_backend::AtspiAccessibility::Buses buses;
        buses.session = busAddress;
        ax = linux_backend::AtspiAccessibility::open(x.environment(), buses, logger);
        if (!ax) throw std::runtime_error("no accessibility backend");
        // Trust first: Chromium reads the desktop's setting only when it starts.
        if (accessibilityBus && !waitFor([&] { return ax->isTrusted(true); }, 15))
            throw std::runtime_error("the accessibility switch did not turn on");
        if (accessibilityBus && !waitFor([&] { return std::filesystem::exists(x.dir / "config/dconf/user"); }, 10))
            throw std::runtime_error("dconf did not store the switch");

        // The page, also at the server's root.
        for (const char* path : {"/page", "/"}) {
            server.Get(path, [](const httplib::Request&, httplib::Response& response) {
                response.set_content(
                    "<html><head><title>Loopback page</title></head><body><h1>Loopback</h1>"
                    "<p>A page on this machine.</p></body></html>",
                    "text/html");
            });
        }
        port = server.bind_to_any_port("127.0.0.1");
        serverThread_ = std::thread([this] { server.listen_after_bind(); });
        // A stop that comes before the server listens is lost, and the join would wait for ever.
        if (!waitFor([&] { return server.is_running(); }, 10)) {
            serverThread_.detach();
            throw std::runtime_error("the page server did not start");
        }
        std::filesystem::create_directories(x.dir / "BlockPage");
        std::ofstream(x.dir / "BlockPage/corve-blocked.html")
            << "<html><head><title>Blocked</title></head><body><h1>Not now</h1></body></html>";
    }

    ~BrowserSession() {
        ax.reset();
        for (auto it = browsers_.rbegin(); it != browsers_.rend(); ++it) endTree(*it);
        for (auto pid : others_) endTree(pid);
        server.stop();
        if (serverThread_.joinable()) serverThread_.join();
        endTree(launcher_);
        endTree(dconf_);
        endTree(bus_);
    }
    BrowserSession(const BrowserSession&) = delete;
    BrowserSession& operator=(const BrowserSession&) = delete;

    std::string pageURL() const { return "http://127.0.0.1:" + std::to_string(port) + "/page"; }
    std::string blockPageURL(const std::string& query) const {
        return "file://" + (x.dir / "BlockPage/corve-blocked.html").string() + "?" + query;
    }

    std::filesystem::path profile(Browser browser) const {
        return x.dir / (std::string("profile-") + browserName(browser));
    }

    // Starts the browser with a fresh profile on `url` (the loopback page when empty), with `extra`
    // arguments before it; returns its pid.
    pid_t startBrowser(Browser browser, const std::string& url = {}, const std::vector<std::string>& extra = {}) {
        const auto profile = this->profile(browser);
        std::filesystem::create_directories(profile);
        std::vector<std::string> argv;
        if (browser == Browser::chromium) {
            argv = {"chromium",
                    "--force-renderer-accessibility",
                    "--user-data-dir=" + profile.string(),
                    "--password-store=basic",
                    "--disable-background-networking",
                    "--disable-component-update",
                    "--disable-sync",
                    "--no-first-run",
                    "--no-default-browser-check",
                    "--disable-features=Translate,MediaRouter",
                    "--window-size=1100,700"};
            // Chromium refuses to run as root inside its sandbox.
            if (::geteuid() == 0) argv.insert(argv.begin() + 1, "--no-sandbox");
        } else {
            std::ofstream(profile / "user.js")
                << "user_pref(\"browser.shell.checkDefaultBrowser\", false);\n"
                   "user_pref(\"browser.startup.homepage_override.mstone\", \"ignore\");\n"
                   "user_pref(\"browser.aboutwelcome.enabled\", false);\n"
                   "user_pref(\"datareporting.policy.dataSubmissionEnabled\", false);\n"
                   "user_pref(\"toolkit.telemetry.reportingpolicy.firstRun\", false);\n"
                   "user_pref(\"app.update.auto\", false);\n"
                   "user_pref(\"browser.sessionstore.resume_from_crash\", false);\n"
                   "user_pref(\"browser.tabs.warnOnClose\", false);\n"
                   "user_pref(\"network.captive-portal-service.enabled\", false);\n"
                   "user_pref(\"network.connectivity-service.enabled\", false);\n"
                   "user_pref(\"browser.newtabpage.enabled\", false);\n"
                   "user_pref(\"startup.homepage_welcome_url\", \"\");\n"
                   "user_pref(\"browser.startup.firstrunSkipsHomepage\", true);\n";
            argv = {"firefox-esr", "--no-remote", "--profile", profile.string()};
        }
        argv.insert(argv.end(), extra.begin(), extra.end());
        argv.push_back(url.empty() ? pageURL() : url);
        const pid_t pid = spawnProgram(argv, env_);
        browsers_.push_back(pid);
        return pid;
    }

    pid_t startXterm() {
        const pid_t pid = spawnProgram({"xterm"}, env_);
        others_.push_back(pid);
        return pid;
    }

    // Turns the Qt loop until the condition holds.
    static bool waitFor(const std::function<bool()>& condition, double seconds) {
        return waitUntil(condition, seconds);
    }

    XSession x;
    std::string busAddress;
    NullLogger logger;
    std::unique_ptr<linux_backend::AtspiAccessibility> ax;
    httplib::Server server;
    int port = 0;

private:
    std::vector<std::string> env_;
    pid_t bus_ = -1;
    pid_t dconf_ = -1;
    pid_t launcher_ = -1;
    std::vector<pid_t> browsers_;
    std::vector<pid_t> others_;
    std::thread serverThread_;

public:
    const std::vector<std::string>& environment() const { return env_; }
};

} // namespace platform::testing
