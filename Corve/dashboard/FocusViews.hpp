#pragma once
// The focus session screens: the start form (what to work on, how long, how hard to leave, what
// stays closed, which soundscape), the running session (countdown, progress, what stays closed until
// when, the sound pill and the ways out the difficulty allows) and the completed session (the sun
// rises while the kept minutes count up, the streak and the week's focus, "Another").

#include "Corve/shell/MacModel.hpp"
#include "Corve/shell/Navigator.hpp"
#include "Corve/sound/scapes/Soundscape.hpp"
#include "kit/model/AppState.hpp"
#include "kit/model/Rule.hpp"
#include "ui/motion/Animation.hpp"
#include "ui/view/View.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
struct Platform;
}

namespace corve {

class AppLibrary;
class Navigator;

struct FocusStartView {
    enum class Length { twentyFive, fifty, ninety, custom };
    static std::string_view rawValue(Length length);
    static std::optional<Length> lengthFromRawValue(std::string_view raw);

    // The form's own state.
    struct Form {
        std::string intent;
        Length length = Length::fifty;
        std::string customMinutes = "45";
        Difficulty difficulty = Difficulty::harder;
        BlockTargets targets;
        bool allowOnly = false;
        bool blockAdult = false;
        std::optional<Soundscape> sound;
        bool picking = false;
        bool loaded = false;
        friend bool operator==(const Form&, const Form&) = default;

        std::int64_t minutes() const;
        std::int64_t targetCount() const;
        bool canStart() const { return targetCount() > 0 || allowOnly; }
        // The remembered choices of the last start, once per form (`loaded`).
        void applyRemembered(const Settings& settings);
    };

    // A custom length: an optional sign and ASCII digits fitting 64 bits, else 45; held in 5…240.
    static std::int64_t customMinutes(std::string_view text);
    // The card's second line: the named targets, at most four, or the invitation to pick.
    static std::string targetLine(const Form& form, const AppLibrary* library);
    // The start: the block stored with the choices remembered, its status noted, the level-change
    // haptic, the sound synced, the running session shown; the intent is cleared.
    static void start(Form& form, MacModel& model, Navigator* nav, platform::Platform* platform);

    ui::View body(ui::Context& ctx) const;
};

// The names of a rule's targets that it keeps closed (or, allow-only, open): apps through
// `isNamedApp`, then every site.
std::vector<std::string> namedTargets(const Rule& rule, const AppLibrary* library);

struct FocusRunningView {
    Rule rule;

    // The countdown's text at `t`: to the status's end (none: `t`), whole seconds toward zero.
    static std::string countdownText(const RuleStatus& status, Date t);
    // The line under the bar without its time ("… stay closed until" + U+00A0), and the time.
    static std::string untilText(const Rule& rule, bool onBreak, const std::vector<std::string>& names);
    static std::string untilTime(const Rule& rule, Date now);
    // How the countdown's changed digits roll at each new second.
    static ui::Animation countdownAnimation(bool reduceMotion);

    // "Back to Stillwend": the session keeps running, the today screen shows.
    static void leave(Navigator& nav);
    // "Back to work now": the break and unlock end on a copy, committed; the sound resumes.
    static void backToWork(const Rule& rule, MacModel& model);
    // "End session" and "Take a break" go through the waiting room.
    static void openWaitingRoom(const Rule& rule, WaitingRoomPurpose purpose, Navigator& nav);

    ui::View body(ui::Context& ctx) const;
};

// The large number of the completed session, to the nearest whole (halves away from zero). Its
// value is animatable: under an animated change it counts through the whole numbers on the way.
struct CountingFigure {
    double value = 0;
    static std::string text(double value);
    ui::View body(ui::Context& ctx) const;
};

struct SessionCompleteView {
    // None: the model's finished session.
    std::optional<CompletedSession> session;

    static std::string keptLinePlain(const std::optional<std::string>& goal);
    static std::string streakUnit(std::int64_t streak) { return streak == 1 ? "day" : "days"; }
    static std::string streakCaption(std::int64_t streak);
    static std::string weekCaption(const std::optional<std::string>& goal, const Settings& settings);
    static void doneForNow(MacModel& model, Navigator* nav);

    ui::View body(ui::Context& ctx) const;
};

} // namespace corve
