#pragma once

// Strict JSON coding shared by every stored record.
//
// Rules (the same for every file the system reads or writes):
//   - a required key that is missing, null or of the wrong type → DecodingError naming the key path;
//   - an optional key that is missing or null → absent; present with the wrong type → DecodingError;
//   - keys a record does not know are ignored;
//   - absent optionals are never written (no null);
//   - integers are read only from integral JSON numbers (3 and 3.0, not 3.5) and saturate at the
//     target type's range;
//   - non-finite numbers refuse to encode (EncodingError), so a writer leaves its file as it was.
//
// A record opts in with two members:
//
//   struct TimeOfDay {
//       std::int64_t hour = 0, minute = 0;
//       static TimeOfDay fromJson(const json::Decoder& d) {
//           return {d.required<std::int64_t>("hour"), d.required<std::int64_t>("minute")};
//       }
//       nlohmann::json toJson() const {
//           json::ObjectEncoder e;
//           e.set("hour", hour);
//           e.set("minute", minute);
//           return e.take();
//       }
//   };
//
// and is then read and written with json::decodeText<T>(text) / json::encodeText(value), or nested in
// other records with d.required<T>(key), d.optional<T>(key), e.set(key, value).
//
// Built-in forms: bool; integer types; double; std::string; Date (seconds since 2001 as a number);
// UUID (upper-case text; either case read); enumerations with rawValue()/fromRawValue() (their raw
// string; an unknown string is a DecodingError); std::vector (array); std::set/std::unordered_set
// (array in no particular order, duplicates collapse when read); std::map/std::unordered_map with
// std::string keys (object) or any other key (array alternating key and value). Other types
// specialize json::Coder<T>.

#include "kit/foundation/Date.hpp"
#include "kit/foundation/Errors.hpp"
#include "kit/foundation/Uuid.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace corve::json {

using Json = nlohmann::json;

// A JSON value being decoded, with the key path that led to it (for error messages). A Decoder
// refers to the JSON it reads: keep the document alive while decoding.
class Decoder {
public:
    explicit Decoder(const Json& value) : value_(&value) {}

    const Json& json() const { return *value_; }
    // The key path, such as "rules[2].schedule.end"; empty at the top level.
    const std::string& path() const { return path_; }

    bool isNull() const { return value_->is_null(); }

    // Throws DecodingError at this path.
    [[noreturn]] void fail(const std::string& reason) const;

    // This value as T; DecodingError when it has another type.
    template <class T>
    T get() const;

    // Member access on an object value. A non-object value is a DecodingError.
    template <class T>
    T required(std::string_view key) const;
    template <class T>
    std::optional<T> optional(std::string_view key) const;
    // The member itself, for hand-written decoding; nothing when missing or null.
    std::optional<Decoder> member(std::string_view key) const;
    bool contains(std::string_view key) const;

    // Element access on an array value. A non-array value is a DecodingError.
    std::size_t size() const;
    Decoder element(std::size_t index) const;
    template <class T>
    std::vector<T> elements() const;

    // Iterates the members of an object value: fn(std::string_view key, const Decoder& value).
    template <class Fn>
    void forEachMember(Fn&& fn) const;

    // The object itself (DecodingError when this is not an object).
    const Json::object_t& object() const;

private:
    Decoder(const Json& value, std::string path) : value_(&value), path_(std::move(path)) {}
    Decoder child(const Json& value, std::string_view key) const;
    Decoder child(const Json& value, std::size_t index) const;
    const Json* find(std::string_view key) const;

    const Json* value_;
    std::string path_;
};

// How a T is read from and written to JSON. Specialize for types without fromJson/toJson members.
//   static T decode(const Decoder&);
//   static Json encode(const T&);   // may throw EncodingError
template <class T, class Enable = void>
struct Coder;

template <class T>
concept Record = requires(const Decoder& d, const T& value) {
    { T::fromJson(d) } -> std::same_as<T>;
    { value.toJson() } -> std::same_as<Json>;
};

// Values stored as raw strings, in either of two forms:
//   - a class type with `std::string_view rawValue() const` and
//     `static std::optional<T> fromRawValue(std::string_view)`;
//   - an enum type with free functions beside it, found by argument-dependent lookup:
//     `std::string_view rawValue(E)` and `std::optional<E> fromRawValue(std::string_view, std::type_identity<E>)`.
// An unknown raw string is a DecodingError; records that replace unknown values read the string
// themselves (d.optional<std::string>(key)) and map it.
template <class T>
concept RawValueType = requires(const T& value, std::string_view raw) {
    { value.rawValue() } -> std::convertible_to<std::string_view>;
    { T::fromRawValue(raw) } -> std::same_as<std::optional<T>>;
};
template <class T>
concept RawValueEnum = std::is_enum_v<T> && requires(T value, std::string_view raw) {
    { rawValue(value) } -> std::convertible_to<std::string_view>;
    { fromRawValue(raw, std::type_identity<T>{}) } -> std::same_as<std::optional<T>>;
};

template <class T>
Json encode(const T& value) {
    return Coder<T>::encode(value);
}

// Builds a JSON object key by key. Absent optionals are left out; a non-finite number anywhere
// below a key throws EncodingError with the key in its path.
class ObjectEncoder {
public:
    template <class T>
    void set(std::string_view key, const T& value) {
        put(key, [&] { return Coder<T>::encode(value); });
    }
    template <class T>
    void set(std::string_view key, const std::optional<T>& value) {
        if (value) set(key, *value);
    }
    // A value already in JSON form.
    void setJson(std::string_view key, Json value) { object_[std::string(key)] = std::move(value); }

    Json take() { return std::move(object_); }

private:
    template <class Make>
    void put(std::string_view key, Make&& make) {
        try {
            object_[std::string(key)] = make();
        } catch (const EncodingError& e) {
            const std::string& below = e.path();
            std::string path(key);
            if (!below.empty()) path += (below.front() == '[' ? "" : ".") + below;
            throw EncodingError(std::move(path), e.reason());
        }
    }
    Json object_ = Json::object();
};

// Parses and decodes a whole document; malformed JSON or a bad record → DecodingError.
Json parse(std::string_view text);
template <class T>
T decode(const Json& json) {
    return Decoder(json).get<T>();
}
template <class T>
T decodeText(std::string_view text) {
    return decode<T>(parse(text));
}

// Compact UTF-8 text of a value; EncodingError when it holds a non-finite number.
template <class T>
std::string encodeText(const T& value) {
    return encode(value).dump();
}
// Indented form for files a person may read.
template <class T>
std::string encodePretty(const T& value) {
    return encode(value).dump(2);
}

// Saturating conversion of a finite double to an integer type (NaN gives 0). For stored numbers
// outside the JSON decoding path.
template <std::integral I>
I saturatingCast(double value) {
    if (std::isnan(value)) return 0;
    // The bounds as doubles: min is a power of two (exact); max + 1 is too.
    constexpr double lo = static_cast<double>(std::numeric_limits<I>::min());
    constexpr double hiExclusive = static_cast<double>(std::numeric_limits<I>::max() / 2 + 1) * 2.0;
    if (value < lo) return std::numeric_limits<I>::min();
    if (value >= hiExclusive) return std::numeric_limits<I>::max();
    return static_cast<I>(value);
}

// ---------------------------------------------------------------------------------------------
// Implementation of the templates.

template <class T>
T Decoder::get() const {
    return Coder<T>::decode(*this);
}

template <class T>
T Decoder::required(std::string_view key) const {
    const Json* found = find(key);
    if (!found) throw DecodingError(child(*value_, key).path(), "required key is missing");
    if (found->is_null()) child(*found, key).fail("required key is null");
    return child(*found, key).get<T>();
}

template <class T>
std::optional<T> Decoder::optional(std::string_view key) const {
    const Json* found = find(key);
    if (!found || found->is_null()) return std::nullopt;
    return child(*found, key).get<T>();
}

template <class T>
std::vector<T> Decoder::elements() const {
    const std::size_t n = size();
    std::vector<T> out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) out.push_back(element(i).get<T>());
    return out;
}

template <class Fn>
void Decoder::forEachMember(Fn&& fn) const {
    for (const auto& [key, value] : object()) {
        const Decoder d = child(value, std::string_view(key));
        fn(std::string_view(key), d);
    }
}

// Records with fromJson/toJson.
template <Record T>
struct Coder<T> {
    static T decode(const Decoder& d) {
        d.object();  // a record is always an object
        return T::fromJson(d);
    }
    static Json encode(const T& value) { return value.toJson(); }
};

template <>
struct Coder<bool> {
    static bool decode(const Decoder& d) {
        if (!d.json().is_boolean()) d.fail("expected a boolean");
        return d.json().get<bool>();
    }
    static Json encode(bool value) { return value; }
};

template <std::integral I>
    requires(!std::same_as<I, bool>)
struct Coder<I> {
    static I decode(const Decoder& d) {
        const Json& j = d.json();
        if (j.is_number_unsigned()) {
            const auto v = j.get<std::uint64_t>();
            if (v > static_cast<std::uint64_t>(std::numeric_limits<I>::max())) return std::numeric_limits<I>::max();
            return static_cast<I>(v);
        }
        if (j.is_number_integer()) {
            const auto v = j.get<std::int64_t>();
            if constexpr (std::is_signed_v<I>) {
                if (v < static_cast<std::int64_t>(std::numeric_limits<I>::min())) return std::numeric_limits<I>::min();
                if (v > static_cast<std::int64_t>(std::numeric_limits<I>::max())) return std::numeric_limits<I>::max();
            } else {
                if (v < 0) return 0;
            }
            return static_cast<I>(v);
        }
        if (j.is_number_float()) {
            const double v = j.get<double>();
            if (!std::isfinite(v) || std::trunc(v) != v) d.fail("expected an integer");
            return saturatingCast<I>(v);
        }
        d.fail("expected an integer");
    }
    static Json encode(I value) { return value; }
};

template <>
struct Coder<double> {
    static double decode(const Decoder& d) {
        if (!d.json().is_number()) d.fail("expected a number");
        return d.json().get<double>();
    }
    static Json encode(double value) {
        if (!std::isfinite(value)) throw EncodingError({}, "non-finite number");
        return value;
    }
};

template <>
struct Coder<std::string> {
    static std::string decode(const Decoder& d) {
        if (!d.json().is_string()) d.fail("expected a string");
        return d.json().get_ref<const std::string&>();
    }
    static Json encode(const std::string& value) { return value; }
};

template <>
struct Coder<Date> {
    static Date decode(const Decoder& d) { return Date{Coder<double>::decode(d)}; }
    static Json encode(Date value) { return Coder<double>::encode(value.secondsSinceReferenceDate); }
};

template <>
struct Coder<UUID> {
    static UUID decode(const Decoder& d) {
        const auto id = UUID::fromString(Coder<std::string>::decode(d));
        if (!id) d.fail("expected a UUID");
        return *id;
    }
    static Json encode(const UUID& value) { return value.uuidString(); }
};

template <RawValueType T>
    requires(!Record<T>)
struct Coder<T> {
    static T decode(const Decoder& d) {
        const std::string raw = Coder<std::string>::decode(d);
        auto value = T::fromRawValue(raw);
        if (!value) d.fail("unknown value \"" + raw + "\"");
        return std::move(*value);
    }
    static Json encode(const T& value) { return std::string(std::string_view(value.rawValue())); }
};

template <RawValueEnum E>
struct Coder<E> {
    static E decode(const Decoder& d) {
        const std::string raw = Coder<std::string>::decode(d);
        const auto value = fromRawValue(std::string_view(raw), std::type_identity<E>{});
        if (!value) d.fail("unknown value \"" + raw + "\"");
        return *value;
    }
    static Json encode(E value) { return std::string(std::string_view(rawValue(value))); }
};

template <class T, class A>
struct Coder<std::vector<T, A>> {
    static std::vector<T, A> decode(const Decoder& d) {
        auto items = d.elements<T>();
        return std::vector<T, A>(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
    }
    static Json encode(const std::vector<T, A>& value) {
        Json out = Json::array();
        for (const auto& item : value) out.push_back(Coder<T>::encode(item));
        return out;
    }
};

namespace detail {
template <class S>
struct SetCoder {
    using T = typename S::value_type;
    static S decode(const Decoder& d) {
        S out;
        const std::size_t n = d.size();
        for (std::size_t i = 0; i < n; ++i) out.insert(d.element(i).get<T>());
        return out;
    }
    static Json encode(const S& value) {
        Json out = Json::array();
        for (const auto& item : value) out.push_back(Coder<T>::encode(item));
        return out;
    }
};

template <class M>
struct MapCoder {
    using K = typename M::key_type;
    using V = typename M::mapped_type;
    static M decode(const Decoder& d) {
        M out;
        if constexpr (std::is_same_v<K, std::string>) {
            d.forEachMember([&](std::string_view key, const Decoder& value) {
                out.insert_or_assign(std::string(key), value.template get<V>());
            });
        } else {
            const std::size_t n = d.size();
            if (n % 2 != 0) d.fail("expected an array of alternating keys and values");
            for (std::size_t i = 0; i < n; i += 2)
                out.insert_or_assign(d.element(i).get<K>(), d.element(i + 1).get<V>());
        }
        return out;
    }
    static Json encode(const M& value) {
        if constexpr (std::is_same_v<K, std::string>) {
            Json out = Json::object();
            for (const auto& [k, v] : value) out[k] = Coder<V>::encode(v);
            return out;
        } else {
            Json out = Json::array();
            for (const auto& [k, v] : value) {
                out.push_back(Coder<K>::encode(k));
                out.push_back(Coder<V>::encode(v));
            }
            return out;
        }
    }
};
} // namespace detail

template <class T, class C, class A>
struct Coder<std::set<T, C, A>> : detail::SetCoder<std::set<T, C, A>> {};
template <class T, class H, class E, class A>
struct Coder<std::unordered_set<T, H, E, A>> : detail::SetCoder<std::unordered_set<T, H, E, A>> {};
template <class K, class V, class C, class A>
struct Coder<std::map<K, V, C, A>> : detail::MapCoder<std::map<K, V, C, A>> {};
template <class K, class V, class H, class E, class A>
struct Coder<std::unordered_map<K, V, H, E, A>> : detail::MapCoder<std::unordered_map<K, V, H, E, A>> {};

} // namespace corve::json
