#pragma once

// A folder whose file system can be made full: a small tmpfs mounted for the test where the test may
// mount one (root), else a file-size limit of one byte on this process, which fails every write that
// would grow a file just as a full disk does (with EFBIG instead of ENOSPC).

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace corve::kittest {

class FullDisk {
public:
    FullDisk() {
        std::string pattern = (std::filesystem::temp_directory_path() / "corve-full-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) return;
        folder_ = pattern;
        mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m,mode=0700") == 0;
    }
    ~FullDisk() {
        makeRoom();
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    const std::filesystem::path& folder() const { return folder_; }
    bool realFileSystem() const { return mounted_; }

    // Takes every free byte (or sets the limit).
    void fill() {
        if (!mounted_) {
            ::signal(SIGXFSZ, SIG_IGN);
            ::getrlimit(RLIMIT_FSIZE, &saved_);
            rlimit limit = saved_;
            limit.rlim_cur = 1;
            ::setrlimit(RLIMIT_FSIZE, &limit);
            limited_ = true;
            return;
        }
        const int fd = ::open((folder_ / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) return;
        static const std::string kBlock(4096, 'x');
        while (::write(fd, kBlock.data(), kBlock.size()) > 0) {
        }
        while (::write(fd, kBlock.data(), 1) > 0) {
        }
        ::close(fd);
    }

    // Gives the space back.
    void makeRoom() {
        if (limited_) {
            ::setrlimit(RLIMIT_FSIZE, &saved_);
            limited_ = false;
        }
        std::error_code ignored;
        std::filesystem::remove(folder_ / "filler", ignored);
    }

private:
    std::filesystem::path folder_;
    bool mounted_ = false;
    bool limited_ = false;
    rlimit saved_{};
};

} // namespace corve::kittest
