// The app visible and idle on a private X session: the share of one core it uses over a span of
// wall time (CORVE_IDLE_SECONDS, default 60), read from /proc. Needs Xvfb and openbox. The X server
// takes a display number nobody uses; everything the benchmark caused (the watchdog the app starts
// among it) is ended by its process id afterwards.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// `keepFd`, when given, is the child's descriptor `asFd`.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, int keepFd = -1,
            int asFd = -1) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (keepFd >= 0) posix_spawn_file_actions_adddup2(&actions, keepFd, asFd);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, args.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

void end(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 100 && ::waitpid(pid, nullptr, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, WNOHANG);
}

// Ends a process this one did not start itself (one its children started): it cannot be waited for,
// so its going is watched.
void endStarted(pid_t pid) {
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 100 && ::kill(pid, 0) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::kill(pid, SIGKILL);
}

// The processes other than this one whose environment holds `entry` (the private home's).
std::vector<pid_t> processesWith(const std::string& entry) {
    std::vector<pid_t> found;
    std::error_code error;
    for (const auto& process : fs::directory_iterator("/proc", error)) {
        const std::string name = process.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = static_cast<pid_t>(std::stol(name));
        if (pid == ::getpid()) continue;
        std::ifstream in(process.path() / "environ", std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::istringstream entries(text);
        for (std::string each; std::getline(entries, each, '\0');)
            if (each == entry) {
                found.push_back(pid);
                break;
            }
    }
    return found;
}

// Xvfb on a display number nobody uses (it picks one and names it); its pid and the display, or -1.
std::pair<pid_t, std::string> startServer(const std::vector<std::string>& env) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return {-1, ""};
    constexpr int kDisplayFd = 9;
    const pid_t server = spawn({"Xvfb", "-displayfd", std::to_string(kDisplayFd), "-screen", "0", "1600x1000x24",
                                "-nolisten", "tcp"},
                               env, fds[1], kDisplayFd);
    ::close(fds[1]);
    std::string number;
    for (char c = 0;;) {
        pollfd p{fds[0], POLLIN, 0};
        if (::poll(&p, 1, 20000) <= 0 || ::read(fds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    ::close(fds[0]);
    if (number.empty()) {
        end(server);
        return {-1, ""};
    }
    return {server, ":" + number};
}

// User plus system time of a process, in seconds.
double cpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double utime = 0, stime = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14) utime = std::stod(field);
        if (i == 15) {
            stime = std::stod(field);
            break;
        }
    }
    return (utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

void BM_VisibleIdleCpuShare(benchmark::State& bench) {
    const char* seconds = std::getenv("CORVE_IDLE_SECONDS");
    const double span = seconds ? std::atof(seconds) : 60;
    char pattern[] = "/tmp/corve-idle-XXXXXX";
    if (!::mkdtemp(pattern)) {
        bench.SkipWithError("no temporary folder");
        return;
    }
    const fs::path dir = pattern;
    for (const char* sub : {"data", "config/Corve", "runtime"}) fs::create_directories(dir / sub);
    fs::permissions(dir / "runtime", fs::perms::owner_all);
    std::ofstream(dir / "config/Corve/defaults.json")
        << R"({"corve.onboarded": true, "corve.loginItem.off": true, "corve.notifications.asked": true})";
    const std::string configHome = "XDG_CONFIG_HOME=" + (dir / "config").string();
    std::vector<std::string> env{"PATH=/usr/bin:/bin", "HOME=" + dir.string(),
                                 "XDG_DATA_HOME=" + (dir / "data").string(), configHome,
                                 "XDG_RUNTIME_DIR=" + (dir / "runtime").string()};
    const auto [server, display] = startServer(env);
    if (server < 0) {
        bench.SkipWithError("Xvfb did not start");
        fs::remove_all(dir);
        return;
    }
    env.push_back("DISPLAY=" + display);
    const pid_t wm = spawn({"openbox"}, env);
    const pid_t app = spawn({CORVE_APP_PROGRAM}, env);
    std::this_thread::sleep_for(std::chrono::seconds(5)); // started and drawn
    for (auto _ : bench) {
        const double before = cpuSeconds(app);
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(span));
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        bench.counters["cpu_percent"] = 100 * (cpuSeconds(app) - before) / wall;
        bench.SetIterationTime(wall);
    }
    end(app);
    end(wm);
    end(server);
    // What the app started in this private home, the watchdog among it (again, should one have
    // started the other anew meanwhile).
    for (int round = 0; round < 3; ++round)
        for (const pid_t started : processesWith(configHome)) endStarted(started);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}
BENCHMARK(BM_VisibleIdleCpuShare)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
