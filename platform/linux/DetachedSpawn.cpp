/*
 * Starts a program and lets go of it: the argument and environment pointers are laid out, the
 * child's streams, signals and session are set through spawn actions and attributes, and a
 * detached thread waits for its end. Success means that the spawn call succeeded, not that the
 * program went on to do its work.
 */
#include "platform/linux/DetachedSpawn.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace platform::linux_backend {

bool spawnDetached(const std::vector<std::string>& args, const std::optional<std::vector<std::string>>& environment,
                   std::string& failure) {
    if (args.empty()) {
        failure = "no program";
        return false;
    }
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    // An environment that is given but empty still counts: envp then holds just the null and the
    // child starts with no variables.
    if (environment) {
        envp.reserve(environment->size() + 1);
        for (const auto& variable : *environment) envp.push_back(const_cast<char*>(variable.c_str()));
        envp.push_back(nullptr);
    }

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    sigset_t none, all;
    // Blocked and ignored signals would otherwise pass through exec to the program.
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes,
                             static_cast<short>(POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));
    pid_t pid = 0;
    const int error = environment
                          ? ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data())
                          : ::posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // The spawn functions return the error number itself, so errno is not consulted.
    if (error != 0) {
        failure = std::strerror(error);
        return false;
    }
    std::thread([pid] {
        int status = 0;
        // Repeated when a signal interrupted the wait.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

} // namespace platform::linux_backend
