/*
 * Builds script values and reads them back as text, a number or a Bool. The factories set the kind
 * and the one field that belongs to it, leaving the others at their defaults, which the defaulted
 * equality compares too. The readers switch on the kind, so an unsuitable value yields none, 0 or
 * false instead of an error.
 */
#include <charconv>

#include "platform/ScriptTransport.hpp"

namespace platform {

ScriptValue ScriptValue::boolean(bool v) {
    ScriptValue value;
    value.kind_ = Kind::boolean;
    value.flag_ = v;
    return value;
}

ScriptValue ScriptValue::integer(std::int32_t v) {
    ScriptValue value;
    value.kind_ = Kind::integer;
    value.number_ = v;
    return value;
}

ScriptValue ScriptValue::text(std::string v) {
    ScriptValue value;
    value.kind_ = Kind::text;
    value.text_ = std::move(v);
    return value;
}

ScriptValue ScriptValue::list(List v) {
    ScriptValue value;
    value.kind_ = Kind::list;
    value.items_ = std::move(v);
    return value;
}

std::optional<std::string> ScriptValue::stringValue() const {
    switch (kind_) {
    case Kind::text: return text_;
    case Kind::integer: return std::to_string(number_);
    case Kind::boolean: return flag_ ? "true" : "false";
    default: return std::nullopt;
    }
}

std::int32_t ScriptValue::int32Value() const {
    switch (kind_) {
    case Kind::integer: return number_;
    case Kind::boolean: return flag_ ? 1 : 0;
    case Kind::text: {
        std::int32_t result = 0;
        const auto* end = text_.data() + text_.size();
        auto [ptr, error] = std::from_chars(text_.data(), end, result);
        // The whole text must be consumed: "42" gives 42, while "42x", " 42", "+42", empty text
        // and numbers beyond 32 bits give 0.
        return error == std::errc() && ptr == end ? result : 0;
    }
    default: return 0;
    }
}

bool ScriptValue::boolValue() const {
    switch (kind_) {
    case Kind::boolean: return flag_;
    case Kind::integer: return number_ != 0;
    case Kind::text: return text_ == "true" || text_ == "yes";
    default: return false;
    }
}

} // namespace platform
