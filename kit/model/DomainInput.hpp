#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corve {

// Typed website text to a bare host name, and the host-suffix test used by every matcher.
struct DomainInput {
    DomainInput() = delete;

    // Trimmed, lower-cased, without scheme, path, query, fragment or one leading "www.".
    // None unless the result holds a ".", no space, and neither begins nor ends with ".".
    // A port is not examined and stays part of the host.
    static std::optional<std::string> normalize(std::string_view text);

    // The lower-cased host equals the domain or ends with "." + domain. The domain is compared
    // as given.
    static bool host(std::string_view host, std::string_view domain);

    // normalize(text), or the text lower-cased when it is no domain.
    static std::string normalizedOrLowercased(std::string_view text);
};

} // namespace corve
