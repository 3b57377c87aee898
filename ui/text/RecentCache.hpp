#pragma once
// A cache that keeps what was used lately. A screen's texts, laid out on every drawing, stay; a
// countdown's text of a second ago, never shown again, goes once it has not been used for
// `keptFor` seconds (looked for at most once every `keptFor / 2` seconds, when something is added).
// Main thread only. Times are steady seconds, passed in.

#include <chrono>
#include <cstddef>
#include <functional>
#include <unordered_map>
#include <utility>

namespace ui {

template <class Key, class Value, class Hash = std::hash<Key>>
class RecentCache {
public:
    explicit RecentCache(double keptFor) : keptFor_(keptFor) {}

    // Steady seconds, the time callers pass in.
    static double now() {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }

    // The value kept under `key`, marked used at `now`; valid until the next add().
    Value* find(const Key& key, double now) {
        auto it = entries_.find(key);
        if (it == entries_.end()) return nullptr;
        it->second.used = now;
        return &it->second.value;
    }

    // Keeps `value` under `key`, after letting go of what has not been used for `keptFor`.
    Value& add(Key key, Value value, double now) {
        if (!(now - swept_ < keptFor_ / 2)) {
            swept_ = now;
            std::erase_if(entries_, [&](const auto& e) { return !(now - e.second.used <= keptFor_); });
        }
        return entries_.insert_or_assign(std::move(key), Entry{std::move(value), now}).first->second.value;
    }

    std::size_t size() const { return entries_.size(); }
    void clear() { entries_.clear(); }

private:
    struct Entry {
        Value value;
        double used;
    };
    double keptFor_;
    double swept_ = 0;
    std::unordered_map<Key, Entry, Hash> entries_;
};

} // namespace ui
