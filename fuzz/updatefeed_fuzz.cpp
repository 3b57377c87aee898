// Reads arbitrary bytes as an update feed and as an archive address beside a feed: never a crash,
// and an address once resolved resolves to itself again.
#include "Corve/settings/UpdaterPackage.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

constexpr std::string_view kFeed = "https://updates.example/linux/stable/feed.json?channel=1";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parsed = corve::parseUpdateFeed(text, kFeed);
    if (const auto* entry = std::get_if<corve::UpdateFeedEntry>(&parsed)) {
        require(!entry->version.empty());
        require(corve::resolveUpdateURL(kFeed, entry->archiveURL) == entry->archiveURL);
    }
    if (const auto resolved = corve::resolveUpdateURL(kFeed, text))
        require(corve::resolveUpdateURL(kFeed, *resolved) == resolved);
    (void)corve::parseUpdateKey(text);
    return 0;
}
