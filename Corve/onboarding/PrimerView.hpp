#pragma once
// The permission primers: one screen per grant in the night look. A typed headline says why it
// matters, the app's tile shows what it connects to, one control asks (a key, or the login
// switch), the wait and the outcome show in place, a refusal says where to change it, and a quiet
// link always lets the user pass on. The screen keeps no permission logic: it shows what the
// model recorded and acts through the model's primer moves.

#include "Corve/onboarding/OnboardingModel.hpp"

#include "ui/draw/Paint.hpp"
#include "ui/view/View.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corve {

namespace PrimerMetrics {
inline constexpr double kTopInset = 146;
inline constexpr double kHeadlineWidth = 740;
inline constexpr double kTilesInset = 64;
inline constexpr double kControlInset = 52;
inline constexpr double kControlHeight = 112;
inline constexpr double kLinkInset = 22;
inline constexpr double kIconSide = 80;
inline constexpr std::size_t kMostBrowserTiles = 3;
} // namespace PrimerMetrics

// The primer's main key: its title, a turning spinner while macOS asks, "Done" once granted.
struct PrimerKey {
    enum class Phase { idle, asking, done };
    std::string title;
    Phase phase = Phase::idle;
    std::function<void()> action;
    ui::View body(ui::Context& ctx) const;
};

// A turning spinner and a line of muted text.
struct Waiting {
    std::string text;
    ui::View body(ui::Context& ctx) const;
};

// A check mark and "Done": ink on the key, night text under the login switch.
struct Done {
    bool onKey = false;
    ui::View body(ui::Context& ctx) const;
};

// An open ring turning once every 0.8 s from the moment it shows; hidden from accessibility.
struct Spinner {
    static constexpr double kPeriod = 0.8;
    static constexpr double kArc = 0.72;
    ui::Color color;
    double size = 12;
    // The ring's turn at a frame time, once turning.
    static double angle(double frameTime);
    static double lineWidth(double size) { return size < 14 ? 1.5 : 2; }
    ui::View body(ui::Context& ctx) const;
};

// "Open Stillwend at login" with its switch; a click asks for the opposite of what it shows.
struct LoginToggleRow {
    bool isOn = false;
    std::function<void(bool)> set;
    ui::View body(ui::Context& ctx) const;
};

// The app's own tile and, linked by a connector, one tile per browser the primer names.
struct PrimerApps {
    std::vector<OnboardingBrowser> targets;
    bool linked = false;

    // "Stillwend", or "Stillwend and A, B and C".
    static std::string accessibilityLabel(const std::vector<OnboardingBrowser>& targets);

    struct AppTile {
        ui::View icon;
        std::string name;
        ui::View body(ui::Context& ctx) const;
    };
    // A line through its middle: solid once linked, dashed before.
    struct Connector {
        bool solid = false;
        ui::View body(ui::Context& ctx) const;
    };

    ui::View body(ui::Context& ctx) const;
};

// What a primer shows for one permission, recorded result and running request.
struct PrimerShown {
    enum class Control { key, declined, login };
    enum class Connector { none, dashed, solid };
    Control control = Control::key;
    PrimerKey::Phase keyPhase = PrimerKey::Phase::idle;
    bool switchOn = false;
    // Under the key or the switch, at most one of: a waiting line, "Done", plain text.
    std::optional<std::string> waiting;
    bool done = false;
    std::optional<std::string> note;
    // The note keeps its place, invisible (a grant hides the key's caption).
    bool noteHidden = false;
    std::string bottomLink;
    bool bottomLinkHidden = false;
    Connector connector = Connector::none;
    friend bool operator==(const PrimerShown&, const PrimerShown&) = default;
};

struct PrimerView {
    std::shared_ptr<OnboardingModel> model;
    OnboardingPermission permission;

    static std::string headline(const OnboardingPermission& permission);
    // Opening at login says where the app waits: in the tray, or (without a status area) its window.
    static std::string bodyCopy(const OnboardingPermission& permission, bool hasStatusArea = true);
    // The key's title; none for the login switch.
    static std::optional<std::string> keyTitle(const OnboardingPermission& permission);
    // The line under the key; none for the login switch.
    static std::optional<std::string> caption(const OnboardingPermission& permission);
    // The browsers the tiles show: the first three the permission carries.
    static std::vector<OnboardingBrowser> shownBrowsers(const OnboardingPermission& permission);
    static bool declined(const OnboardingPermission& permission, std::optional<PermissionState> result);
    // `waitsForNewLogin`: the desktop takes in what Stillwend installed only at the next login;
    // `serviceMissing`: the desktop runs no accessibility service to switch on.
    static PrimerShown shown(const OnboardingPermission& permission, std::optional<PermissionState> result,
                             bool isAsking, bool waitsForNewLogin = false, bool serviceMissing = false);

    ui::View body(ui::Context& ctx) const;
};

} // namespace corve
