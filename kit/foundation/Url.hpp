#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corve {

// One "name=value" pair of a query. A piece without "=" has no value; "+" is never a space.
struct URLQueryItem {
    std::string name;
    std::optional<std::string> value;

    friend bool operator==(const URLQueryItem&, const URLQueryItem&) = default;
};

// The parts of a URL reference (RFC 3986), kept percent-encoded; the plain getters decode.
//
// Parsing splits the text into scheme, user info, host, port, path, query and fragment. Bytes that
// may not stand in a component (spaces, non-ASCII, a stray "%", brackets outside an IP literal …)
// are percent-encoded on the way in, so every stored part is valid. Host names are taken as bytes:
// there is no IDN conversion. A "?" with nothing after it is an empty query, which is not the same
// as no query; the same holds for "#" and for "//" with an empty host.
class URLComponents {
public:
    URLComponents() = default;

    // Not resolved against a base. None when the text has no usable structure: a scheme with a
    // character a scheme may not hold, a port that is not 0-65535, a malformed IP literal, or a
    // relative path whose first segment holds ":".
    static std::optional<URLComponents> parse(std::string_view text);

    // The text these parts make, or none when they make no URL: a path that does not begin with
    // "/" after a host, a path beginning with "//" without a host, or a first path segment with
    // ":" in a reference that has neither scheme nor host.
    std::optional<std::string> string() const;

    const std::optional<std::string>& scheme() const { return scheme_; }
    // False (and nothing changes) unless the text is a valid scheme: a letter, then letters,
    // digits, "+", "-" or ".".
    [[nodiscard]] bool setScheme(std::optional<std::string_view> scheme);

    std::optional<std::string> user() const;
    std::optional<std::string> password() const;
    const std::optional<std::string>& percentEncodedUser() const { return user_; }
    const std::optional<std::string>& percentEncodedPassword() const { return password_; }
    void setUser(std::optional<std::string_view> user);
    void setPassword(std::optional<std::string_view> password);

    // The decoded host. An IP literal keeps its brackets ("[::1]").
    std::optional<std::string> host() const;
    const std::optional<std::string>& percentEncodedHost() const { return host_; }
    // Encodes what a host name may not hold; a bracketed IP literal is taken as it stands.
    void setHost(std::optional<std::string_view> host);
    // False (and nothing changes) when the text is not a valid encoded host.
    [[nodiscard]] bool setPercentEncodedHost(std::optional<std::string_view> host);

    std::optional<int> port() const { return port_; }
    // False (and nothing changes) outside 0-65535.
    [[nodiscard]] bool setPort(std::optional<std::int64_t> port);

    // The decoded path; empty when there is none.
    std::string path() const;
    const std::string& percentEncodedPath() const { return path_; }
    void setPath(std::string_view path);
    [[nodiscard]] bool setPercentEncodedPath(std::string_view path);

    std::optional<std::string> query() const;
    const std::optional<std::string>& percentEncodedQuery() const { return query_; }
    void setQuery(std::optional<std::string_view> query);
    [[nodiscard]] bool setPercentEncodedQuery(std::optional<std::string_view> query);

    // The query split on "&", each piece at its first "=", names and values decoded. An empty
    // query gives an empty list; no query gives none.
    std::optional<std::vector<URLQueryItem>> queryItems() const;
    std::optional<std::vector<URLQueryItem>> percentEncodedQueryItems() const;
    // Encodes names and values for a query ("&", "=" and "#" in names, "&" and "#" in values,
    // and everything a query may not hold). "+" stays "+". An empty list makes an empty query.
    void setQueryItems(const std::optional<std::vector<URLQueryItem>>& items);

    std::optional<std::string> fragment() const;
    const std::optional<std::string>& percentEncodedFragment() const { return fragment_; }
    void setFragment(std::optional<std::string_view> fragment);
    [[nodiscard]] bool setPercentEncodedFragment(std::optional<std::string_view> fragment);

    // True when the reference has an authority part ("//"): any of user, password, host or port.
    bool hasAuthority() const;

    friend bool operator==(const URLComponents&, const URLComponents&) = default;

private:
    std::optional<std::string> scheme_;
    std::optional<std::string> user_;
    std::optional<std::string> password_;
    std::optional<std::string> host_;
    std::optional<int> port_;
    std::string path_;
    std::optional<std::string> query_;
    std::optional<std::string> fragment_;
};

// A parsed URL reference together with its text.
class URL {
public:
    // The text is kept exactly as given, so an address read from a browser goes back to it
    // unchanged. The components are the text's own; when they would not parse or rebuild, an
    // address a browser still opens (a web address with spaces around it, a "\" after a port …)
    // takes the components of the browser's reading. None when neither reading accepts the text.
    static std::optional<URL> parse(std::string_view text);
    // A "file://" URL for an absolute file-system path (characters a path may not hold encoded).
    static URL fileURL(std::string_view absolutePath);
    // None when the components make no URL.
    static std::optional<URL> fromComponents(const URLComponents& components);

    // The text parsed, or the text the components make.
    const std::string& string() const { return text_; }
    const URLComponents& components() const { return components_; }

    const std::optional<std::string>& scheme() const { return components_.scheme(); }
    std::optional<std::string> host() const { return components_.host(); }
    const std::optional<std::string>& percentEncodedHost() const { return components_.percentEncodedHost(); }
    std::string path() const { return components_.path(); }
    std::optional<std::string> query() const { return components_.query(); }

    // The last non-empty segment of the decoded path ("/a/b/" → "b"); "/" for the root path;
    // empty when there is no path.
    std::string lastPathComponent() const;
    // The path with one more segment (encoded as a path segment, "/" kept as a separator);
    // a trailing "/" of the path is not doubled. Query and fragment stay.
    URL appendingPathComponent(std::string_view component) const;

    friend bool operator==(const URL& a, const URL& b) { return a.text_ == b.text_; }

private:
    URL(URLComponents components, std::string text) : components_(std::move(components)), text_(std::move(text)) {}

    URLComponents components_;
    std::string text_;
};

// Decodes every well-formed "%XX"; a "%" not followed by two hex digits stays as it is.
std::string percentDecoded(std::string_view text);

} // namespace corve
