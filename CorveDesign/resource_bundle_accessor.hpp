#pragma once
// The design library's resource folder "CorveDesign_CorveDesign.bundle" (Fonts/, Textures/,
// Shaders/), found once per process.

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace corve {

inline constexpr std::string_view kDesignBundleName = "CorveDesign_CorveDesign.bundle";
inline constexpr std::string_view kMissingDesignBundleMessage = "unable to find bundle named CorveDesign_CorveDesign";

class DesignBundle {
public:
    explicit DesignBundle(std::filesystem::path root) : root_(std::move(root)) {}

    const std::filesystem::path& root() const { return root_; }
    // The files of `subfolder` whose extension (without the dot) is `extension`, in name order;
    // empty when the folder is missing.
    std::vector<std::filesystem::path> urls(std::string_view extension, std::string_view subfolder) const;
    // `name`.`extension` in `subfolder`, when it is there.
    std::optional<std::filesystem::path> url(std::string_view name, std::string_view extension,
                                             std::string_view subfolder) const;

private:
    std::filesystem::path root_;
};

// The bundle, looked up on first use in: the application's resource folder (<executable's
// folder>/../Resources), the folder of the binary holding this code, the executable's folder.
// Null when none holds it: the process goes on, the message above is logged once, and each
// reader does without its files.
const DesignBundle* designResourceBundle();

namespace detail {

// The three places in lookup order; an unknown one is empty.
std::vector<std::optional<std::filesystem::path>> designBundleCandidates();
// The bundle folder inside the first candidate that holds one.
std::optional<std::filesystem::path> findDesignBundle(
    const std::vector<std::optional<std::filesystem::path>>& candidates);

} // namespace detail

} // namespace corve
