#include "platform/linux/BrowserCommand.hpp"
#include "platform/linux/DetachedSpawn.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <thread>

namespace platform::linux_backend {

namespace {

// Options whose value is the next argument (Firefox's profile and window class).
constexpr std::array<std::string_view, 8> kTakesValue{"-P",     "--P",     "-profile", "--profile",
                                                      "-class", "--class", "-name",    "--name"};
// Options that would start a second instance beside the running one, or that only the browser's
// child processes carry.
constexpr std::array<std::string_view, 6> kLeftOut{"-no-remote",     "--no-remote", "-new-instance",
                                                   "--new-instance", "--type",      "-contentproc"};

bool leftOut(std::string_view argument) {
    const auto name = argument.substr(0, argument.find('='));
    return std::find(kLeftOut.begin(), kLeftOut.end(), name) != kLeftOut.end();
}

// NUL-separated fields of a /proc file, at most 1 MiB.
std::optional<std::vector<std::string>> fields(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes;
    bytes.resize(1u << 20);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    std::vector<std::string> out;
    std::size_t begin = 0;
    while (begin < bytes.size()) {
        auto end = bytes.find('\0', begin);
        if (end == std::string::npos) end = bytes.size();
        out.push_back(bytes.substr(begin, end - begin));
        begin = end + 1;
    }
    return out;
}

} // namespace

std::optional<std::vector<std::string>> browserArguments(const std::string& program,
                                                         const std::vector<std::string>& commandLine,
                                                         const std::string& url) {
    // An address that begins like an option would be read as one.
    if (url.empty() || url.front() == '-' || program.empty() || program.front() != '/') return std::nullopt;
    std::vector<std::string> arguments{program};
    // A browser that rewrote its process title (Chromium) leaves its arguments as one field joined
    // by spaces, padded with spaces: split there (an argument holding a space is not told apart).
    std::vector<std::string> split;
    if (commandLine.size() == 1 && commandLine.front().find(' ') != std::string::npos) {
        std::string_view rest = commandLine.front();
        while (!rest.empty()) {
            const auto space = rest.find(' ');
            if (space != 0) split.emplace_back(rest.substr(0, space));
            if (space == std::string_view::npos) break;
            rest.remove_prefix(space + 1);
        }
    }
    const auto& words = split.empty() ? commandLine : split;
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string& argument = words[i];
        if (argument.empty() || argument.front() != '-' || argument == "-" || argument == "--") continue;
        const bool takesValue = std::find(kTakesValue.begin(), kTakesValue.end(), argument) != kTakesValue.end();
        if (!leftOut(argument)) {
            arguments.push_back(argument);
            if (takesValue && i + 1 < words.size()) arguments.push_back(words[i + 1]);
        }
        if (takesValue) ++i;
    }
    arguments.push_back(url);
    return arguments;
}

std::vector<std::string> commandEnvironment(std::vector<std::string> read) {
    const bool told = std::any_of(read.begin(), read.end(),
                                  [](const std::string& e) { return e.find('=') != std::string::npos; });
    if (told) return read;
    std::vector<std::string> own;
    for (char** e = environ; e && *e; ++e) own.emplace_back(*e);
    return own;
}

std::optional<BrowserCommand> browserCommand(std::int32_t pid, const std::string& url) {
    if (pid <= 0) return std::nullopt;
    const std::filesystem::path folder = "/proc/" + std::to_string(pid);
    // Only a process of this user: its command runs with our rights.
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || info.st_uid != ::getuid()) return std::nullopt;
    std::error_code ec;
    const auto program = std::filesystem::read_symlink(folder / "exe", ec);
    if (ec) return std::nullopt;
    auto commandLine = fields(folder / "cmdline");
    auto environment = fields(folder / "environ");
    if (!commandLine || commandLine->empty() || !environment) return std::nullopt;
    auto arguments = browserArguments(program.string(), *commandLine, url);
    if (!arguments) return std::nullopt;
    return BrowserCommand{std::move(*arguments), commandEnvironment(std::move(*environment))};
}

bool startBrowserCommand(const BrowserCommand& command, std::string& failure) {
    return spawnDetached(command.arguments, command.environment, failure);
}

} // namespace platform::linux_backend
