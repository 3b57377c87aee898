#pragma once
// The processes a test started and what they left behind, found through /proc.

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <sys/types.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace platform::testing {

// The pids of a process's descendants, read from /proc. The folder is opened with open(), which
// ThreadSanitizer sees make the descriptor (opendir() it does not): called on a thread of its own
// (HeadlessShell's watch), a number another thread used and closed inside a library whose calls
// are set aside would otherwise be taken for one closed under that thread's feet.
inline std::vector<pid_t> descendantsOf(pid_t root) {
    std::vector<std::pair<pid_t, pid_t>> parents;
    const int folder = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* proc = folder >= 0 ? ::fdopendir(folder) : nullptr;
    if (!proc && folder >= 0) ::close(folder);
    if (proc) {
        while (auto* entry = ::readdir(proc)) {
            char* end = nullptr;
            const long pid = std::strtol(entry->d_name, &end, 10);
            if (*end != '\0' || pid <= 0) continue;
            std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
            std::string text;
            std::getline(stat, text);
            const auto close = text.rfind(')');
            if (close == std::string::npos) continue;
            std::istringstream rest(text.substr(close + 2));
            char state = 0;
            long ppid = 0;
            rest >> state >> ppid;
            parents.emplace_back(static_cast<pid_t>(pid), static_cast<pid_t>(ppid));
        }
        ::closedir(proc);
    }
    std::vector<pid_t> result;
    std::set<pid_t> frontier{root};
    while (!frontier.empty()) {
        std::set<pid_t> next;
        for (auto [pid, ppid] : parents)
            if (frontier.count(ppid)) {
                result.push_back(pid);
                next.insert(pid);
            }
        frontier = next;
    }
    return result;
}

} // namespace platform::testing
