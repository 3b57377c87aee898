#include "kit/model/AppRule.hpp"

namespace corve {

std::string_view rawValue(AppRule::Level level) {
    switch (level) {
    case AppRule::Level::block: return "block";
    case AppRule::Level::limit: return "limit";
    case AppRule::Level::linksOnly: return "linksOnly";
    }
    return "block";
}

std::optional<AppRule::Level> fromRawValue(std::string_view raw, std::type_identity<AppRule::Level>) {
    for (AppRule::Level level : AppRule::allLevels) {
        if (rawValue(level) == raw) return level;
    }
    return std::nullopt;
}

std::string_view title(AppRule::Level level) {
    switch (level) {
    case AppRule::Level::block: return "Block the app";
    case AppRule::Level::limit: return "Limit it";
    case AppRule::Level::linksOnly: return "Keep it, block its links";
    }
    return "";
}

AppRule AppRule::fromJson(const json::Decoder& d) {
    AppRule rule{d.required<std::string>("bundleID"), Level::block};
    if (const auto level = d.member("level"); level && level->json().is_string()) {
        rule.level = fromRawValue(level->json().get_ref<const std::string&>(), std::type_identity<Level>{})
                         .value_or(Level::block);
    }
    return rule;
}

json::Json AppRule::toJson() const {
    json::ObjectEncoder e;
    e.set("bundleID", bundleID);
    e.set("level", std::string(rawValue(level)));
    return e.take();
}

} // namespace corve
