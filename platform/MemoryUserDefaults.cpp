/*
 * Keeps settings in one JSON object and tells observers of a key when its value changes. Typed
 * getters read through one lookup and give none on a type mismatch; the setters funnel into
 * store(), which skips equal values. A real change updates values_, then calls persist(), then
 * posts a signal on the run loop, so observers run after the change is in place and not inside the
 * call that made it.
 */
#include "platform/MemoryUserDefaults.hpp"

#include <cmath>

namespace platform {

std::optional<nlohmann::json> MemoryUserDefaults::valuesFromText(std::string_view text) {
    // With exceptions turned off, bad text gives a discarded value, which is not an object and so
    // fails the next test.
    auto parsed = nlohmann::json::parse(text, nullptr, false);
    if (!parsed.is_object()) return std::nullopt;
    return parsed;
}

// Anything but an object is replaced by an empty one, because store() indexes values_ by string
// key and nlohmann throws when that is done to, say, an array.
MemoryUserDefaults::MemoryUserDefaults(RunLoop& runLoop, nlohmann::json initial)
    : runLoop_(runLoop), values_(initial.is_object() ? std::move(initial) : nlohmann::json::object()) {}

// The pointer leads into values_, so it must not be kept across a change.
const nlohmann::json* MemoryUserDefaults::find(std::string_view key) const {
    auto found = values_.find(std::string(key));
    return found == values_.end() ? nullptr : &*found;
}

std::optional<bool> MemoryUserDefaults::boolValue(std::string_view key) const {
    auto value = find(key);
    if (!value || !value->is_boolean()) return std::nullopt;
    return value->get<bool>();
}

std::optional<std::string> MemoryUserDefaults::stringValue(std::string_view key) const {
    auto value = find(key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

std::optional<std::vector<std::string>> MemoryUserDefaults::stringArrayValue(std::string_view key) const {
    auto value = find(key);
    if (!value || !value->is_array()) return std::nullopt;
    std::vector<std::string> result;
    result.reserve(value->size());
    for (const auto& item : *value) {
        // One item of another type voids the whole array: ["a", 1] reads as none, not as ["a"].
        if (!item.is_string()) return std::nullopt;
        result.push_back(item.get<std::string>());
    }
    return result;
}

std::optional<double> MemoryUserDefaults::floatValue(std::string_view key) const {
    auto value = find(key);
    // Integers count as numbers too, so a stored 3 reads as 3.0.
    if (!value || !value->is_number()) return std::nullopt;
    return value->get<double>();
}

void MemoryUserDefaults::setBool(std::string_view key, bool value) { store(key, value); }
void MemoryUserDefaults::setString(std::string_view key, std::string_view value) { store(key, std::string(value)); }
void MemoryUserDefaults::setStringArray(std::string_view key, const std::vector<std::string>& value) {
    store(key, value);
}
void MemoryUserDefaults::setFloat(std::string_view key, double value) {
    // JSON has no form for NaN or infinity; such a value is ignored and the previous one stays.
    if (!std::isfinite(value)) return;
    store(key, value);
}

void MemoryUserDefaults::store(std::string_view key, nlohmann::json value) {
    std::string name(key);
    auto found = values_.find(name);
    // nlohmann compares numbers by value, so 1 == 1.0 holds; the type test lets a float still
    // replace an equal integer.
    if (found != values_.end() && *found == value && found->type() == value.type()) return;
    values_[name] = std::move(value);
    persist(values_);
    changed(name);
}

void MemoryUserDefaults::remove(std::string_view key) {
    std::string name(key);
    if (values_.erase(name) == 0) return;
    persist(values_);
    changed(name);
}

void MemoryUserDefaults::removeAll() {
    if (values_.empty()) return;
    // The names are copied first, since they are gone from values_ by the time the signals are
    // posted.
    std::vector<std::string> keys;
    for (const auto& item : values_.items()) keys.push_back(item.key());
    values_ = nlohmann::json::object();
    persist(values_);
    for (const auto& key : keys) changed(key);
}

bool MemoryUserDefaults::persist(const nlohmann::json&) { return true; }

void MemoryUserDefaults::changed(const std::string& key) {
    auto found = observers_.find(key);
    if (found == observers_.end() || found->second.empty()) return;
    // One delivery per key and turn, however many changes happen before it.
    if (!pending_.insert(key).second) return;
    runLoop_.post(lifetime_.guard([this, key] {
        // Cleared before notifying, so that a change made by an observer posts a new delivery
        // instead of being taken for one still on its way.
        pending_.erase(key);
        auto observers = observers_.find(key);
        if (observers != observers_.end()) observers->second.notify();
    }));
}

Subscription MemoryUserDefaults::observe(std::string_view key, std::function<void()> observer) {
    auto found = observers_.find(key);
    if (found == observers_.end()) found = observers_.emplace(std::string(key), ObserverList<>{}).first;
    return found->second.add(std::move(observer));
}

} // namespace platform
