#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corve {

// Page patterns: a host, then optionally a path beginning with "/" and a query beginning with
// "?", lower case, with "*" as a wildcard ("*.example.com/watch?v=*").
struct URLPattern {
    URLPattern() = delete;

    struct Parts {
        std::string host;
        std::string path;                 // "/" and what follows, or empty
        std::optional<std::string> query; // what follows "?", or none without "?"

        friend bool operator==(const Parts&, const Parts&) = default;
    };

    // Trimmed, lower-cased, without scheme, fragment or one leading "www."; a host part a browser
    // would open in the form it maps it to; nothing validated.
    static std::string normalize(std::string_view text);
    static Parts split(std::string_view pattern);
    // The host must match the host part (by wildcard when it holds "*", else equal or a
    // subdomain), the path the path part, and the lower-cased query must begin with the query part.
    static bool matches(std::string_view pattern, std::string_view host, std::string_view path,
                        const std::optional<std::string>& query);
    // The same over a host, path and query already in lower case, without allocating (a pattern
    // whose host part is not ASCII aside).
    static bool matchesLowered(std::string_view pattern, std::string_view lowerHost, std::string_view lowerPath,
                               std::optional<std::string_view> lowerQuery);
    // "/feed" matches /feed and /feed/…, not /feedback; "/" only the root (not "//…"). With "*":
    // whole-path glob.
    static bool path(std::string_view pattern, std::string_view path);
    // "*" matches any run of characters, "/" and "." included, over the whole text.
    static bool glob(std::string_view pattern, std::string_view text);
};

} // namespace corve
