#pragma once
// The three grants enforcement needs, as plain values: which permission (the accessibility one
// carries the browsers its primer names), its state, and an installed browser.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace corve {

enum class PermissionState { unknown, granted, needed, needsApproval };

struct OnboardingBrowser {
    std::string bundleID;
    std::string name; // display name

    const std::string& id() const { return bundleID; }
    friend bool operator==(const OnboardingBrowser&, const OnboardingBrowser&) = default;
};

class OnboardingPermission {
public:
    enum class Kind { accessibility, notifications, openAtLogin };

    static OnboardingPermission accessibility(std::vector<OnboardingBrowser> browsers) {
        return OnboardingPermission(Kind::accessibility, std::move(browsers));
    }
    static OnboardingPermission notifications() { return OnboardingPermission(Kind::notifications, {}); }
    static OnboardingPermission openAtLogin() { return OnboardingPermission(Kind::openAtLogin, {}); }

    Kind kind() const { return kind_; }
    // Empty for every permission but accessibility.
    const std::vector<OnboardingBrowser>& browsers() const { return browsers_; }
    // "accessibility", "notifications" or "login".
    std::string_view id() const;

    // Accessibility values are equal only with equal browser lists, in order.
    friend bool operator==(const OnboardingPermission&, const OnboardingPermission&) = default;

private:
    OnboardingPermission(Kind kind, std::vector<OnboardingBrowser> browsers)
        : kind_(kind), browsers_(std::move(browsers)) {}
    Kind kind_ = Kind::notifications;
    std::vector<OnboardingBrowser> browsers_;
};

} // namespace corve

template <>
struct std::hash<corve::OnboardingBrowser> {
    std::size_t operator()(const corve::OnboardingBrowser& browser) const noexcept;
};

template <>
struct std::hash<corve::OnboardingPermission> {
    std::size_t operator()(const corve::OnboardingPermission& permission) const noexcept;
};
