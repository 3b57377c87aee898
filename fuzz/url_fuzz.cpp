// Parses arbitrary bytes as a URL reference and checks that rebuilding is stable:
// parse → string → parse gives the same components and the same text. Reads the same bytes as a
// browser does and checks that the reading, and the form rules match against, are idempotent.
#include "kit/foundation/Url.hpp"
#include "kit/foundation/WebAddress.hpp"
#include "kit/model/RuleMatching.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

// The browser's reading of its own result is that result; so is the matching form.
void checkWebReading(std::string_view text) {
    const corve::MatchableURL matchable(text);
    const auto address = corve::WebAddress::read(text);
    if (!address) {
        require(!matchable.original().host);
        return;
    }
    const std::string normal = address->text();
    require(corve::WebAddress::read(normal) == address);
    const corve::MatchableURL again(normal);
    require(again.original() == matchable.original() && again.canonical() == matchable.canonical());
    require(matchable.original().host.has_value());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    checkWebReading(text);
    // A URL keeps the text it was read from.
    if (const auto url = corve::URL::parse(text)) require(url->string() == text);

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
