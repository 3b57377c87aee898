/*
 * Answers whether an identifier belongs to an app that no block may cover, first by exact lookup
 * in a fixed set and then by prefix. macOS bundle identifiers and Linux desktop ids or window
 * classes sit side by side in the set, so one lookup serves both platforms.
 * `AppVerdict::isBlocked` asks here before it looks at any rule, so an entry added here overrides
 * them all.
 */
#include "kit/enforcement/Essentials.hpp"

namespace corve {

const Essentials::IdSet& Essentials::bundleIDs() {
    // Built on the first call and shared by reference afterwards; the language guarantees a single
    // initialisation even when threads reach it together. Because the comparison is exact, each
    // spelling of an app's identifier needs its own entry, as "org.keepassxc.KeePassXC" and
    // "keepassxc" show.
    static const IdSet ids{
        // this application
        "com.tembrook.corve.mac",
        // system interface and settings
        "com.apple.finder",
        "com.apple.systempreferences",
        "com.apple.SystemSettings",
        "com.apple.ActivityMonitor",
        "com.apple.dock",
        "com.apple.Spotlight",
        "com.apple.notificationcenterui",
        "com.apple.controlcenter",
        "com.apple.loginwindow",
        "com.apple.ScreenSaver.Engine",
        "com.apple.SecurityAgent",
        "com.apple.systemuiserver",
        "com.apple.WindowManager",
        "com.apple.UserNotificationCenter",
        "com.apple.coreservices.uiagent",
        "com.apple.screencaptureui",
        "com.apple.Siri",
        "com.apple.SoftwareUpdateNotificationManager",
        // accessibility
        "com.apple.VoiceOver",
        "com.apple.VoiceOverUtility",
        "com.apple.AssistiveControl",
        "com.apple.ScreenReaderUIServer",
        // calls
        "com.apple.FaceTime",
        "com.apple.mobilephone",
        "com.apple.TelephonyUtilities",
        // password managers
        "com.apple.Passwords",
        "com.1password.1password",
        "com.agilebits.onepassword7",
        "com.bitwarden.desktop",
        "com.dashlane.dashlanephonefinal",
        "com.dashlane.Dashlane",
        "com.lastpass.LastPass",
        "com.lastpass.lastpassmacdesktop",
        "com.keepersecurity.passwordmanager",
        // Linux desktops, by desktop-entry id (or window class where apps have no entry):
        // desktop settings
        "org.gnome.Settings",
        "gnome-control-center",
        "systemsettings",
        "org.kde.systemsettings",
        "xfce-settings-manager",
        "xfce4-settings-manager",
        "mate-control-center",
        "cinnamon-settings",
        "lxqt-config",
        // authentication agents
        "polkit-gnome-authentication-agent-1",
        "org.kde.polkit-kde-authentication-agent-1",
        "polkit-kde-authentication-agent-1",
        "polkit-mate-authentication-agent-1",
        "lxqt-policykit-agent",
        "xfce-polkit",
        // screen lockers
        "xscreensaver",
        "light-locker",
        "xfce4-screensaver",
        "mate-screensaver",
        "cinnamon-screensaver",
        "kscreenlocker_greet",
        "i3lock",
        "xsecurelock",
        "slock",
        // on-screen keyboards
        "onboard",
        "florence",
        "xvkbd",
        "matchbox-keyboard",
        "sm.puri.Squeekboard",
        // password managers
        "org.keepassxc.KeePassXC",
        "keepassxc",
        "1password",
        "bitwarden",
        "org.gnome.seahorse.Application",
        "seahorse",
        "org.gnome.World.Secrets",
        "org.kde.kwalletmanager5",
        "kwalletmanager5",
    };
    return ids;
}

bool Essentials::contains(std::string_view bundleID) {
    // The transparent hash and `std::equal_to<>` let `find` take the view as it is, without
    // building a string for each question.
    if (bundleIDs().find(bundleID) != bundleIDs().end()) return true;
    // The last prefix has no trailing dot on purpose: it covers every Instruments variant.
    static constexpr std::string_view prefixes[] = {"com.apple.accessibility.", "com.apple.inputmethod.",
                                                    "com.apple.dt.instruments"};
    // A prefix that ends in a dot covers only identifiers below that name:
    // "com.apple.inputmethod.x" matches, but "com.apple.inputmethod" alone does not. Case matters
    // here as well.
    for (const auto prefix : prefixes)
        if (bundleID.starts_with(prefix)) return true;
    return false;
}

} // namespace corve
