/*
 * Reads and writes a time of day as a JSON object of integer hour and minute.
 */
#include "kit/model/TimeOfDay.hpp"

namespace corve {

TimeOfDay TimeOfDay::fromJson(const json::Decoder& d) {
    return {d.required<std::int64_t>("hour"), d.required<std::int64_t>("minute")};
}

json::Json TimeOfDay::toJson() const {
    json::ObjectEncoder e;
    e.set("hour", hour);
    e.set("minute", minute);
    return e.take();
}

} // namespace corve
