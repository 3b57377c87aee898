// Reads the version out of arbitrary bytes as an update archive and unpacks them into a private
// folder: never a crash, and whatever it leaves there (also after a refusal) is plain folders and
// files inside that folder.
#include "Corve/settings/UpdaterPackage.hpp"

#include <unistd.h>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <variant>

namespace {

namespace fs = std::filesystem;

void require(bool condition) {
    if (!condition) std::abort();
}

const fs::path& workFolder() {
    static const fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "corve-archive-fuzz-XXXXXX").string();
        require(::mkdtemp(pattern.data()) != nullptr);
        return fs::path(pattern);
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path into = workFolder() / "staged";
    std::error_code error;
    fs::remove_all(into, error);
    require(fs::create_directory(into, error));
    const std::span<const std::uint8_t> bytes(data, size);
    const auto held = corve::readUpdateArchiveVersion(bytes, "Corve.app");
    if (const auto* version = std::get_if<corve::UpdateArchiveVersion>(&held)) require(!version->version.empty());
    (void)corve::unpackUpdateArchive(bytes, into, "Corve.app");
    for (auto it = fs::recursive_directory_iterator(into, error); it != fs::recursive_directory_iterator();
         it.increment(error)) {
        require(!error);
        const auto type = fs::symlink_status(it->path()).type();
        require(type == fs::file_type::regular || type == fs::file_type::directory);
        require(it->path().lexically_relative(into).begin()->string() == "Corve.app");
    }
    fs::remove_all(into, error);
    return 0;
}
