#pragma once
// Two small inputs of the rule editor: the seven weekday keys, Monday first, that edit a set of
// weekday numbers, and a whole number shown large between a minus and a plus key with its unit,
// range and step. Both write straight through to the caller's value and keep nothing themselves.

#include "platform/Platform.hpp"
#include "ui/view/View.hpp"

#include <array>
#include <cstdint>
#include <set>
#include <string>

namespace corve {

struct DayKeys {
    ui::Binding<std::set<std::int64_t>> days; // 1 = Sunday … 7 = Saturday

    // The weekday numbers in key order: Monday first, Sunday last, whatever the locale says.
    static const std::array<std::int64_t, 7>& order();
    // The haptic (when a platform is given), then the weekday in or out of the set.
    void toggle(std::int64_t weekday, platform::Platform* platform = nullptr) const;

    ui::View body(ui::Context& ctx) const;
};

struct FigureStepper {
    ui::Binding<std::int64_t> value;
    std::string unit;
    std::int64_t lower = 0;
    std::int64_t upper = 0;
    std::int64_t step = 1;

    bool canDecrement() const { return lower < value.get(); }
    bool canIncrement() const { return value.get() < upper; }
    // Off-grid values stay off the grid; each end holds.
    std::int64_t decremented() const;
    std::int64_t incremented() const;
    // The haptic, then the change inside the editor's spring.
    void decrement(platform::Platform* platform = nullptr) const;
    void increment(platform::Platform* platform = nullptr) const;
    // Assistive technology's adjustment: no haptic, no animation.
    void adjust(bool up) const { value.set(up ? incremented() : decremented()); }

    ui::View body(ui::Context& ctx) const;
};

} // namespace corve
