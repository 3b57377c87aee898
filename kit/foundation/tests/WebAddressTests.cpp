#include "kit/foundation/Url.hpp"
#include "kit/foundation/WebAddress.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using corve::URL;
using corve::WebAddress;

namespace {

// What a browser's address bar shows for each text, worked out from the URL standard by hand
// (none: the browser refuses it). Each result read again gives itself.
TEST(WebAddress, ReadsAsTheURLStandardDoes) {
    struct Case {
        const char* text;
        std::optional<std::string> read;
    };
    const Case cases[] = {
        {"https://example.com/a?b=c#d", "https://example.com/a?b=c"},
        {" \t\x01https://Example.COM/ \x1f", "https://example.com/"},
        {"ht\ttps://exa\nmple.com/p\ra/", "https://example.com/pa/"},
        {"HTTPS:\\\\example.com\\a\\b", "https://example.com/a/b"},
        {"https:example.com", "https://example.com/"},
        {"https:////example.com//x", "https://example.com//x"},
        {"https://u:p@a@example.com:443/", "https://example.com/"},
        {"https://example.com\\@evil.test/", "https://example.com/@evil.test/"},
        {"http://example.com:0080/", "http://example.com/"},
        {"http://example.com:8080\\x", "http://example.com:8080/x"},
        {"http://example.com:/x", "http://example.com/x"},
        {"wss://example.com:443/", "wss://example.com/"},
        {"ftp://example.com:21/", "ftp://example.com/"},
        // hosts
        {"https://ex%61mple.com/", "https://example.com/"},
        {"https://faß.ExAmPlE/", "https://xn--fa-hia.example/"},
        {"https://b\xC3\xBC"
         "cher.example/",
         "https://xn--bcher-kva.example/"},
        {"https://xn--bcher-kva.example/", "https://xn--bcher-kva.example/"},
        {"https://example.com./", "https://example.com./"},
        {"https://a-.example/", "https://a-.example/"}, // no hyphen checks
        {"http://0x7f.1/", "http://127.0.0.1/"},
        {"http://2130706433/", "http://127.0.0.1/"},
        {"http://0177.0.0.01/", "http://127.0.0.1/"},
        {"http://127.1./", "http://127.0.0.1/"},
        {"http://0x/", "http://0.0.0.0/"},
        {"http://[0:0:0:0:0:0:0:1]/", "http://[::1]/"},
        {"http://[1:0:0:2:0:0:0:3]/", "http://[1:0:0:2::3]/"},
        {"http://[::FFFF:127.0.0.1]/", "http://[::ffff:7f00:1]/"},
        {"http://[1:2:3:4:5:6:7:8]:81/", "http://[1:2:3:4:5:6:7:8]:81/"},
        // paths and queries
        {"https://e.com/a/./b/../../c/%2e%2E/d/.%2E/e", "https://e.com/e"},
        {"https://e.com/a/..", "https://e.com/"},
        {"https://e.com/a/.", "https://e.com/a/"},
        {"https://e.com/../../x", "https://e.com/x"},
        {"https://e.com/a b/%zz/\xC3\xA9<>\"`{}?q= '\"<>`#f",
         "https://e.com/a%20b/%zz/%C3%A9%3C%3E%22%60%7B%7D?q=%20%27%22%3C%3E`"},
        {"https://e.com?", "https://e.com/?"},
        // refused
        {"https://exa mple.com/", std::nullopt},
        {"https://example.com:65536/", std::nullopt},
        {"https://example.com:8o/", std::nullopt},
        {"https:///", std::nullopt},
        {"https://user@/", std::nullopt},
        {"https://:443/", std::nullopt},
        {"https://ex%25ample.com/", std::nullopt},
        {"https://exa%00mple.com/", std::nullopt},
        {"https://xn--a.example/", std::nullopt}, // not valid punycode
        {"https://\xFF.example/", std::nullopt},
        {"http://1.2.3.4.5/", std::nullopt},
        {"http://127.0.0.256/", std::nullopt},
        {"http://0x100000000/", std::nullopt},
        {"http://1.0x/", "http://1.0.0.0/"},
        {"http://09.1/", std::nullopt},
        {"http://[::1/", std::nullopt},
        {"http://[::1]x/", std::nullopt},
        {"http://[1:2:3:4:5:6:7:8:9]/", std::nullopt},
        {"http://[::1.2.3]/", std::nullopt},
        {"http://[a]b.com/", std::nullopt},
        // other schemes are not web addresses here
        {"file:///etc/passwd", std::nullopt},
        {"javascript://example.com/%0Aalert(1)", std::nullopt},
        {"about:blank", std::nullopt},
        {"example.com/path", std::nullopt},
        {"//example.com/", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto address = WebAddress::read(c.text);
        const auto text = address ? std::optional<std::string>(address->text()) : std::nullopt;
        EXPECT_EQ(text, c.read) << c.text;
        if (address) {
            EXPECT_EQ(WebAddress::read(address->text()), address) << c.text;
        }
    }
}

TEST(WebAddress, KeepsPortAndSchemeApart) {
    const auto address = WebAddress::read("HTTP://user@Example.com:8080/a?q");
    ASSERT_TRUE(address);
    EXPECT_EQ(address->scheme, "http");
    EXPECT_EQ(address->host, "example.com");
    EXPECT_EQ(address->port, 8080);
    EXPECT_EQ(address->path, "/a");
    EXPECT_EQ(address->query, "q");
}

// The URL keeps the text it was read from, so an address goes back to a browser as it came.
TEST(WebAddress, URLKeepsItsTextExactly) {
    for (const char* text : {"https://example.com/a%zz b?q=\xC3\xBC", "http://a.com:0080", "HTTPS://Example.com/",
                             "  https://example.com/", "https://example.com:8080\\x", "https:\\\\example.com\\x",
                             "mailto:someone@example.com"}) {
        const auto url = URL::parse(text);
        ASSERT_TRUE(url) << text;
        EXPECT_EQ(url->string(), text);
        EXPECT_EQ(URL::parse(url->string()), url) << text;
    }
    // Text the components refuse takes the browser's reading of it.
    EXPECT_EQ(URL::parse("  https://example.com:8080\\x ")->components().percentEncodedHost(), "example.com");
    EXPECT_EQ(URL::parse("  https://example.com:8080\\x ")->components().port(), 8080);
    EXPECT_FALSE(URL::parse("http://a.com:99999/"));
    EXPECT_FALSE(URL::parse("  mailto:x"));
}

} // namespace
