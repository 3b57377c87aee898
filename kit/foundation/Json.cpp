/*
 * Walks a JSON tree with Decoders that each pair a node with its path, so a type mismatch at any
 * depth throws a DecodingError naming the spot.
 */
#include "kit/foundation/Json.hpp"

namespace corve::json {

Decoder Decoder::child(const Json& value, std::string_view key) const {
    std::string path;
    path.reserve(path_.size() + 1 + key.size());
    path = path_;
    // No leading dot at the top level: "end" stays "end", but under "rules[2]" it becomes
    // "rules[2].end".
    if (!path.empty()) path += '.';
    path += key;
    return Decoder(value, std::move(path));
}

Decoder Decoder::child(const Json& value, std::size_t index) const {
    return Decoder(value, path_ + '[' + std::to_string(index) + ']');
}

void Decoder::fail(const std::string& reason) const { throw DecodingError(path(), reason); }

const Json::object_t& Decoder::object() const {
    if (!value_->is_object()) fail("expected an object");
    return value_->get_ref<const Json::object_t&>();
}

const Json* Decoder::find(std::string_view key) const {
    const auto& members = object();
    const auto it = members.find(key);
    return it == members.end() ? nullptr : &it->second;
}

std::optional<Decoder> Decoder::member(std::string_view key) const {
    const Json* found = find(key);
    // An explicit null counts as absent here, whereas find() returns it.
    if (!found || found->is_null()) return std::nullopt;
    return child(*found, key);
}

std::size_t Decoder::size() const {
    if (!value_->is_array()) fail("expected an array");
    return value_->size();
}

Decoder Decoder::element(std::size_t index) const {
    // size() also rejects non-arrays before the indexing below; either error carries the array's
    // path, not the element's.
    if (index >= size()) fail("index " + std::to_string(index) + " out of range");
    return child((*value_)[index], index);
}

Json parse(std::string_view text) {
    // With exceptions off, bad syntax yields a discarded value, rethrown below as DecodingError.
    Json out = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (out.is_discarded()) throw DecodingError({}, "malformed JSON");
    return out;
}

} // namespace corve::json
