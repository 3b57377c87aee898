#pragma once

// The ways one of our files can be found damaged, made for real in a test's folder: what a hostile
// user or a failing disk leaves where a reader expects a small JSON file. Every reader must come
// back at once (a hang is caught by the test's own time-out), read at most its bound, move the thing
// aside and keep the rest of the state.

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace corve::kittest {

enum class Damage { fifo, folder, linkLoop, devZeroLink, huge, randomBytes, truncated };

inline const std::vector<Damage>& allDamages() {
    static const std::vector<Damage> all{Damage::fifo, Damage::folder,      Damage::linkLoop, Damage::devZeroLink,
                                         Damage::huge, Damage::randomBytes, Damage::truncated};
    return all;
}

inline std::string_view name(Damage damage) {
    switch (damage) {
    case Damage::fifo: return "fifo";
    case Damage::folder: return "folder";
    case Damage::linkLoop: return "link loop";
    case Damage::devZeroLink: return "link to /dev/zero";
    case Damage::huge: return "200 MB file";
    case Damage::randomBytes: return "random bytes";
    case Damage::truncated: return "truncated";
    }
    return "?";
}

// Puts the damage at `file` (replacing what is there); `valid` is a good file's content, cut for
// `truncated`. The 200 MB file is sparse.
inline void makeDamaged(const std::filesystem::path& file, Damage damage, std::string_view valid) {
    std::error_code ignored;
    std::filesystem::remove_all(file, ignored);
    switch (damage) {
    case Damage::fifo: ::mkfifo(file.c_str(), 0600); return;
    case Damage::folder: std::filesystem::create_directory(file, ignored); return;
    case Damage::linkLoop: {
        const auto other = file.string() + ".loop";
        std::filesystem::remove(other, ignored);
        std::filesystem::create_symlink(file.filename().string() + ".loop", file, ignored);
        std::filesystem::create_symlink(file.filename(), other, ignored);
        return;
    }
    case Damage::devZeroLink: std::filesystem::create_symlink("/dev/zero", file, ignored); return;
    case Damage::huge: {
        std::ofstream(file, std::ios::binary) << valid;
        std::filesystem::resize_file(file, 200ull * 1024 * 1024, ignored);
        return;
    }
    case Damage::randomBytes: {
        std::mt19937 random(7);
        std::string bytes(4096, '\0');
        for (char& c : bytes) c = static_cast<char>(random() & 0xff);
        std::ofstream(file, std::ios::binary) << bytes;
        return;
    }
    case Damage::truncated: std::ofstream(file, std::ios::binary) << valid.substr(0, valid.size() / 2); return;
    }
}

// The names in `folder` that a damaged `fileName` was moved aside under: its stem, ".damaged-", then
// the time.
inline std::vector<std::string> keptAside(const std::filesystem::path& folder, std::string_view fileName) {
    const std::string stem = std::filesystem::path(fileName).stem().string() + ".damaged-";
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string each = entry.path().filename().string();
        if (each.starts_with(stem)) names.push_back(each);
    }
    return names;
}

// The peak resident size of this process so far, in bytes: a reader that took a 200 MB file whole
// raises it by that much.
inline std::int64_t peakResidentBytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<std::int64_t>(usage.ru_maxrss) * 1024;
}

// Reading a damaged file may raise the peak by no more than this.
inline constexpr std::int64_t kReadMemoryBound = 64ll * 1024 * 1024;

} // namespace corve::kittest
