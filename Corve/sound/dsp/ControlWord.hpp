// ControlWord: one value that the main thread writes and the render thread reads, without a lock.
//
//   ControlWord<float> w;     starts at 0
//   w.store(x)                main thread only (the single writer)
//   w.load()                  render thread, once per buffer or per control period
//   clampedLevel(x)           what main-thread writers store for a level or a volume: a
//                             non-finite value becomes 0, then it is clamped to 0..1
//
// Each word is one aligned, always lock-free atomic accessed with relaxed order: the render
// thread needs each value whole, never an ordering between different words, and it re-reads
// every word on its next pass, so a stale read only delays a change by one buffer. Nothing is
// read-modify-written; counters are advanced by their one writer with a load and a store.
#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

namespace corve {

// Words of 32 and 64 bits (the score packs a fade target and time into one 64-bit word).
static_assert(std::atomic<float>::is_always_lock_free);
static_assert(std::atomic<std::uint32_t>::is_always_lock_free);
static_assert(std::atomic<std::uint64_t>::is_always_lock_free);

template <typename T>
class ControlWord {
    static_assert(std::atomic<T>::is_always_lock_free, "a control word must never take a lock");

public:
    ControlWord() noexcept = default;
    ControlWord(const ControlWord&) = delete;
    ControlWord& operator=(const ControlWord&) = delete;

    void store(T value) noexcept { value_.store(value, std::memory_order_relaxed); }
    T load() const noexcept { return value_.load(std::memory_order_relaxed); }

private:
    std::atomic<T> value_{};
};

inline float clampedLevel(float value) noexcept {
    if (!std::isfinite(value)) {
        return 0.0f;
    }
    return std::clamp(value, 0.0f, 1.0f);
}

} // namespace corve
