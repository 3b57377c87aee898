/*
 * Maps the current desktop to the program that shows one of its settings pages, checks PATH for
 * that program and starts it. Both the check and the start read XDG_CURRENT_DESKTOP anew and go
 * through the same table of commands, so they agree on the program as long as the environment does
 * not change. Starting does not depend on the check having been made.
 */
#include "platform/linux/DesktopSettingsPanel.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>

extern char** environ;

namespace platform::linux_backend {

namespace {

// Compares whole entries: with "ubuntu:GNOME" and "GNOME" the first entry fails on length (6
// against 5), seven characters are dropped and the rest matches. An empty list matches nothing.
bool names(std::string_view desktops, std::string_view wanted) {
    while (!desktops.empty()) {
        const std::size_t colon = desktops.find(':');
        const std::string_view one = desktops.substr(0, colon);
        if (one.size() == wanted.size()) {
            bool same = true;
            for (std::size_t i = 0; i < one.size() && same; ++i)
                same = std::tolower(static_cast<unsigned char>(one[i])) ==
                       std::tolower(static_cast<unsigned char>(wanted[i]));
            if (same) return true;
        }
        if (colon == std::string_view::npos) break;
        desktops.remove_prefix(colon + 1);
    }
    return false;
}

} // namespace

std::optional<std::vector<std::string>> settingsPanelCommand(SettingsPage page, std::string_view currentDesktop) {
    switch (page) {
    case SettingsPage::notifications:
        // The order of these tests decides, not the order of the list: "KDE:GNOME" opens GNOME's
        // settings.
        if (names(currentDesktop, "GNOME") || names(currentDesktop, "Unity"))
            return std::vector<std::string>{"gnome-control-center", "notifications"};
        if (names(currentDesktop, "KDE")) return std::vector<std::string>{"systemsettings", "kcm_notifications"};
        if (names(currentDesktop, "X-Cinnamon") || names(currentDesktop, "Cinnamon"))
            return std::vector<std::string>{"cinnamon-settings", "notifications"};
        if (names(currentDesktop, "XFCE")) return std::vector<std::string>{"xfce4-notifyd-config"};
        if (names(currentDesktop, "MATE")) return std::vector<std::string>{"mate-notification-properties"};
        if (names(currentDesktop, "LXQt")) return std::vector<std::string>{"lxqt-config-notificationd"};
        return std::nullopt;
    }
    return std::nullopt;
}

bool settingsPanelInstalled(SettingsPage page) {
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    const auto command = settingsPanelCommand(page, desktop ? desktop : "");
    const char* path = std::getenv("PATH");
    if (!command || !path) return false;
    std::string_view folders = path;
    while (true) {
        const std::size_t colon = folders.find(':');
        const std::string_view folder = folders.substr(0, colon);
        // An empty entry would mean the working folder: never searched.
        if (!folder.empty() && folder.front() == '/') {
            const std::string file = std::string(folder) + "/" + command->front();
            if (::access(file.c_str(), X_OK) == 0) return true;
        }
        // The last folder has no colon after it, so the search ends here without a find.
        if (colon == std::string_view::npos) return false;
        folders.remove_prefix(colon + 1);
    }
}

bool openSettingsPanel(SettingsPage page) {
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    const auto command = settingsPanelCommand(page, desktop ? desktop : "");
    if (!command) return false;
    std::vector<std::string> words = *command;
    std::vector<char*> argv;
    // The pointers lead into words, which must stay unchanged until the spawn call has returned;
    // the null added below ends the vector.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    // Reaped off the main loop: the settings program runs as long as the user keeps it open.
    std::thread([pid] {
        int status = 0;
        // A signal can interrupt the wait, which is then repeated; without a completed wait the
        // ended child would stay a zombie.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

} // namespace platform::linux_backend
