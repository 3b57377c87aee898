#include "kit/foundation/Url.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using corve::URL;
using corve::URLComponents;
using corve::URLQueryItem;

namespace {

using OptString = std::optional<std::string>;

struct ParseCase {
    const char* input;
    OptString scheme;
    OptString user;     // percent-encoded
    OptString password; // percent-encoded
    OptString host;     // percent-encoded
    std::optional<int> port;
    std::string path;   // percent-encoded
    OptString query;    // percent-encoded
    OptString fragment; // percent-encoded
    std::string rebuilt;
};

const std::nullopt_t none = std::nullopt;

TEST(URLComponents, ParsesTrickyInputs) {
    const std::vector<ParseCase> cases = {
        {"https://user:p%40ss@Example.com:8443/a%20b/c?q=1+2&r=%26#frag", "https", "user", "p%40ss", "Example.com",
         8443, "/a%20b/c", "q=1+2&r=%26", "frag", "https://user:p%40ss@Example.com:8443/a%20b/c?q=1+2&r=%26#frag"},
        {"example.com/path?x", none, none, none, none, none, "example.com/path", "x", none, "example.com/path?x"},
        {"http://a.com/?", "http", none, none, "a.com", none, "/", "", none, "http://a.com/?"},
        {"http://a.com/", "http", none, none, "a.com", none, "/", none, none, "http://a.com/"},
        {"http://a.com/#", "http", none, none, "a.com", none, "/", none, "", "http://a.com/#"},
        {"http://ex%61mple.com/%7Euser/%2F", "http", none, none, "ex%61mple.com", none, "/%7Euser/%2F", none, none,
         "http://ex%61mple.com/%7Euser/%2F"},
        // Bytes a component may not hold are encoded on the way in; a stray "%" too.
        {"http://a.com/ b/%zz?q= ü#x y", "http", none, none, "a.com", none, "/%20b/%25zz", "q=%20%C3%BC", "x%20y",
         "http://a.com/%20b/%25zz?q=%20%C3%BC#x%20y"},
        {"http://bücher.de/", "http", none, none, "b%C3%BCcher.de", none, "/", none, none, "http://b%C3%BCcher.de/"},
        {"http://u@h@i.com/", "http", "u%40h", none, "i.com", none, "/", none, none, "http://u%40h@i.com/"},
        {"http://[::1]:80/x", "http", none, none, "[::1]", 80, "/x", none, none, "http://[::1]:80/x"},
        {"http://a.com:/x", "http", none, none, "a.com", none, "/x", none, none, "http://a.com/x"},
        {"http://a.com:0080", "http", none, none, "a.com", 80, "", none, none, "http://a.com:80"},
        {"file:///tmp/x", "file", none, none, "", none, "/tmp/x", none, none, "file:///tmp/x"},
        {"mailto:a@b.com", "mailto", none, none, none, none, "a@b.com", none, none, "mailto:a@b.com"},
        {"//host/p", none, none, none, "host", none, "/p", none, none, "//host/p"},
        {"http://a.com?a/b#c?d/e", "http", none, none, "a.com", none, "", "a/b", "c?d/e", "http://a.com?a/b#c?d/e"},
        {"", none, none, none, none, none, "", none, none, ""},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.input);
        const auto parsed = URLComponents::parse(c.input);
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(parsed->scheme(), c.scheme);
        EXPECT_EQ(parsed->percentEncodedUser(), c.user);
        EXPECT_EQ(parsed->percentEncodedPassword(), c.password);
        EXPECT_EQ(parsed->percentEncodedHost(), c.host);
        EXPECT_EQ(parsed->port(), c.port);
        EXPECT_EQ(parsed->percentEncodedPath(), c.path);
        EXPECT_EQ(parsed->percentEncodedQuery(), c.query);
        EXPECT_EQ(parsed->percentEncodedFragment(), c.fragment);
        EXPECT_EQ(parsed->string(), c.rebuilt);
        const auto again = URLComponents::parse(c.rebuilt);
        ASSERT_TRUE(again.has_value());
        EXPECT_EQ(*again, *parsed);
    }
}

TEST(URLComponents, RefusesTextWithoutUsableStructure) {
    for (const char* input : {"http://a.com:99999/", "http://a.com:8x/", "http://a:b:c/", "1http://x", "a b:c/", ":x",
                              "http://[::1/", "http://[::1]x/", "http://[a b]/"}) {
        EXPECT_FALSE(URLComponents::parse(input).has_value()) << input;
    }
}

TEST(URLComponents, DecodesEachComponent) {
    const auto c = URLComponents::parse("https://us%20er:p%40ss@ex%61mple.com/a%20b/%2Fc?q=%C3%BC+x#f%23");
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->user(), "us er");
    EXPECT_EQ(c->password(), "p@ss");
    EXPECT_EQ(c->host(), "example.com");
    EXPECT_EQ(c->path(), "/a b//c");
    EXPECT_EQ(c->query(), "q=\xC3\xBC+x");
    EXPECT_EQ(c->fragment(), "f#");
    EXPECT_EQ(URLComponents::parse("http://[fe80::1]/")->host(), "[fe80::1]");
    EXPECT_EQ(URLComponents::parse("no-host")->host(), std::nullopt);
}

TEST(URLComponents, QueryItemsSplitOnAmpersandThenFirstEquals) {
    const auto c = URLComponents::parse("http://a/?a=1&b=&c&=d&e=f=g&h=1+2&i=%2B%26&&");
    ASSERT_TRUE(c.has_value());
    const std::vector<URLQueryItem> expected = {
        {"a", "1"}, {"b", ""}, {"c", none}, {"", "d"}, {"e", "f=g"}, {"h", "1+2"}, {"i", "+&"}, {"", none}, {"", none},
    };
    EXPECT_EQ(c->queryItems(), expected);
    EXPECT_EQ(c->percentEncodedQueryItems()->at(6), (URLQueryItem{"i", "%2B%26"}));

    EXPECT_EQ(URLComponents::parse("http://a/?")->queryItems(), std::vector<URLQueryItem>{});
    EXPECT_EQ(URLComponents::parse("http://a/")->queryItems(), std::nullopt);
}

TEST(URLComponents, SettingQueryItemsEncodesNamesAndValues) {
    auto c = *URLComponents::parse("http://a.com/p?old=1#f");
    const std::vector<URLQueryItem> items = {
        {"url", "https://x.com/a?b=c&d=e+f#g"},
        {"k&=", none},
        {"sp ace", "%"},
        {"", ""},
    };
    c.setQueryItems(items);
    EXPECT_EQ(c.percentEncodedQuery(), "url=https://x.com/a?b=c%26d=e+f%23g&k%26%3D&sp%20ace=%25&=");
    EXPECT_EQ(c.queryItems(), items);
    EXPECT_EQ(c.string(), "http://a.com/p?url=https://x.com/a?b=c%26d=e+f%23g&k%26%3D&sp%20ace=%25&=#f");

    c.setQueryItems(std::vector<URLQueryItem>{});
    EXPECT_EQ(c.string(), "http://a.com/p?#f");
    c.setQueryItems(std::nullopt);
    EXPECT_EQ(c.string(), "http://a.com/p#f");
}

TEST(URLComponents, ReplacingTheHostKeepsTheRest) {
    auto c = *URLComponents::parse("https://me:pw@old.example:8080/p%20q?x=1+2#frag");
    c.setHost("new.example");
    EXPECT_EQ(c.string(), "https://me:pw@new.example:8080/p%20q?x=1+2#frag");
    c.setHost("a b:c");
    EXPECT_EQ(c.percentEncodedHost(), "a%20b%3Ac");
    EXPECT_EQ(c.host(), "a b:c");
    c.setHost("[::1]");
    EXPECT_EQ(c.string(), "https://me:pw@[::1]:8080/p%20q?x=1+2#frag");
}

TEST(URLComponents, SettersRefuseInvalidEncodedTextAndRebuildRefusesBrokenShapes) {
    auto c = *URLComponents::parse("http://a.com/p");
    EXPECT_FALSE(c.setPercentEncodedHost("a b"));
    EXPECT_FALSE(c.setPercentEncodedPath("/a%zz"));
    EXPECT_FALSE(c.setPercentEncodedQuery("a#b"));
    EXPECT_FALSE(c.setScheme("1x"));
    EXPECT_FALSE(c.setPort(65536));
    EXPECT_FALSE(c.setPort(-1));
    EXPECT_EQ(c.string(), "http://a.com/p");

    ASSERT_TRUE(c.setPercentEncodedPath("relative"));
    EXPECT_EQ(c.string(), std::nullopt) << "a path after a host must begin with /";

    URLComponents bare;
    bare.setPath("//x");
    EXPECT_EQ(bare.string(), std::nullopt);
    bare.setPath("a:b");
    EXPECT_EQ(bare.string(), std::nullopt);
    ASSERT_TRUE(bare.setScheme("urn"));
    EXPECT_EQ(bare.string(), "urn:a:b");
}

TEST(URL, LastPathComponent) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"http://a/b/c", "c"},
        {"http://a/b/c/", "c"},
        {"http://a/", "/"},
        {"http://a", ""},
        {"http://a/b%20c%2Fd", "b c/d"},
        {"file:///tmp/corve-blocked.html?url=x", "corve-blocked.html"},
        {"rel", "rel"},
    };
    for (const auto& [input, last] : cases) {
        EXPECT_EQ(URL::parse(input)->lastPathComponent(), last) << input;
    }
}

TEST(URL, AppendingPathComponent) {
    const std::vector<std::tuple<const char*, const char*, const char*>> cases = {
        {"http://a", "b", "http://a/b"},
        {"http://a/x/", "b c", "http://a/x/b%20c"},
        {"http://a/x?q=1#f", "y", "http://a/x/y?q=1#f"},
        {"http://a/x", "/y/z", "http://a/x/y/z"},
        {"", "a:b", "a%3Ab"},
        {"", "//x", "/x"},
    };
    for (const auto& [base, component, expected] : cases) {
        EXPECT_EQ(URL::parse(base)->appendingPathComponent(component).string(), expected) << base << " + " << component;
    }
    const URL file = URL::fileURL("/home/me/.local/share/Corve/Block Page");
    EXPECT_EQ(file.string(), "file:///home/me/.local/share/Corve/Block%20Page");
    EXPECT_EQ(file.appendingPathComponent("corve-blocked.html").path(),
              "/home/me/.local/share/Corve/Block Page/corve-blocked.html");
}

} // namespace
