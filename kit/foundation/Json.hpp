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
// A record lists its keys once, in a static member function, and that list drives both reading
// and writing:
//
//   struct TimeOfDay {
//       std::int64_t hour = 0, minute = 0;
//       static constexpr auto jsonFields() {
//           return std::tuple{json::field("hour", &TimeOfDay::hour), json::field("minute", &TimeOfDay::minute)};
//       }
//   };
//
// It is then read and written with json::decodeText<T>(text) / json::encodeText(value), or nested in
// other records. Reading starts from a default-constructed record and reads the keys in list order
// (so the first bad key in that order is the one reported); writing writes every key the list names.
// The kinds of entry:
//   field(key, &T::m)           required key;
//   optional(key, &T::m)        std::optional member: missing or null → none, none is not written;
//   defaulted(key, &T::m)       missing or null keeps the member's default; always written;
//   lenient(key, &T::m)         a raw-value enumeration; anything but a known raw string, of whatever
//                               type, keeps the default; always written;
//   withLegacy(key, &T::m, legacyKey, fromLegacy, toLegacy)
//                               the key wins; the older key is read only when the key is missing or
//                               null, and always written, derived from the member;
//   afterDecoding<T>(fn)        fn(T&) once every key has been read (normalisation, indexes).
// field, optional and defaulted take the coder of the value as an optional first template argument
// (json::field<MyCoder>(key, &T::m)) for a stored form other than the type's own.
//
// Built-in forms: bool; integer types; double; std::string; Date (seconds since 2001 as a number);
// UUID (upper-case text; either case read); enumerations with rawValue()/fromRawValue() (their raw
// string; an unknown string is a DecodingError); std::vector (array); std::set/std::unordered_set
// (array in no particular order, duplicates collapse when read); std::map/std::unordered_map with
// std::string keys (object) or any other key (array alternating key and value). Other types
// specialize json::Coder<T>, or a field names a coder.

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
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace corve::json {

using Json = nlohmann::json;

// How a T is read from and written to JSON. Specialize for types that are not records.
//   static T decode(const Decoder&);
//   static Json encode(const T&);   // may throw EncodingError
template <class T, class Enable = void>
struct Coder;

class Decoder;

// A record: a type that lists its keys (see above).
template <class T>
concept Record = requires {
    T::jsonFields();
};

// A JSON value being decoded, with the key path that led to it (for error messages). A Decoder
// refers to the JSON it reads: keep the document alive while decoding.
class Decoder {
public:
    explicit Decoder(const Json& value) : value_(&value) {}

    const Json& json() const { return *value_; }
    // The key path, such as "rules[2].schedule.end"; empty at the top level.
    const std::string& path() const { return path_; }

    // Throws DecodingError at this path.
    [[noreturn]] void fail(const std::string& reason) const;

    // This value as T; DecodingError when it has another type.
    template <class T>
    T get() const;

    // Member access on an object value. A non-object value is a DecodingError. C reads the value.
    template <class T, class C = Coder<T>>
    T required(std::string_view key) const;
    template <class T, class C = Coder<T>>
    std::optional<T> optional(std::string_view key) const;
    // The member itself, for hand-written decoding; nothing when missing or null.
    std::optional<Decoder> member(std::string_view key) const;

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
    template <class T, class C = Coder<T>>
    void set(std::string_view key, const T& value) {
        put(key, [&] { return C::encode(value); });
    }
    template <class T, class C = Coder<T>>
    void set(std::string_view key, const std::optional<T>& value) {
        if (value) set<T, C>(key, *value);
    }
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

template <class T, class C>
T Decoder::required(std::string_view key) const {
    const Json* found = find(key);
    if (!found) throw DecodingError(child(*value_, key).path(), "required key is missing");
    if (found->is_null()) child(*found, key).fail("required key is null");
    return C::decode(child(*found, key));
}

template <class T, class C>
std::optional<T> Decoder::optional(std::string_view key) const {
    const Json* found = find(key);
    if (!found || found->is_null()) return std::nullopt;
    return C::decode(child(*found, key));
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

// ---------------------------------------------------------------------------------------------
// The entries of a record's key list.

namespace detail {
// The coder a field names, or the value type's own.
struct OwnCoder {};
template <class C, class M>
using CoderOf = std::conditional_t<std::is_same_v<C, OwnCoder>, Coder<M>, C>;
} // namespace detail

template <class T, class M, class C>
struct RequiredField {
    std::string_view key;
    M T::*member;
    void read(const Decoder& d, T& record) const { record.*member = d.required<M, C>(key); }
    void write(const T& record, ObjectEncoder& e) const { e.set<M, C>(key, record.*member); }
};

template <class T, class M, class C>
struct OptionalField {
    std::string_view key;
    std::optional<M> T::*member;
    void read(const Decoder& d, T& record) const { record.*member = d.optional<M, C>(key); }
    void write(const T& record, ObjectEncoder& e) const { e.set<M, C>(key, record.*member); }
};

template <class T, class M, class C>
struct DefaultedField {
    std::string_view key;
    M T::*member;
    void read(const Decoder& d, T& record) const {
        if (auto value = d.optional<M, C>(key)) record.*member = std::move(*value);
    }
    void write(const T& record, ObjectEncoder& e) const { e.set<M, C>(key, record.*member); }
};

template <class T, class E>
struct LenientField {
    std::string_view key;
    E T::*member;
    void read(const Decoder& d, T& record) const {
        const auto value = d.member(key);
        if (!value || !value->json().is_string()) return;
        if (const auto known =
                fromRawValue(std::string_view(value->json().get_ref<const std::string&>()), std::type_identity<E>{}))
            record.*member = *known;
    }
    void write(const T& record, ObjectEncoder& e) const { e.set(key, record.*member); }
};

template <class T, class M, class L>
struct LegacyField {
    std::string_view key;
    M T::*member;
    std::string_view legacyKey;
    M (*fromLegacy)(const L&);
    L (*toLegacy)(const M&);
    void read(const Decoder& d, T& record) const {
        if (auto value = d.optional<M>(key)) {
            record.*member = std::move(*value);
        } else if (const auto old = d.optional<L>(legacyKey)) {
            record.*member = fromLegacy(*old);
        }
    }
    void write(const T& record, ObjectEncoder& e) const {
        e.set(key, record.*member);
        e.set(legacyKey, toLegacy(record.*member));
    }
};

template <class T, class Fn>
struct AfterDecoding {
    Fn fn;
    void read(const Decoder&, T& record) const { fn(record); }
    void write(const T&, ObjectEncoder&) const {}
};

template <class C = detail::OwnCoder, class T, class M>
constexpr auto field(std::string_view key, M T::*member) {
    return RequiredField<T, M, detail::CoderOf<C, M>>{key, member};
}
template <class C = detail::OwnCoder, class T, class M>
constexpr auto optional(std::string_view key, std::optional<M> T::*member) {
    return OptionalField<T, M, detail::CoderOf<C, M>>{key, member};
}
template <class C = detail::OwnCoder, class T, class M>
constexpr auto defaulted(std::string_view key, M T::*member) {
    return DefaultedField<T, M, detail::CoderOf<C, M>>{key, member};
}
template <class T, class E>
constexpr auto lenient(std::string_view key, E T::*member) {
    return LenientField<T, E>{key, member};
}
template <class T, class M, class L>
constexpr auto withLegacy(std::string_view key, M T::*member, std::string_view legacyKey, M (*fromLegacy)(const L&),
                          L (*toLegacy)(const M&)) {
    return LegacyField<T, M, L>{key, member, legacyKey, fromLegacy, toLegacy};
}
// T is named: the function alone does not tell it.
template <class T, class Fn>
constexpr auto afterDecoding(Fn fn) {
    return AfterDecoding<T, Fn>{fn};
}

// Records: every entry of the key list in order.
template <Record T>
struct Coder<T> {
    static T decode(const Decoder& d) {
        d.object(); // a record is always an object
        T value{};
        std::apply([&](const auto&... entry) { (entry.read(d, value), ...); }, T::jsonFields());
        return value;
    }
    static Json encode(const T& value) {
        ObjectEncoder e;
        std::apply([&](const auto&... entry) { (entry.write(value, e), ...); }, T::jsonFields());
        return e.take();
    }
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
requires(!std::same_as<I, bool>) struct Coder<I> {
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
requires(!Record<T>) struct Coder<T> {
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
