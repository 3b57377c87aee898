/*
 * Checks the account code that works on plain values: error wording, the name shown for a user,
 * profile clean-up, JSON and date handling, and how a reply or bundle setting becomes an error,
 * base address or user agent. Inputs are built in place or decoded from JSON literals, and results
 * are compared whole where the types allow it. The tests share no state, so their order doesn't
 * matter. Several are tables, where a new rule usually needs only a new row.
 */
#include <gtest/gtest.h>

#include "Corve/account/APIClient.hpp"
#include "Corve/account/AccountRecords.hpp"
#include "Corve/shell/BundleInfo.hpp"

#include <cmath>
#include <limits>

using namespace corve;

TEST(AccountTexts, ErrorsAndServerCodes) {
    struct Case {
        AccountError error;
        // Empty optional means there is nothing to show, which differs from an empty string: the
        // "odd" row expects "" because the server's message is passed on even when blank.
        std::optional<std::string> text;
    };
    // Known server errors get fixed wording, so "slow down" and "x" never appear, while the 502
    // and "odd" rows show the server's message unchanged.
    const std::vector<Case> cases{
        {AccountError::server(429, "rate_limited", "slow down"), "Too many tries. Wait a moment, then try again."},
        {AccountError::server(502, "http_502", "Request failed."), "Request failed."},
        {AccountError::server(400, "clerk_form_identifier_exists", "x"),
         "This email already has a Stillwend account. Sign in the way you did before."},
        {AccountError::server(400, "odd", ""), ""},
        {AccountError::notConfigured("Sign-in"), "Sign-in isn't set up yet."},
        {AccountError::hardcoreBlockRunning("You can do this when this block ends at 21:30."),
         "You can do this when this block ends at 21:30."},
        {AccountError::offline(), "Stillwend can't reach the internet. Check your connection and try again."},
        {AccountError::unauthorized(), "You've been signed out. Sign in to continue."},
        {AccountError::sessionUnavailable(), "Stillwend couldn't confirm your sign-in. Sign in again to continue."},
        {AccountError::invalidResponse(), "Something went wrong on our side. Try again in a moment."},
        {AccountError::cancelled(), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.errorDescription(), c.text) << c.error.code();
        // what() can't express a missing text, so the cancelled error reads as "" here although
        // its description is nullopt.
        EXPECT_EQ(std::string(c.error.what()), c.text.value_or(""));
    }
}

TEST(AccountTexts, DisplayName) {
    const auto profile = [](std::optional<std::string> name) { return AccountProfile{std::move(name), {}, {}, {}}; };
    struct Case {
        std::optional<std::string> server;
        std::optional<AccountProfile> profile;
        std::optional<std::string> shown;
    };
    // The profile's name is used only when the server sent none. In the third row "" still beats
    // "Bo", and is then shown as no name at all; testing for emptiness first would wrongly give
    // "Bo".
    const std::vector<Case> cases{
        {"Ana", profile("Bo"), "Ana"},
        {std::nullopt, profile("Bo"), "Bo"},
        {"", profile("Bo"), std::nullopt}, // an empty name from the server counts as sent
        {std::nullopt, profile(std::nullopt), std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto user = AccountUser::make(MeResponse::User{"u1", "a@b.c", c.server, std::nullopt}, c.profile);
        EXPECT_EQ(user.name, c.shown);
        EXPECT_EQ(user.id, "u1");
        EXPECT_EQ(user.email, "a@b.c");
    }
}

TEST(AccountProfile, SanitisingTrimsAndCutsByCharactersSeenNotBytes) {
    AccountProfile p;
    p.name = "  Ana\n";
    p.goal = std::string(250, 'g');
    EXPECT_EQ(p.sanitized().name, "Ana");
    EXPECT_EQ(p.sanitized().goal, std::string(200, 'g'));

    p.name = "   ";
    EXPECT_EQ(p.sanitized().name, ""); // kept, empty

    // 81 family emoji (several code points each) and flags: cut at 80 whole characters.
    std::string family;
    // Three people and two joiners make one visible character of 5 code points, 18 bytes in UTF-8.
    // Counting bytes or code points would cut far too early, possibly inside an emoji.
    for (int i = 0; i < 81; ++i) family += "\U0001F468\u200D\U0001F469\u200D\U0001F467";
    const auto cut = *AccountProfile{family, {}, {}, {}}.sanitized().name;
    // Dividing first gives the bytes in one emoji: 1458 / 81 * 80 = 1440, the length of 80 whole
    // ones.
    EXPECT_EQ(cut, family.substr(0, family.size() / 81 * 80));
    // A letter and its combining accent count as one, so 2 characters here span 3 code points.
    EXPECT_EQ(prefixGraphemes("e\u0301te\u0301", 2), "e\u0301t");
}

TEST(AccountJSON, ProfilesAndCacheFiles) {
    // Missing answers and plan read as empty and are written back; no name or goal members.
    const auto profile = json::decodeText<AccountProfile>(R"({"name":null})");
    EXPECT_EQ(profile, AccountProfile{});
    EXPECT_EQ(json::encodeText(profile), R"({"answers":{},"plan":{}})");

    EXPECT_NO_THROW(json::decodeText<CachedAccount>(R"({"profilePending":false})"));
    // Only profilePending is required, as the line above shows. An unknown provider fails the
    // whole decode instead of reading as absent, and so does a root that isn't an object.
    for (const char* bad : {R"({})", R"({"profilePending":false,"provider":"github"})", R"([])"})
        EXPECT_THROW(json::decodeText<CachedAccount>(bad), DecodingError) << bad;
    // The unknown "extra" member is ignored, and a user without an email still decodes.
    const auto cached = json::decodeText<CachedAccount>(
        R"({"me":{"user":{"id":"u1","name":"Ana"}},"provider":"apple","profilePending":true,"profileOwner":"u1","extra":1})");
    EXPECT_EQ(cached.me->user.id, "u1");
    EXPECT_EQ(cached.provider, SignInProvider::apple);
    EXPECT_EQ(json::decodeText<CachedAccount>(json::encodeText(cached)), cached);

    // A number with no JSON form refuses to encode rather than writing null.
    AccountProfile infinite;
    infinite.answers["hours"] = JSONValue::number(std::numeric_limits<double>::infinity());
    EXPECT_THROW(json::encodeText(infinite), EncodingError);
}

TEST(AccountJSON, AnyValue) {
    const auto read = [](const char* text) { return json::decodeText<JSONValue>(text); };
    EXPECT_EQ(read("1"), JSONValue::number(1));
    // Numbers and booleans stay distinct kinds, so 1 never equals true.
    EXPECT_NE(read("1"), JSONValue::boolean(true));
    EXPECT_EQ(read(R"("1")"), JSONValue::string("1"));
    EXPECT_EQ(read(R"([1,"a",null])"), JSONValue::array({JSONValue::number(1), JSONValue::string("a"), JSONValue()}));
    EXPECT_EQ(read(R"({"a":{"b":[true]}})"),
              JSONValue::object({{"a", JSONValue::object({{"b", JSONValue::array({JSONValue::boolean(true)})}})}}));
    // Member order doesn't affect equality for objects, but element order does for arrays.
    EXPECT_EQ(read(R"({"a":1,"b":2})"), read(R"({"b":2,"a":1})"));
    EXPECT_NE(read("[1,2]"), read("[2,1]"));
    EXPECT_EQ(json::encodeText(read(R"({"a":[1.5,null,"x",false]})")), R"({"a":[1.5,null,"x",false]})");
}

TEST(AccountJSON, Dates) {
    const auto withFraction = parseISO8601Date("2025-03-01T09:30:00.250Z");
    const auto without = parseISO8601Date("2025-03-01T09:30:00Z");
    // Must be an ASSERT: the lines below dereference both optionals.
    ASSERT_TRUE(withFraction && without);
    EXPECT_DOUBLE_EQ(withFraction->timeIntervalSince(*without), 0.25);
    EXPECT_EQ(encodeISO8601Date(*withFraction), "2025-03-01T09:30:00.250Z");
    // Three fraction digits are written even when zero, so text read without a fraction comes back
    // longer.
    EXPECT_EQ(encodeISO8601Date(*without), "2025-03-01T09:30:00.000Z");
    // Dates count seconds from the start of 2001 in UTC, not from the Unix epoch of 1970.
    EXPECT_EQ(encodeISO8601Date(Date{0}), "2001-01-01T00:00:00.000Z");
    // In order: no time, a day that doesn't exist and must not roll into March, no zone, and a dot
    // without digits.
    for (const char* bad : {"2025-03-01", "2025-02-30T00:00:00Z", "2025-03-01T09:30:00", "2025-03-01T09:30:00.Z"})
        EXPECT_FALSE(parseISO8601Date(bad)) << bad;

    const auto document = json::parse(R"({"at":"2025-03-01"})");
    // Caught by hand because the reason and path are checked too; without FAIL, a call that didn't
    // throw would pass unnoticed.
    try {
        decodeISO8601Date(*json::Decoder(document).member("at"));
        FAIL() << "a day alone is not a date";
    } catch (const DecodingError& e) {
        EXPECT_EQ(e.reason(), "Not an ISO 8601 date: 2025-03-01");
        EXPECT_EQ(e.path(), "at");
    }
}

TEST(AccountServer, StatusMapping) {
    struct Case {
        int status;
        const char* body;
        AccountError expected;
    };
    // A 401 ignores its body. Otherwise the body counts only if it holds both code and message:
    // the 404 row has a code alone, so "gone" is dropped and the code is built from the status,
    // http_404.
    const std::vector<Case> cases{
        {401, R"({"error":{"code":"expired","message":"Log in"}})", AccountError::unauthorized()},
        {500, R"({"error":{"code":"internal_error","message":"M"}})", AccountError::server(500, "internal_error", "M")},
        {503, "<html>busy</html>", AccountError::server(503, "http_503", "Request failed.")},
        {404, R"({"error":{"code":"gone"}})", AccountError::server(404, "http_404", "Request failed.")},
        {429, "", AccountError::server(429, "http_429", "Request failed.")},
    };
    for (const auto& c : cases) EXPECT_EQ(APIClient::error(c.status, c.body), c.expected) << c.status;
}

TEST(AccountServer, BaseAddresses) {
    struct Case {
        const char* info;
        std::string base;
    };
    const std::string fallback(BundleInfo::kDefaultAPIOrigin);
    // Outer spaces and a trailing slash go, but a path such as /v2 stays. Plain http is accepted
    // for the two loopback hosts, and unusable values give the default instead of an error.
    const std::vector<Case> cases{
        {R"({"CorveAPIBaseURL":" https://api.example.com/ "})", "https://api.example.com"},
        {R"({"CorveAPIBaseURL":"https://api.example.com/v2"})", "https://api.example.com/v2"},
        {R"({"CorveAPIBaseURL":"http://127.0.0.1:8080"})", "http://127.0.0.1:8080"},
        {R"({"CorveAPIBaseURL":"http://localhost:8080/"})", "http://localhost:8080"},
        {R"({"CorveAPIBaseURL":"http://api.example.com"})", fallback}, // the token would go in clear
        {R"({"CorveAPIBaseURL":"/ /"})", fallback},
        {R"({"CorveAPIBaseURL":42})", fallback},
        {R"({})", fallback},
    };
    for (const auto& c : cases) EXPECT_EQ(APIClient::baseURL(BundleInfo::fromJSON(c.info)), c.base) << c.info;
    EXPECT_EQ(APIClient::userAgent(BundleInfo::fromJSON(R"({"CFBundleShortVersionString":"1.4.2"})")),
              "Corve/1.4.2 macOS");
    // A missing version becomes 0, so the header keeps its shape.
    EXPECT_EQ(APIClient::userAgent(BundleInfo::fromJSON("{}")), "Corve/0 macOS");
}
