#include "kit/enforcement/GuardState.hpp"

#include <cmath>
#include <limits>

namespace corve {

namespace {

// A process id out of range is a damaged record, not one to clamp onto some other process.
std::optional<std::int32_t> decodePid(const json::Decoder& d) {
    const auto member = d.member("pid");
    if (!member) return std::nullopt;
    const json::Json& j = member->json();
    if (j.is_number_unsigned()) {
        const auto v = j.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) member->fail("process id out of range");
        return static_cast<std::int32_t>(v);
    }
    if (j.is_number_integer()) {
        const auto v = j.get<std::int64_t>();
        if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
            member->fail("process id out of range");
        return static_cast<std::int32_t>(v);
    }
    if (j.is_number_float()) {
        const double v = j.get<double>();
        if (!std::isfinite(v) || std::trunc(v) != v) member->fail("expected an integer");
        if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
            member->fail("process id out of range");
        return static_cast<std::int32_t>(v);
    }
    member->fail("expected an integer");
}

} // namespace

GuardState GuardState::fromJson(const json::Decoder& d) {
    GuardState s;
    s.boot = d.required<std::string>("boot");
    s.holdUntil = d.optional<double>("holdUntil");
    s.nextStart = d.optional<Date>("nextStart");
    s.pid = decodePid(d);
    s.holdUntilDate = d.optional<Date>("holdUntilDate");
    return s;
}

json::Json GuardState::toJson() const {
    json::ObjectEncoder e;
    e.set("boot", boot);
    e.set("holdUntil", holdUntil);
    e.set("nextStart", nextStart);
    e.set("pid", pid);
    e.set("holdUntilDate", holdUntilDate);
    return e.take();
}

} // namespace corve
