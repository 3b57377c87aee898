/*
 * Checks the mapping between JSON text and C++ values through two sample records that list their
 * fields in jsonFields(). Decoding goes from text to a typed value and reports the key path of
 * what it refuses; encoding goes the other way and refuses numbers JSON cannot express. Required
 * and optional fields, enums, ids, dates, lists, sets and maps are covered. Integers outside the
 * target's range are clamped, while fractions and wrong types are errors.
 */
#include "kit/foundation/Json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

using namespace corve;
using corve::json::Decoder;
using corve::json::Json;

namespace {

// An enum joins the mapping through the two free functions that follow, which are found through
// its namespace.
enum class Flavor { plain, fancy };
std::string_view rawValue(Flavor f) { return f == Flavor::plain ? "plain" : "fancy"; }
// The unused second parameter selects the overload for this enum, since a return type alone
// cannot. An empty result becomes a DecodingError at the field's path, as the "salty" case shows.
std::optional<Flavor> fromRawValue(std::string_view raw, std::type_identity<Flavor>) {
    if (raw == "plain") return Flavor::plain;
    if (raw == "fancy") return Flavor::fancy;
    return std::nullopt;
}

struct Inner {
    std::int64_t count = 0;
    std::optional<double> weight;
    friend bool operator==(const Inner&, const Inner&) = default;
    // Ties each key to a member. A field() key must be present with a proper value; an optional()
    // key may be missing or null, but a value of the wrong type is still an error.
    static constexpr auto jsonFields() {
        return std::tuple{json::field("count", &Inner::count), json::optional("weight", &Inner::weight)};
    }
};

// Nests Inner in a list so that paths through an index can be tested, and holds one member for
// each special kind of value: enum, id and date.
struct Outer {
    std::string name;
    std::optional<std::string> note;
    std::vector<Inner> items;
    Flavor flavor = Flavor::plain;
    std::optional<UUID> id;
    std::optional<Date> when;
    friend bool operator==(const Outer&, const Outer&) = default;
    static constexpr auto jsonFields() {
        return std::tuple{json::field("name", &Outer::name),   json::optional("note", &Outer::note),
                          json::field("items", &Outer::items), json::field("flavor", &Outer::flavor),
                          json::optional("id", &Outer::id),    json::optional("when", &Outer::when)};
    }
};

std::string errorPath(const std::string& text) {
    try {
        json::decodeText<Outer>(text);
    } catch (const DecodingError& e) {
        return e.path();
    }
    // Differs from every expected path, so a text that decodes by mistake fails its row instead of
    // passing as an empty path.
    return "<decoded>";
}

} // namespace

// Paths join keys with "." and give list positions from 0: in the row with 2.5 the first item is
// fine and the second fails, hence "items[1].count". An error at the top level or in the syntax
// has no key to name, so its path is empty.
TEST(Json, RejectsBadRequiredValuesWithTheKeyPath) {
    struct Case {
        const char* text;
        const char* path;
    };
    const Case cases[] = {
        {R"({"items":[],"flavor":"plain"})", "name"},                                               // missing
        {R"({"name":null,"items":[],"flavor":"plain"})", "name"},                                   // null
        {R"({"name":3,"items":[],"flavor":"plain"})", "name"},                                      // wrong type
        {R"({"name":"a","items":[{"count":1},{"count":2.5}],"flavor":"plain"})", "items[1].count"}, // fractional
        {R"({"name":"a","items":[{"count":"1"}],"flavor":"plain"})", "items[0].count"},
        {R"({"name":"a","items":[{}],"flavor":"plain"})", "items[0].count"},
        {R"({"name":"a","items":[7],"flavor":"plain"})", "items[0]"}, // not an object
        {R"({"name":"a","items":{},"flavor":"plain"})", "items"},
        {R"({"name":"a","items":[],"flavor":"salty"})", "flavor"},        // unknown raw value
        {R"({"name":"a","items":[],"flavor":"plain","note":5})", "note"}, // optional, wrong type
        {R"({"name":"a","items":[],"flavor":"plain","id":"not-a-uuid"})", "id"},
        {R"({"name":"a","items":[{"count":1,"weight":true}],"flavor":"plain"})", "items[0].weight"},
        {R"([1,2])", ""},
        {R"({"name":"a",)", ""}, // malformed
    };
    for (const auto& c : cases) EXPECT_EQ(errorPath(c.text), c.path) << c.text;
}

TEST(Json, OptionalsAndUnknownKeys) {
    // Unknown keys are skipped at both levels, "extra" inside an item and "future" outside, so
    // data with added keys still decodes.
    const auto value = json::decodeText<Outer>(
        R"({"name":"a","note":null,"items":[{"count":3.0,"extra":[1]}],"flavor":"fancy","future":{"x":1}})");
    EXPECT_EQ(value.name, "a");
    EXPECT_FALSE(value.note.has_value());
    ASSERT_EQ(value.items.size(), 1u);
    EXPECT_EQ(value.items[0].count, 3); // an integral float is an integer
    EXPECT_FALSE(value.items[0].weight.has_value());
    EXPECT_EQ(value.flavor, Flavor::fancy);

    // Absent optionals are left out, never written as null.
    const Json written = json::encode(value);
    EXPECT_FALSE(written.contains("note"));
    EXPECT_FALSE(written.contains("id"));
    EXPECT_FALSE(written["items"][0].contains("weight"));
    // Searching the whole text finds a null at any depth, beyond the keys checked above.
    EXPECT_EQ(written.dump().find("null"), std::string::npos);
}

TEST(Json, RoundTrip) {
    // The second item has no weight, so the trip must bring back an absent optional as absent and
    // not as zero.
    Outer value{"n", "a note", {{1, 0.5}, {-2, std::nullopt}}, Flavor::fancy, UUID::random(), Date{12345.25}};
    EXPECT_EQ(json::decodeText<Outer>(json::encodeText(value)), value);
}

// 9223372036854775808 is one more than the signed maximum and still fits an unsigned 64-bit
// integer; a plain cast would wrap it to a negative number. The limit is that of the target type,
// so 5000000000 stops at 2147483647 for 32 bits and -5 becomes 0 when unsigned.
TEST(Json, IntegersSaturate) {
    const std::pair<const char*, std::int64_t> cases[] = {
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"9223372036854775808", std::numeric_limits<std::int64_t>::max()},
        {"18446744073709551616", std::numeric_limits<std::int64_t>::max()}, // parsed as a float
        {"1e300", std::numeric_limits<std::int64_t>::max()},
        {"-1e300", std::numeric_limits<std::int64_t>::min()},
        {"-0", 0},
        {"1E2", 100},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(json::decodeText<std::int64_t>(text), expected) << text;
    EXPECT_EQ(json::decodeText<std::int32_t>("5000000000"), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(json::decodeText<std::uint32_t>("-5"), 0u);
    // Clamping is for range only: a fraction is not rounded, and true does not count as 1.
    EXPECT_THROW(json::decodeText<std::int64_t>("0.5"), DecodingError);
    EXPECT_THROW(json::decodeText<std::int64_t>("true"), DecodingError);
    // NaN lies on neither side of the range, so it becomes 0, while an infinity goes to the limit
    // on its side.
    EXPECT_EQ(json::saturatingCast<std::int64_t>(std::nan("")), 0);
    EXPECT_EQ(json::saturatingCast<std::int64_t>(INFINITY), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(json::saturatingCast<std::int32_t>(-1e10), std::numeric_limits<std::int32_t>::min());
}

TEST(Json, NonFiniteNumbersRefuseToEncode) {
    Outer value{"n",           std::nullopt, {{1, std::nullopt}, {2, std::numeric_limits<double>::infinity()}},
                Flavor::plain, std::nullopt, std::nullopt};
    try {
        json::encodeText(value);
        FAIL() << "encoded a non-finite number";
    } catch (const EncodingError& e) {
        // Encoding paths name the keys without a list index, unlike the decoding paths above.
        EXPECT_EQ(e.path(), "items.weight");
    }
    // The infinite weight has to go first, so that the NaN date is the only thing left that can
    // throw.
    value.items[1].weight.reset();
    value.when = Date{std::nan("")};
    EXPECT_THROW(json::encodeText(value), EncodingError);
}

TEST(Json, CollectionsAndMaps) {
    // A repeated element is merged, not refused.
    EXPECT_EQ(json::decodeText<std::set<std::int64_t>>("[2,2,3]"), (std::set<std::int64_t>{2, 3}));

    const std::map<std::string, std::vector<std::string>> byName{{"1.0", {"a", "b"}}, {"2.0", {}}};
    // A text key may contain a dot and is still written as one plain key of an object.
    EXPECT_EQ(json::encodeText(byName), R"({"1.0":["a","b"],"2.0":[]})");

    // Maps keyed by anything but text alternate key and value in one array.
    const UUID id = UUID::random();
    const std::unordered_map<UUID, std::int64_t> byId{{id, 7}};
    const Json written = json::encode(byId);
    ASSERT_TRUE(written.is_array());
    EXPECT_EQ(written[0], id.uuidString());
    EXPECT_EQ(written[1], 7);
    // The extra parentheses keep the preprocessor from splitting the macro's argument at the comma
    // between the template arguments.
    EXPECT_EQ((json::decode<std::unordered_map<UUID, std::int64_t>>(written)), byId);
    // "x" is not an id and has no value after it, so it cannot form a pair.
    EXPECT_THROW((json::decodeText<std::unordered_map<UUID, std::int64_t>>(R"(["x"])")), DecodingError);
}
