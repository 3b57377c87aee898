/*
 * Splits URL text into components, edits them and joins them again. URLComponents holds each
 * textual part percent-encoded: parse encodes what is not allowed and keeps existing escapes,
 * plain setters encode decoded text, the setPercentEncoded ones accept only text that is already
 * valid, and plain getters decode on the way out. The setters do not compare components with each
 * other; string does, and gives nothing for a combination that would read back differently. URL is
 * built only from components that string accepts, with WebAddress as a second reading for text
 * that does not parse.
 */
#include "kit/foundation/Url.hpp"

#include "kit/foundation/WebAddress.hpp"

#include <algorithm>
#include <array>

namespace corve {
namespace {

// Which ASCII bytes may stand unencoded in each component.
enum CharClass : std::uint8_t {
    kUnreserved = 1 << 0, // ALPHA DIGIT - . _ ~
    kSubDelim = 1 << 1,   // ! $ & ' ( ) * + , ; =
    kColon = 1 << 2,
    kAt = 1 << 3,
    kSlash = 1 << 4,
    kQuestion = 1 << 5,
};

// Each listed byte gets exactly one class. The rest stay 0 and so are encoded in every component,
// among them "%", "#", "[", "]", space and the bytes from 0x80 up.
constexpr std::array<std::uint8_t, 256> makeClasses() {
    std::array<std::uint8_t, 256> table{};
    for (int c = 'a'; c <= 'z'; ++c) table[static_cast<std::size_t>(c)] = kUnreserved;
    for (int c = 'A'; c <= 'Z'; ++c) table[static_cast<std::size_t>(c)] = kUnreserved;
    for (int c = '0'; c <= '9'; ++c) table[static_cast<std::size_t>(c)] = kUnreserved;
    for (char c : std::string_view("-._~")) table[static_cast<unsigned char>(c)] = kUnreserved;
    for (char c : std::string_view("!$&'()*+,;=")) table[static_cast<unsigned char>(c)] = kSubDelim;
    table[':'] = kColon;
    table['@'] = kAt;
    table['/'] = kSlash;
    table['?'] = kQuestion;
    return table;
}

constexpr std::array<std::uint8_t, 256> kClasses = makeClasses();

struct Allowed {
    std::uint8_t classes;
    std::string_view except{}; // bytes of those classes that must still be encoded

    bool contains(unsigned char c) const {
        return (kClasses[c] & classes) != 0 && except.find(static_cast<char>(c)) == std::string_view::npos;
    }
};

constexpr Allowed kUserAllowed{kUnreserved | kSubDelim};
constexpr Allowed kPasswordAllowed{kUnreserved | kSubDelim | kColon};
constexpr Allowed kHostAllowed{kUnreserved | kSubDelim};
constexpr Allowed kIPLiteralAllowed{kUnreserved | kSubDelim | kColon};
constexpr Allowed kPathAllowed{kUnreserved | kSubDelim | kColon | kAt | kSlash};
constexpr Allowed kQueryAllowed{kUnreserved | kSubDelim | kColon | kAt | kSlash | kQuestion};
// A name must not hold a bare "&" or "=", as splitQuery cuts there. A value may keep "=", since
// only the first one splits: "a=b=c" gives name "a" and value "b=c".
constexpr Allowed kQueryNameAllowed{kUnreserved | kSubDelim | kColon | kAt | kSlash | kQuestion, "&="};
constexpr Allowed kQueryValueAllowed{kUnreserved | kSubDelim | kColon | kAt | kSlash | kQuestion, "&"};
constexpr Allowed kPathSegmentFirstAllowed{kUnreserved | kSubDelim | kAt | kSlash};

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

// Two more bytes must follow i, so a "%" or "%4" at the end of the text is not an escape.
bool isEscapeAt(std::string_view text, std::size_t i) {
    return i + 2 < text.size() && text[i] == '%' && isHex(text[i + 1]) && isHex(text[i + 2]);
}

// Writes one byte as "%" and two upper-case digits. Multi-byte UTF-8 is escaped byte by byte, so
// C3 A9 becomes "%C3%A9".
void appendEscaped(std::string& out, unsigned char c) {
    static constexpr char digits[] = "0123456789ABCDEF";
    out += '%';
    out += digits[c >> 4];
    out += digits[c & 0xF];
}

// Encodes every byte that is not allowed. With keepEscapes, a well-formed "%XX" already in the
// text stays as it is (parsing); without, every "%" is encoded (setting a decoded value).
std::string encode(std::string_view text, Allowed allowed, bool keepEscapes) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // With keepEscapes "%41" stays and "%zz" becomes "%25zz"; without it "%41" becomes
        // "%2541".
        if (keepEscapes && isEscapeAt(text, i)) {
            out.append(text.substr(i, 3));
            i += 2;
        } else if (allowed.contains(c)) {
            out += static_cast<char>(c);
        } else {
            appendEscaped(out, c);
        }
    }
    return out;
}

// The gate for the setPercentEncoded setters. Unlike encode it repairs nothing: a stray "%" or a
// byte outside the set refuses the whole text. Empty text passes.
bool isValidEncoded(std::string_view text, Allowed allowed) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%') {
            if (!isEscapeAt(text, i)) return false;
            i += 2;
        } else if (!allowed.contains(static_cast<unsigned char>(text[i]))) {
            return false;
        }
    }
    return true;
}

bool isValidScheme(std::string_view s) {
    if (s.empty()) return false;
    const auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!alpha(s.front())) return false;
    for (char c : s) {
        if (!alpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

// "[" … "]" with nothing a bracketed address may not hold.
bool isValidIPLiteral(std::string_view s) {
    // Checks the brackets and the bytes between them, not the grammar of an address. Brackets are
    // outside kHostAllowed, so callers must test for a literal before using encode, which would
    // escape them.
    return s.size() >= 2 && s.front() == '[' && s.back() == ']' &&
           isValidEncoded(s.substr(1, s.size() - 2), kIPLiteralAllowed);
}

// Tells two kinds of missing port apart: empty digits give nullopt with ok true, so "host:" is
// accepted and loses its colon when rebuilt; a non-digit or a value above 65535 gives nullopt with
// ok false.
std::optional<int> parsePort(std::string_view digits, bool& ok) {
    ok = true;
    if (digits.empty()) return std::nullopt;
    long value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') {
            ok = false;
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
        // Checked after every digit, so value cannot overflow however many follow: "99999999999"
        // stops at 99999.
        if (value > 65535) {
            ok = false;
            return std::nullopt;
        }
    }
    return static_cast<int>(value);
}

std::optional<std::string> decoded(const std::optional<std::string>& s) {
    if (!s) return std::nullopt;
    return percentDecoded(*s);
}

std::string_view firstSegment(std::string_view path) { return path.substr(0, path.find('/')); }

// Splits first and decodes each piece afterwards, so an escaped "%26" or "%3D" stays inside its
// name or value. "a=1&&b=" gives "a" with "1", an empty name with no value, and "b" with an empty
// value. "+" is kept as it is.
std::vector<URLQueryItem> splitQuery(std::string_view query, bool decode) {
    std::vector<URLQueryItem> items;
    if (query.empty()) return items;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = query.find('&', start);
        const std::string_view piece = query.substr(start, end == std::string_view::npos ? query.npos : end - start);
        URLQueryItem item;
        const std::size_t eq = piece.find('=');
        const std::string_view name = piece.substr(0, eq);
        item.name = decode ? percentDecoded(name) : std::string(name);
        if (eq != std::string_view::npos) {
            const std::string_view value = piece.substr(eq + 1);
            item.value = decode ? percentDecoded(value) : std::string(value);
        }
        items.push_back(std::move(item));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return items;
}

} // namespace

// Decodes once, left to right: "%2541" gives "%41", not "A". A "%" that starts no escape is
// copied. The result may hold any byte, even NUL or ill-formed UTF-8.
std::string percentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isEscapeAt(text, i)) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::optional<URLComponents> URLComponents::parse(std::string_view text) {
    URLComponents c;
    std::string_view rest = text;

    // Only a ":" that comes before any "/", "?" or "#" ends a scheme, so "/a:b" has none, while
    // "localhost:8080" reads as scheme "localhost" and path "8080".
    const std::size_t delimiter = rest.find_first_of(":/?#");
    if (delimiter != std::string_view::npos && delimiter > 0 && rest[delimiter] == ':') {
        const std::string_view scheme = rest.substr(0, delimiter);
        if (!isValidScheme(scheme)) return std::nullopt;
        c.scheme_ = std::string(scheme);
        rest.remove_prefix(delimiter + 1);
    }

    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        const std::size_t end = rest.find_first_of("/?#");
        std::string_view authority = rest.substr(0, end);
        rest.remove_prefix(authority.size());

        // The last "@" ends the user info: an "@" before it can only belong to a password.
        const std::size_t at = authority.rfind('@');
        if (at != std::string_view::npos) {
            const std::string_view userInfo = authority.substr(0, at);
            const std::size_t colon = userInfo.find(':');
            c.user_ = encode(userInfo.substr(0, colon), kUserAllowed, true);
            if (colon != std::string_view::npos) {
                c.password_ = encode(userInfo.substr(colon + 1), kPasswordAllowed, true);
            }
            authority.remove_prefix(at + 1);
        }

        std::string_view portText;
        bool hasPortColon = false;
        if (!authority.empty() && authority.front() == '[') {
            const std::size_t close = authority.find(']');
            if (close == std::string_view::npos) return std::nullopt;
            const std::string_view literal = authority.substr(0, close + 1);
            if (!isValidIPLiteral(literal)) return std::nullopt;
            c.host_ = std::string(literal);
            const std::string_view after = authority.substr(close + 1);
            if (!after.empty()) {
                if (after.front() != ':') return std::nullopt;
                hasPortColon = true;
                portText = after.substr(1);
            }
        } else {
            const std::size_t colon = authority.find(':');
            c.host_ = encode(authority.substr(0, colon), kHostAllowed, true);
            if (colon != std::string_view::npos) {
                hasPortColon = true;
                portText = authority.substr(colon + 1);
            }
        }
        if (hasPortColon) {
            bool ok = true;
            c.port_ = parsePort(portText, ok);
            if (!ok) return std::nullopt;
        }
    }

    const std::size_t pathEnd = rest.find_first_of("?#");
    c.path_ = encode(rest.substr(0, pathEnd), kPathAllowed, true);
    rest.remove_prefix(std::min(rest.size(), pathEnd));

    // rest now starts with "?" or "#", or is empty, so a "?" after "#" belongs to the fragment.
    // "?" alone gives an empty query, which is distinct from none.
    if (!rest.empty() && rest.front() == '?') {
        rest.remove_prefix(1);
        const std::size_t queryEnd = rest.find('#');
        c.query_ = encode(rest.substr(0, queryEnd), kQueryAllowed, true);
        rest.remove_prefix(std::min(rest.size(), queryEnd));
    }
    if (!rest.empty() && rest.front() == '#') {
        c.fragment_ = encode(rest.substr(1), kQueryAllowed, true);
    }

    // "a:b" without a scheme would read back as a scheme.
    if (!c.scheme_ && !c.hasAuthority() && firstSegment(c.path_).find(':') != std::string_view::npos) {
        // Only text that begins with ":" gets this far; any other colon in the first segment was
        // taken as the end of a scheme above.
        return std::nullopt;
    }
    return c;
}

// Tests presence, not content: an empty host still counts and makes string write "//".
bool URLComponents::hasAuthority() const { return user_ || password_ || host_ || port_; }

std::optional<std::string> URLComponents::string() const {
    const bool authority = hasAuthority();
    // These three combinations would read back as something else. Host "h" with path "x" would
    // become host "hx", path "//x" without an authority would become host "x", and path "a:b"
    // alone would become scheme "a".
    if (authority && !path_.empty() && path_.front() != '/') return std::nullopt;
    if (!authority && path_.substr(0, 2) == "//") return std::nullopt;
    if (!scheme_ && !authority && firstSegment(path_).find(':') != std::string::npos) return std::nullopt;

    std::string out;
    if (scheme_) {
        out += *scheme_;
        out += ':';
    }
    if (authority) {
        out += "//";
        if (user_ || password_) {
            out += user_.value_or("");
            if (password_) {
                out += ':';
                out += *password_;
            }
            out += '@';
        }
        out += host_.value_or("");
        if (port_) {
            out += ':';
            out += std::to_string(*port_);
        }
    }
    out += path_;
    if (query_) {
        out += '?';
        out += *query_;
    }
    if (fragment_) {
        out += '#';
        out += *fragment_;
    }
    return out;
}

bool URLComponents::setScheme(std::optional<std::string_view> scheme) {
    if (scheme && !isValidScheme(*scheme)) return false;
    scheme_ = scheme ? std::optional<std::string>(*scheme) : std::nullopt;
    return true;
}

std::optional<std::string> URLComponents::user() const { return decoded(user_); }
std::optional<std::string> URLComponents::password() const { return decoded(password_); }

// As in the other plain setters, the argument is decoded text, so "%" is data and becomes "%25";
// text that is already encoded would be encoded twice. nullopt removes the component, while an
// empty view leaves it present and empty.
void URLComponents::setUser(std::optional<std::string_view> user) {
    user_ = user ? std::optional<std::string>(encode(*user, kUserAllowed, false)) : std::nullopt;
}

void URLComponents::setPassword(std::optional<std::string_view> password) {
    password_ = password ? std::optional<std::string>(encode(*password, kPasswordAllowed, false)) : std::nullopt;
}

std::optional<std::string> URLComponents::host() const {
    // A literal is returned undecoded, so an escape inside the brackets stays valid when the
    // result is given back to setHost.
    if (host_ && isValidIPLiteral(*host_)) return host_;
    return decoded(host_);
}

void URLComponents::setHost(std::optional<std::string_view> host) {
    if (!host) {
        host_.reset();
    } else if (isValidIPLiteral(*host)) {
        host_ = std::string(*host);
    } else {
        host_ = encode(*host, kHostAllowed, false);
    }
}

bool URLComponents::setPercentEncodedHost(std::optional<std::string_view> host) {
    if (host && !isValidIPLiteral(*host) && !isValidEncoded(*host, kHostAllowed)) return false;
    host_ = host ? std::optional<std::string>(*host) : std::nullopt;
    return true;
}

bool URLComponents::setPort(std::optional<std::int64_t> port) {
    if (port && (*port < 0 || *port > 65535)) return false;
    port_ = port ? std::optional<int>(static_cast<int>(*port)) : std::nullopt;
    return true;
}

std::string URLComponents::path() const { return percentDecoded(path_); }

void URLComponents::setPath(std::string_view path) { path_ = encode(path, kPathAllowed, false); }

bool URLComponents::setPercentEncodedPath(std::string_view path) {
    if (!isValidEncoded(path, kPathAllowed)) return false;
    path_ = std::string(path);
    return true;
}

std::optional<std::string> URLComponents::query() const { return decoded(query_); }

void URLComponents::setQuery(std::optional<std::string_view> query) {
    query_ = query ? std::optional<std::string>(encode(*query, kQueryAllowed, false)) : std::nullopt;
}

bool URLComponents::setPercentEncodedQuery(std::optional<std::string_view> query) {
    if (query && !isValidEncoded(*query, kQueryAllowed)) return false;
    query_ = query ? std::optional<std::string>(*query) : std::nullopt;
    return true;
}

std::optional<std::vector<URLQueryItem>> URLComponents::queryItems() const {
    if (!query_) return std::nullopt;
    return splitQuery(*query_, true);
}

std::optional<std::vector<URLQueryItem>> URLComponents::percentEncodedQueryItems() const {
    if (!query_) return std::nullopt;
    return splitQuery(*query_, false);
}

// nullopt removes the query, whereas an empty list leaves an empty one, so string still writes
// "?". Names and values are encoded before joining: "a&b" becomes "a%26b", and the "&" added here
// stays the only separator between items.
void URLComponents::setQueryItems(const std::optional<std::vector<URLQueryItem>>& items) {
    if (!items) {
        query_.reset();
        return;
    }
    std::string query;
    for (std::size_t i = 0; i < items->size(); ++i) {
        const URLQueryItem& item = (*items)[i];
        if (i > 0) query += '&';
        query += encode(item.name, kQueryNameAllowed, false);
        if (item.value) {
            query += '=';
            query += encode(*item.value, kQueryValueAllowed, false);
        }
    }
    query_ = std::move(query);
}

std::optional<std::string> URLComponents::fragment() const { return decoded(fragment_); }

void URLComponents::setFragment(std::optional<std::string_view> fragment) {
    fragment_ = fragment ? std::optional<std::string>(encode(*fragment, kQueryAllowed, false)) : std::nullopt;
}

bool URLComponents::setPercentEncodedFragment(std::optional<std::string_view> fragment) {
    if (fragment && !isValidEncoded(*fragment, kQueryAllowed)) return false;
    fragment_ = fragment ? std::optional<std::string>(*fragment) : std::nullopt;
    return true;
}

std::optional<URL> URL::parse(std::string_view text) {
    auto components = URLComponents::parse(text);
    if (!components || !components->string()) {
        const auto web = WebAddress::read(text);
        if (!web) return std::nullopt;
        // The browser's reading is plain URL text, which always parses and rebuilds.
        components = URLComponents::parse(web->text());
        if (!components || !components->string()) return std::nullopt;
    }
    // The URL is given the caller's text even when the components came from the WebAddress
    // reading, so the two can differ.
    return URL(std::move(*components), std::string(text));
}

std::optional<URL> URL::fromComponents(const URLComponents& components) {
    auto text = components.string();
    if (!text) return std::nullopt;
    return URL(components, std::move(*text));
}

URL URL::fileURL(std::string_view absolutePath) {
    URLComponents c;
    (void)c.setScheme("file");
    c.setHost("");
    std::string path(absolutePath);
    if (path.empty() || path.front() != '/') path.insert(path.begin(), '/');
    // setPath takes decoded text, so "?", "#" and "%" in a file name are escaped and do not end
    // the path.
    c.setPath(path);
    // A host is present and the path begins with "/": these components always make a URL.
    return *fromComponents(c);
}

std::string URL::lastPathComponent() const {
    std::string_view path = components_.percentEncodedPath();
    if (path.empty()) return {};
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    if (path == "/") return "/";
    // Decoding follows the split, so "/a/b%2Fc" gives "b/c". With no "/" rfind gives npos, and
    // adding 1 wraps to 0, which takes the whole path.
    return percentDecoded(path.substr(path.rfind('/') + 1));
}

URL URL::appendingPathComponent(std::string_view component) const {
    const std::string& path = components_.percentEncodedPath();
    const bool bare = path.empty() && !components_.hasAuthority();
    // A bare relative reference must not start with "//" or carry ":" in its first segment.
    if (bare) {
        while (component.size() > 1 && component.substr(0, 2) == "//") component.remove_prefix(1);
    }
    std::string segment =
        encode(component, bare && !components_.scheme() ? kPathSegmentFirstAllowed : kPathAllowed, false);

    std::string joined = path;
    // A slash is added where both sides lack one and dropped where both have one: "/a" with "b"
    // and "/a/" with "/b" both give "/a/b". An empty component turns "/a" into "/a/".
    if (joined.empty()) {
        if (components_.hasAuthority() && (segment.empty() || segment.front() != '/')) joined.push_back('/');
    } else if (joined.back() != '/') {
        if (segment.empty() || segment.front() != '/') joined += '/';
    } else if (!segment.empty() && segment.front() == '/') {
        segment.erase(segment.begin());
    }
    joined += segment;

    URLComponents c = components_;
    (void)c.setPercentEncodedPath(joined);
    if (auto url = fromComponents(c)) return *url;
    // Reached when the joined path cannot make a URL. Path "/" with component "//x" and no
    // authority joins to "//x", which string refuses, so the URL comes back unchanged.
    return *this;
}

} // namespace corve
