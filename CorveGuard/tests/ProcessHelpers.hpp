#pragma once

// Helpers for the tests that run real processes: temporary folders, a copy of the application's
// folder, starting programs, and the stand-in's record of its starts.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace corve::testing {

namespace fs = std::filesystem;

struct TempDir {
    fs::path path;
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "corve-guard-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
};

// A copy, never a link: the application knows its watchdog by the file it runs, so a watchdog
// running the build's own program would be taken by the apps other tests start from the build for
// theirs, and told of their records, continued or ended by them.
inline void place(const fs::path& from, const fs::path& to) {
    fs::create_directories(to.parent_path());
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

inline void writeAtomically(const fs::path& path, const std::string& text) {
    const fs::path temp = path.string() + ".tmp";
    std::ofstream(temp, std::ios::binary) << text;
    fs::rename(temp, path);
}

// Starts `program` with `args` and the environment plus `extraEnv`; standard error goes to
// `stderrFile` when given. Returns the pid, or 0.
inline pid_t startProgram(const fs::path& program, const std::vector<std::string>& args,
                          const std::vector<std::string>& extraEnv, const fs::path& stderrFile = {}) {
    std::vector<std::string> argStore{program.string()};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStore(extraEnv);
    for (char** e = environ; *e; ++e) envStore.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!stderrFile.empty()) {
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
    }
    pid_t pid = 0;
    const int error = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : 0;
}

inline std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One start of the stand-in: its pid and arguments.
struct StandinStart {
    pid_t pid = 0;
    std::vector<std::string> args;
};

inline std::vector<StandinStart> standinStarts(const fs::path& record) {
    std::vector<StandinStart> starts;
    std::istringstream lines(readText(record));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        StandinStart s;
        words >> s.pid;
        for (std::string w; words >> w;) s.args.push_back(w);
        starts.push_back(s);
    }
    return starts;
}

inline bool waitFor(const std::function<bool()>& done, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Whether the process is gone for good (not even a zombie).
inline bool processGone(pid_t pid) { return !fs::exists("/proc/" + std::to_string(pid)); }

// Makes this process the parent of orphans of its children, so that the programs a test's
// watchdog started can still be reaped after the watchdog is gone.
inline void adoptOrphans() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }

// Kills each process and waits until each is gone, reaping those that are (or have become) this
// process's children.
inline void killAll(const std::vector<pid_t>& pids) {
    for (const pid_t pid : pids) {
        if (pid > 0) ::kill(pid, SIGKILL);
    }
    waitFor(
        [&] {
            while (::waitpid(-1, nullptr, WNOHANG) > 0) {
            }
            for (const pid_t pid : pids) {
                if (pid > 0 && !processGone(pid)) return false;
            }
            return true;
        },
        5);
}

} // namespace corve::testing
