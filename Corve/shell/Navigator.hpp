#pragma once

#include "kit/model/Rule.hpp"
#include "platform/Cancellation.hpp"
#include "platform/ObserverList.hpp"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace corve {

// What a waiting room leads to when the user proceeds; the waiting-room card's `Purpose`. It lives
// here so that the navigator needs no view code.
enum class WaitingRoomPurpose { takeBreak, endSession, uninstall };

// The six screens of the main window, in the order of the sidebar.
enum class Screen { today, focus, blocks, insights, milestones, settings };

struct ScreenInfo {
    static const std::array<Screen, 6>& allCases();
    static std::string_view rawValue(Screen screen);
    // Exactly one of the six lower-case raw values; anything else gives none.
    static std::optional<Screen> fromRawValue(std::string_view raw);
    // The raw value capitalised.
    static std::string title(Screen screen);
    static std::string_view id(Screen screen) { return rawValue(screen); }
};

// The one navigation state of the main window, shared with the status item's popover so that a
// choice made there takes effect in the window. Holds nothing across launches. Main loop only.
class Navigator final {
public:
    // A waiting-room request: a copy of the rule taken when it was made, and what proceeding does.
    struct Waiting {
        Rule rule;
        WaitingRoomPurpose purpose = WaitingRoomPurpose::takeBreak;
        friend bool operator==(const Waiting&, const Waiting&) = default;
    };

    // Each field is observed on its own.
    enum class Property : std::size_t { screen, waiting, editing, showsSession, screenSheet, count };

    Navigator() = default;
    Navigator(const Navigator&) = delete;
    Navigator& operator=(const Navigator&) = delete;

    static Navigator& shared();

    Screen screen() const { return screen_; }
    // Writing `focus` also shows the running session again, even when focus was already shown.
    void setScreen(Screen screen);
    const std::optional<Waiting>& waiting() const { return waiting_; }
    // A new request replaces a pending one.
    void setWaiting(std::optional<Waiting> waiting);
    const std::optional<Rule>& editing() const { return editing_; }
    void setEditing(std::optional<Rule> rule);
    bool showsSession() const { return showsSession_; }
    void setShowsSession(bool shows);
    // A screen shows a sheet of its own: the window's sidebar is veiled as under the window's sheets.
    bool screenSheet() const { return screenSheet_; }
    void setScreenSheet(bool shown);

    // Called after a write that changed the field; an equal write notifies nobody.
    platform::Subscription observe(Property property, std::function<void()> onChange);

private:
    void notify(Property property) const;

    Screen screen_ = Screen::today;
    std::optional<Waiting> waiting_;
    std::optional<Rule> editing_;
    bool showsSession_ = true;
    bool screenSheet_ = false;
    std::array<platform::ObserverList<>, static_cast<std::size_t>(Property::count)> observers_;
};

} // namespace corve
