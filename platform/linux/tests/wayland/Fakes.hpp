/*
 * Gives tests a logger they can search and a desktop backend built from unavailable parts. The
 * logger joins category and message as "category: message", so a search may span both. The backend
 * returns references to its own members, so they are valid only while it lives.
 */
#pragma once
// Small stand-ins shared by the Wayland tests.

#include <string>
#include <vector>

#include "platform/linux/DesktopBackend.hpp"
#include "platform/linux/DesktopEntries.hpp"
#include "platform/linux/Unavailable.hpp"

namespace platform::testing {

class CapturingLogger : public Logger {
public:
    void log(LogLevel, std::string_view category, std::string_view message) override {
        lines.push_back(std::string(category) + ": " + std::string(message));
    }
    bool saw(std::string_view part) const {
        for (const auto& line : lines)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }
    // Counts lines, not occurrences: a line holding the text twice adds 1.
    int count(std::string_view part) const {
        int n = 0;
        for (const auto& line : lines) n += line.find(part) != std::string::npos ? 1 : 0;
        return n;
    }
    // Nothing locks this list, so logging and searching must not overlap on different threads.
    std::vector<std::string> lines;
};

// A backend that answers nothing, for the probe's table.
class FakeDesktop final : public linux_backend::DesktopBackend {
public:
    Workspace& workspace() override { return workspace_; }
    WindowServer& windowServer() override { return windowServer_; }
    InputIdle& inputIdle() override { return idle_; }
    PanelHost* panelHost() override { return nullptr; }

private:
    linux_backend::UnavailableWorkspace workspace_;
    linux_backend::UnavailableWindowServer windowServer_;
    linux_backend::UnavailableInputIdle idle_;
};

} // namespace platform::testing
