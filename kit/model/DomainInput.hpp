#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace corve {

// Typed website text to a bare host name, and the host-suffix test used by every matcher.
struct DomainInput {
    DomainInput() = delete;

    // Trimmed, lower-cased, without scheme, path, query, fragment or one leading "www.".
    // None unless the result holds a ".", no space, and neither begins nor ends with ".".
    // A port is not examined and stays part of the host. A host a browser would open is kept in the
    // form the browser maps it to ("127.1" → "127.0.0.1", full-width letters made plain), but a name
    // typed in Unicode stays readable: "Faß.Example" → "faß.example" (matched as
    // "xn--fa-hia.example"), unless it would read as a look-alike, which stays in ASCII.
    static std::optional<std::string> normalize(std::string_view text);

    // The host step of normalize over a host already lower-cased and cut from its address: the form
    // a target stores and shows. None when a browser would refuse the host.
    static std::optional<std::string> typedHost(std::string_view host);

    // The lower-cased host equals the domain or ends with "." + domain. The domain is compared
    // as given.
    static bool host(std::string_view host, std::string_view domain);

    // normalize(text), or the text lower-cased when it is no domain.
    static std::string normalizedOrLowercased(std::string_view text);

    // A host as the caller has it, in the form hosts are matched in: mapped as a browser maps it,
    // one trailing dot dropped; lower-cased when a browser would refuse it.
    static std::string hostForMatching(std::string_view host);

    // A stored domain (or a page pattern's host part) as matching compares it: ASCII as stored;
    // a name kept in Unicode mapped like a host into `scratch` (or as stored when it maps to
    // nothing). Each name is mapped once per thread and then remembered.
    static std::string_view storedForMatching(std::string_view stored, std::string& scratch) {
        return isASCII(stored) ? stored : mappedForMatching(stored, scratch);
    }

    // Asked for every target of every tab: looks for a byte above ASCII a word at a time.
    static bool isASCII(std::string_view text) {
        std::uint64_t bits = 0;
        if (text.size() >= 8) {
            // Whole words, the last one overlapping the one before.
            for (std::size_t i = 0; i < text.size(); i += 8) {
                std::uint64_t word = 0;
                std::memcpy(&word, text.data() + std::min(i, text.size() - 8), 8);
                bits |= word;
            }
        } else {
            for (char c : text) bits |= static_cast<unsigned char>(c);
        }
        return (bits & 0x8080808080808080ULL) == 0;
    }

private:
    static std::string_view mappedForMatching(std::string_view stored, std::string& scratch);
};

} // namespace corve
