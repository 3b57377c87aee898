/*
 * Turns a snapshot of environment variables into an ordered list of candidate desktops, then opens
 * them one after another until one yields a backend. The candidate list is worked out from the
 * environment alone; the openers arrive as a parameter, so other openers can be passed in place of
 * the standard ones. Reasons for failed attempts are gathered on the way and end up in the result
 * and its log line only if no candidate opens.
 */
#include "platform/linux/SessionProbe.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/linux/X11Desktop.hpp"
#include "platform/linux/gnome/GnomeShellDesktop.hpp"
#include "platform/linux/hyprland/HyprlandDesktop.hpp"
#include "platform/linux/kwin/KWinDesktop.hpp"
#include "platform/linux/sway/SwayDesktop.hpp"

namespace platform::linux_backend {
namespace {

// An empty variable counts as unset: DISPLAY="" gives nullopt, so sessionCandidates need only test
// for presence. The value is copied because a later change of the environment may overwrite what
// getenv points to.
std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

// The sizes are compared first because std::equal takes only the start of b and would read past a
// shorter one. The casts matter because tolower is undefined for negative values, which a plain
// char above 127 can be.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

const DesktopOpener& openerOf(const DesktopOpeners& openers, SessionKind kind) {
    switch (kind) {
    case SessionKind::x11: return openers.x11;
    case SessionKind::gnome: return openers.gnome;
    case SessionKind::kwin: return openers.kwin;
    case SessionKind::sway: return openers.sway;
    case SessionKind::hyprland: return openers.hyprland;
    case SessionKind::none: break;
    }
    // Static because a reference is returned, which a local object would leave dangling. It is
    // empty, so probeSession reports the kind as "not built in" instead of calling it.
    static const DesktopOpener none;
    return none;
}

// Called only when the candidate list is empty. Outside Wayland that happens only without DISPLAY,
// which is why the first message can say so without checking it.
std::string nothingFits(const SessionEnvironment& environment) {
    if (!environment.isWayland()) return "there is no display: neither WAYLAND_DISPLAY nor DISPLAY is set";
    std::string desktop = environment.currentDesktop.value_or("unnamed");
    return "the Wayland compositor (XDG_CURRENT_DESKTOP " + desktop +
           ") offers nothing this program can use to see other applications' windows; sway, Hyprland, GNOME Shell "
           "and KDE Plasma can";
}

} // namespace

std::string_view sessionKindName(SessionKind kind) {
    switch (kind) {
    case SessionKind::x11: return "x11";
    case SessionKind::gnome: return "gnome";
    case SessionKind::kwin: return "kwin";
    case SessionKind::sway: return "sway";
    case SessionKind::hyprland: return "hyprland";
    case SessionKind::none: break;
    }
    return "none";
}

// The values are positional and share one type, so two swapped entries would still compile; keep
// their order in step with the members.
SessionEnvironment SessionEnvironment::current() {
    return SessionEnvironment{variable("XDG_SESSION_TYPE"),  variable("WAYLAND_DISPLAY"),
                              variable("DISPLAY"),           variable("XDG_CURRENT_DESKTOP"),
                              variable("SWAYSOCK"),          variable("HYPRLAND_INSTANCE_SIGNATURE"),
                              variable("XDG_RUNTIME_DIR")};
}

bool SessionEnvironment::isWayland() const {
    // Either sign is enough, and DISPLAY plays no part: a Wayland session with Xwayland usually
    // sets it too.
    return (waylandDisplay && !waylandDisplay->empty()) || (sessionType && equalsIgnoringCase(*sessionType, "wayland"));
}

// The variable is a colon-separated list whose entries are compared whole. For "ubuntu:GNOME" and
// the name "GNOME", the first piece fails, seven characters are removed, and the rest matches;
// "GNOME-Classic" would not match.
bool SessionEnvironment::desktopIs(std::string_view name) const {
    if (!currentDesktop) return false;
    std::string_view rest = *currentDesktop;
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        if (equalsIgnoringCase(rest.substr(0, colon), name)) return true;
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return false;
}

std::vector<SessionKind> sessionCandidates(const SessionEnvironment& environment) {
    std::vector<SessionKind> result;
    if (!environment.isWayland()) {
        if (environment.display) result.push_back(SessionKind::x11);
        return result;
    }
    // The compositor's own socket names the compositor this session runs on, even where
    // XDG_CURRENT_DESKTOP was inherited from an outer desktop.
    if (environment.swaySocket) result.push_back(SessionKind::sway);
    if (environment.hyprlandSignature) result.push_back(SessionKind::hyprland);
    // These are separate tests, not alternatives: SWAYSOCK together with the desktop KDE gives
    // sway, then kwin, so KWin is still tried if sway does not open.
    if (environment.desktopIs("GNOME")) result.push_back(SessionKind::gnome);
    if (environment.desktopIs("KDE")) result.push_back(SessionKind::kwin);
    return result;
}

ProbedSession probeSession(const DesktopContext& context, const DesktopOpeners& openers) {
    ProbedSession result;
    const auto candidates = sessionCandidates(context.environment);
    std::string failures;
    for (auto kind : candidates) {
        const auto& opener = openerOf(openers, kind);
        DesktopOpening opening = opener ? opener(context) : DesktopOpening{nullptr, "not built in"};
        if (opening.backend) {
            // The kind is set only together with a backend, so a result without a backend keeps
            // SessionKind::none.
            result.kind = kind;
            result.reason = std::move(opening.reason);
            result.backend = std::move(opening.backend);
            break;
        }
        if (!failures.empty()) failures += "; ";
        // Two failures read as "sway: reason; kwin: reason". The text is dropped if a later
        // candidate opens.
        failures += std::string(sessionKindName(kind)) + ": " + opening.reason;
    }
    if (!result.backend) result.reason = candidates.empty() ? nothingFits(context.environment) : failures;
    context.logger.log(result.backend ? LogLevel::info : LogLevel::warning, "desktop",
                       "desktop backend " + std::string(sessionKindName(result.kind)) + ": " + result.reason);
    return result;
}

DesktopOpeners DesktopOpeners::standard() {
    // Filling the openers contacts no desktop; each function runs only when probeSession reaches
    // its kind.
    DesktopOpeners openers;
    openers.x11 = [](const DesktopContext& context) { return openX11Desktop(context); };
    openers.gnome = [](const DesktopContext& context) { return makeGnomeShellDesktop(context); };
    openers.kwin = [](const DesktopContext& context) { return makeKWinDesktop(context); };
    openers.sway = [](const DesktopContext& context) { return openSwayDesktop(context); };
    openers.hyprland = [](const DesktopContext& context) { return openHyprlandDesktop(context); };
    return openers;
}

} // namespace platform::linux_backend
