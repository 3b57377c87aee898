#pragma once
// Child processes of the app's desktop tests: started in a process group of their own with their
// output in a file, waited for, ended by pid, and found again by a marker in their environment.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace corve::x11test {

namespace fs = std::filesystem;

inline double since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline bool waitFor(const std::function<bool()>& done, double seconds) {
    const auto start = std::chrono::steady_clock::now();
    while (since(start) < seconds) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

inline bool onPath(const char* program) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (::access((fs::path(folder) / program).c_str(), X_OK) == 0) return true;
    return false;
}

inline pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const fs::path& output) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    // Its own process group, so that whatever it starts can be found and ended with it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0].c_str(), &actions, &attributes, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return rc == 0 ? pid : -1;
}

inline std::optional<int> exitStatus(pid_t pid, double seconds) {
    int status = 0;
    if (!waitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, seconds)) return std::nullopt;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

inline void end(pid_t pid) {
    if (pid <= 0) return;
    if (::waitpid(pid, nullptr, WNOHANG) != 0) return;
    ::kill(pid, SIGTERM);
    if (waitFor([&] { return ::waitpid(pid, nullptr, WNOHANG) == pid; }, 5)) return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

inline std::string readFile(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// What a process is doing, for the message of a wait that failed: its exit status once it has
// ended (reaped when it is our child), otherwise each thread's name, state and the kernel call it
// waits in.
inline std::string describeProcess(pid_t pid) {
    const fs::path proc = "/proc/" + std::to_string(pid);
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid)
        return "process " + std::to_string(pid) + " has ended: " +
               (WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                  : "signal " + std::to_string(WTERMSIG(status)));
    std::error_code ec;
    std::string text = "process " + std::to_string(pid) + ":";
    for (const auto& task : fs::directory_iterator(proc / "task", ec)) {
        const std::string stat = readFile(task.path() / "stat");
        const auto close = stat.rfind(')');
        const auto open = stat.find('(');
        if (close == std::string::npos || open == std::string::npos || close + 2 >= stat.size()) continue;
        text += "\n  thread " + task.path().filename().string() + " " + stat.substr(open, close - open + 1) + " " +
                stat[close + 2] + " in " + readFile(task.path() / "wchan");
    }
    return ec ? text + " gone" : text;
}

// Processes whose environment names this test's folder (the app, the watchdog it started), by pid.
inline std::vector<pid_t> processesOf(const fs::path& marker) {
    std::vector<pid_t> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = std::stoi(name);
        if (pid == ::getpid()) continue;
        const std::string environment = readFile(entry.path() / "environ");
        if (environment.find(marker.string()) != std::string::npos) found.push_back(pid);
    }
    return found;
}

} // namespace corve::x11test
