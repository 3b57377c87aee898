// Reads arbitrary bytes as the app's Info.json, which sits beside the program and anyone who can
// write the app folder can change: every key the app reads, with the fallbacks of a damaged file.
// The account server's address is always an http(s) one, whatever the file says.
#include "Corve/shell/BundleInfo.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using corve::BundleInfo;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto info = BundleInfo::fromJSON(text, "/Applications/Corve.app");
    for (const auto key : {BundleInfo::kIdentifierKey, BundleInfo::kNameKey, BundleInfo::kShortVersionKey,
                           BundleInfo::kVersionKey, BundleInfo::kAPIBaseURLKey, BundleInfo::kPublishableKeyKey})
        (void)info.string(key);
    require(!info.identifier().empty());
    (void)info.shortVersion();
    (void)info.version();
    const auto api = info.apiBaseURL();
    require(api.starts_with("https://") || api.starts_with("http://"));
    return 0;
}
