#pragma once
// What the browser tests read of a browser's tree through the reader: attributes, a depth-first
// search, the address field and the page's address.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "platform/Accessibility.hpp"

namespace platform::testing {

inline std::optional<std::string> text(Accessibility& ax, const AXElementRef& e, const char* name) {
    auto value = ax.attribute(e, name);
    if (auto* s = value ? std::get_if<std::string>(&*value) : nullptr) return *s;
    return std::nullopt;
}

inline AXElementRef findFirst(Accessibility& ax, const AXElementRef& e,
                       const std::function<bool(const AXElementRef&)>& matches, int depth = 0) {
    if (matches(e)) return e;
    if (depth > 40) return nullptr;
    auto value = ax.attribute(e, "AXChildren");
    auto* children = value ? std::get_if<std::vector<AXElementRef>>(&*value) : nullptr;
    for (const auto& child : children ? *children : std::vector<AXElementRef>{})
        if (auto hit = findFirst(ax, child, matches, depth + 1)) return hit;
    return nullptr;
}

inline bool isAddressTitle(const std::string& title) {
    return title == "Address and search bar" || title.find("enter address") != std::string::npos;
}

// The address field as the reader would find it (a text field or combo box), or as it shows
// without being one.
inline AXElementRef addressField(Accessibility& ax, pid_t pid, bool steerable) {
    auto app = ax.application(pid, 2.0);
    if (!app) return nullptr;
    return findFirst(ax, app, [&](const AXElementRef& e) {
        auto role = text(ax, e, "AXRole").value_or("");
        const bool field = role == "AXTextField" || role == "AXComboBox";
        const bool plain = role == "entry" || role == "combo box";
        if (steerable ? !field : !plain) return false;
        return isAddressTitle(text(ax, e, "AXTitle").value_or(""));
    });
}

// The address of the page on screen, as the reader takes it; empty while there is none.
inline std::string pageURL(Accessibility& ax, pid_t pid) {
    auto app = ax.application(pid, 2.0);
    auto page =
        app ? findFirst(ax, app, [&](const AXElementRef& e) { return text(ax, e, "AXRole") == "AXWebArea"; }) : nullptr;
    auto url = page ? ax.attribute(page, "AXURL") : std::nullopt;
    auto* address = url ? std::get_if<AXURL>(&*url) : nullptr;
    return address ? address->absoluteString : std::string();
}

} // namespace platform::testing
