#include "kit/model/StateFolder.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace corve {

namespace fs = std::filesystem;

namespace {

fs::path homeFolder() {
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return found->pw_dir;
    return fs::path(".");
}

void createFolders(const fs::path& folder) {
    fs::path partial;
    for (const fs::path& part : folder) {
        partial /= part;
        if (part == "/" || part.empty()) continue;
        ::mkdir(partial.c_str(), 0700);
    }
    // A folder an earlier version made 0755 lets other users list the names of our files: made
    // private, when it is a real folder of ours (a link is not followed).
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_uid == ::getuid() && (info.st_mode & 077) != 0) ::fchmod(fd, 0700);
    ::close(fd);
}

} // namespace

fs::path stateFolder() {
    fs::path base;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/') {
        base = data;
    } else {
        base = homeFolder() / ".local" / "share";
    }
    fs::path folder = base / "Corve";
    createFolders(folder);
    return folder;
}

} // namespace corve
