#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corve {

// Address text read the way a browser reads an address of the web's own schemes (http, https, ws,
// wss, ftp), following the WHATWG URL standard without a base:
// - leading and trailing C0 controls and spaces are stripped, tab, LF and CR deleted anywhere;
// - "\" is "/", and any number of slashes may follow "scheme:";
// - user info ends at the last "@" before the host's end, and is dropped;
// - the host is percent-decoded and mapped by UTS 46 (non-transitional) to lower-case ASCII; a host
//   ending in a number is read as IPv4 in any of its number forms and written as dotted decimal;
//   IPv6 is written compressed;
// - "." and ".." path segments, plain or percent-encoded, are resolved;
// - path and query are percent-encoded as the browser sends them; the fragment is dropped.
// Text a browser would refuse, and every other scheme, gives none.
struct WebAddress {
    std::string scheme;                // lower case
    std::string host;                  // lower-case ASCII; trailing dots kept as written
    std::optional<std::uint16_t> port; // none for the scheme's default port
    std::string path;                  // begins with "/"
    std::optional<std::string> query;  // without "?"

    static std::optional<WebAddress> read(std::string_view text);

    // The host step alone, over a host as it stands in an address (percent-encoding allowed, IPv6
    // in brackets). None when a browser would refuse it.
    static std::optional<std::string> readHost(std::string_view host);

    // A host in the ASCII form readHost gives, as a person reads it: its "xn--" labels in Unicode,
    // unless a label would read as a look-alike of another name. A label shows in Unicode only
    // when it passes Unicode's "highly restrictive" rule (one script, or Latin with Han and the
    // Japanese or Korean scripts), holds no invisible characters and mixes no sets of digits;
    // otherwise the whole host stays in ASCII, as browsers show such names.
    static std::string hostForDisplay(std::string_view asciiHost);

    // "scheme://host[:port]path[?query]"; reading it gives this address again.
    std::string text() const;

    friend bool operator==(const WebAddress&, const WebAddress&) = default;
};

} // namespace corve
