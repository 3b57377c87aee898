#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::linux_backend {

// A running browser's own command for opening one more address: its program file, the options it
// was started with that pick its profile and display, and its environment, read from /proc. Run
// with an argument vector, never a shell; the browser's running instance takes the address and
// opens it as a new front tab.
struct BrowserCommand {
    std::vector<std::string> arguments; // the program file first, the address last
    std::vector<std::string> environment;
};

// The arguments for opening `url` from the running process's program file and command line: its
// options (and the values of those that take one, such as Firefox's --profile), without those
// that would start a second instance or that only a child process carries, and without the
// addresses it was started with. None when the address could be taken for an option.
std::optional<std::vector<std::string>> browserArguments(const std::string& program,
                                                         const std::vector<std::string>& commandLine,
                                                         const std::string& url);

// The environment read from a browser's /proc, or this process's own (the same session's) where
// the browser left none to read (Chromium moves its environment to make room for its title).
std::vector<std::string> commandEnvironment(std::vector<std::string> read);

// The command for a process of this user; none when /proc does not tell it.
std::optional<BrowserCommand> browserCommand(std::int32_t pid, const std::string& url);

// Starts the command in a session of its own with its streams on /dev/null; the child is reaped
// off the caller's thread. False, and why, when it cannot be started.
bool startBrowserCommand(const BrowserCommand& command, std::string& failure);

} // namespace platform::linux_backend
