// Parses arbitrary bytes as a URL reference and checks that rebuilding is stable:
// parse → string → parse gives the same components and the same text.
#include "kit/foundation/Url.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parsed = corve::URLComponents::parse(text);
    if (!parsed) return 0;

    const auto rebuilt = parsed->string();
    require(rebuilt.has_value());
    const auto again = corve::URLComponents::parse(*rebuilt);
    require(again.has_value() && *again == *parsed);
    require(again->string() == rebuilt);

    // Decoded values written back through the setters decode to the same values.
    corve::URLComponents copy = *parsed;
    const auto items = parsed->queryItems();
    copy.setQueryItems(items);
    require(copy.queryItems() == items);
    const auto host = parsed->host();
    copy.setHost(host);
    require(copy.host() == host);
    copy.setPath(parsed->path());
    require(copy.path() == parsed->path());
    if (const auto url = corve::URL::fromComponents(copy)) {
        require(corve::URLComponents::parse(url->string()) == url->components());
        (void)url->lastPathComponent();
        (void)url->appendingPathComponent(text.substr(0, 16));
    }
    return 0;
}
