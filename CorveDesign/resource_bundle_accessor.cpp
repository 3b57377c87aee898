/*
 * Locates the design resource folder and lists or finds files inside it. Candidate places are
 * derived from the paths of the running executable and of the binary holding this code, and the
 * first one containing a directory of the bundle's name wins. The result, found or not, is kept
 * for the life of the process. File system checks take error codes, so an absent place counts as
 * "not there" and does not throw.
 */
#include "CorveDesign/resource_bundle_accessor.hpp"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <system_error>

namespace corve {

namespace fs = std::filesystem;

std::vector<fs::path> DesignBundle::urls(std::string_view extension, std::string_view subfolder) const {
    std::vector<fs::path> out;
    std::error_code ec;
    const std::string suffix = "." + std::string(extension);
    for (fs::directory_iterator it(root_ / subfolder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() == suffix && it->is_regular_file(ec)) out.push_back(it->path());
    }
    // Directory iteration has no specified order, so the sort is what makes the result repeatable.
    std::sort(out.begin(), out.end());
    return out;
}

std::optional<fs::path> DesignBundle::url(std::string_view name, std::string_view extension,
                                          std::string_view subfolder) const {
    fs::path p = root_ / subfolder / (std::string(name) + "." + std::string(extension));
    std::error_code ec;
    if (fs::is_regular_file(p, ec)) return p;
    return std::nullopt;
}

namespace detail {

std::vector<std::optional<fs::path>> designBundleCandidates() {
    std::error_code ec;
    std::optional<fs::path> exeDir;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && exe.has_parent_path()) exeDir = exe.parent_path();

    std::optional<fs::path> codeDir;
    Dl_info info{};
    static const int anchor = 0; // any symbol of this binary
    // dladdr names the loaded file containing the address, so in a shared library this folder can
    // differ from the executable's.
    if (dladdr(&anchor, &info) != 0 && info.dli_fname) {
        fs::path code = fs::weakly_canonical(fs::path(info.dli_fname), ec);
        if (!ec && code.has_parent_path()) codeDir = code.parent_path();
    }

    std::optional<fs::path> resources;
    // For /x/Contents/MacOS/app this tries /x/Contents/Resources.
    if (exeDir) {
        fs::path r = exeDir->parent_path() / "Resources";
        if (fs::is_directory(r, ec)) resources = r;
    }
    return {resources, codeDir, exeDir};
}

std::optional<fs::path> findDesignBundle(const std::vector<std::optional<fs::path>>& candidates) {
    for (const auto& folder : candidates) {
        if (!folder) continue;
        fs::path bundle = *folder / kDesignBundleName;
        std::error_code ec;
        if (fs::is_directory(bundle, ec)) return bundle;
    }
    return std::nullopt;
}

} // namespace detail

const DesignBundle* designResourceBundle() {
    // A function-local static is initialised once even with concurrent first callers, so a failed
    // lookup is not retried.
    static const std::optional<DesignBundle> bundle = []() -> std::optional<DesignBundle> {
        if (auto root = detail::findDesignBundle(detail::designBundleCandidates())) return DesignBundle(*root);
        // A packaging fault; stopping here would stop the app at every launch, so say it once and go on.
        std::fprintf(stderr, "%.*s\n", static_cast<int>(kMissingDesignBundleMessage.size()),
                     kMissingDesignBundleMessage.data());
        return std::nullopt;
    }();
    return bundle ? &*bundle : nullptr;
}

} // namespace corve
