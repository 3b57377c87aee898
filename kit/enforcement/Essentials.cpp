#include "kit/enforcement/Essentials.hpp"

namespace corve {

const Essentials::IdSet& Essentials::bundleIDs() {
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
    };
    return ids;
}

bool Essentials::contains(std::string_view bundleID) {
    if (bundleIDs().find(bundleID) != bundleIDs().end()) return true;
    // The last prefix has no trailing dot on purpose: it covers every Instruments variant.
    static constexpr std::string_view prefixes[] = {"com.apple.accessibility.", "com.apple.inputmethod.",
                                                    "com.apple.dt.instruments"};
    for (const auto prefix : prefixes)
        if (bundleID.starts_with(prefix)) return true;
    return false;
}

} // namespace corve
