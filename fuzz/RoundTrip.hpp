// Shared by the fuzz targets of the state files.
#pragma once

#include "kit/foundation/Errors.hpp"
#include "kit/foundation/Json.hpp"

#include <cstdlib>
#include <optional>
#include <string_view>

namespace corve::fuzz {

// Decodes a record; one that decodes must write and read back to an equal one (or refuse to
// encode). Bad input gives nothing.
template <class T>
std::optional<T> decodeAndRoundTrip(std::string_view text) {
    T value;
    try {
        value = json::decodeText<T>(text);
    } catch (const DecodingError&) {
        return std::nullopt;
    }
    try {
        if (!(json::decodeText<T>(json::encodeText(value)) == value)) std::abort();
    } catch (const EncodingError&) {
        // A number the reader accepted but the writer refuses: the file is left as it was.
    }
    return value;
}

} // namespace corve::fuzz
