/*
 * Shows the card that makes the user wait before a break, an early end or an uninstall, and words
 * its texts. When the card appears it notes the uptime and starts two timers: one unlocks the
 * proceed key when the wait is over, the other forces regular rebuilds. Each rebuild works out the
 * time left from the clock and passes it to the countdown, so the timers themselves count nothing.
 * Start time, timers, focus and the done flag live in the view's state, and a change of focus or
 * of done tells the host which action is now available. The helpers at the top turn the user's
 * goal into a sentence, working on whole code points.
 */
#include "Corve/blocks/WaitingRoom.hpp"

#include "Corve/dashboard/DashboardTexts.hpp"
#include "Corve/interface/ButtonStyles.hpp"
#include "Corve/interface/Fields.hpp"
#include "Corve/interface/Kit.hpp"
#include "CorveDesign/CorveColors.hpp"
#include "CorveDesign/CorveTypography.hpp"
#include "kit/engine/Engine.hpp"
#include "kit/engine/StatusTexts.hpp"
#include "ui/motion/Animation.hpp"
#include "ui/view/AnimatedText.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/Views.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace corve {

namespace {

// One code point of UTF-8 text at `at`, moving `at` past it; U+FFFD for a broken sequence.
UChar32 nextCodePoint(const std::string& text, std::size_t& at) {
    // `at` must lie below the text's size, because U8_NEXT reads the first byte without a bounds
    // check. It moves on even over a broken sequence, so the loops that call this always end.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    auto i = static_cast<std::int32_t>(at);
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    at = static_cast<std::size_t>(i);
    return c < 0 ? 0xFFFD : c;
}

// White space of a line (space separators and tab, not line breaks) and punctuation.
bool isTrimmed(UChar32 c) {
    if (c == '\t' || u_charType(c) == U_SPACE_SEPARATOR) return true;
    // The mask covers all the punctuation categories, such as dashes, quotes and brackets. Symbols
    // like "+" and "$" belong to other categories and are kept.
    return U_GET_GC_MASK(c) & U_GC_P_MASK;
}

// Trims both ends and leaves the middle alone: "  finish it!! " becomes "finish it", and the
// apostrophe in "don't" survives. A text with nothing to keep comes out empty.
std::string trimmedGoal(const std::string& goal) {
    std::size_t begin = 0;
    while (begin < goal.size()) {
        // Decoding moves a copy, so `begin` still points at the first kept character when the loop
        // breaks.
        std::size_t next = begin;
        if (!isTrimmed(nextCodePoint(goal, next))) break;
        begin = next;
    }
    std::size_t end = begin;
    // Code points are read forwards, so one pass remembers the offset just after the last kept
    // one. For "finish it!!" that is 9, and the marks behind it fall away.
    for (std::size_t i = begin; i < goal.size();) {
        const bool trimmed = isTrimmed(nextCodePoint(goal, i));
        if (!trimmed) end = i;
    }
    return goal.substr(begin, end - begin);
}

std::string appendCodePoint(std::string out, UChar32 c) {
    std::uint8_t buffer[U8_MAX_LENGTH];
    std::int32_t length = 0;
    UBool error = false;
    const auto scalar = static_cast<std::uint32_t>(c);
    U8_APPEND(buffer, length, U8_MAX_LENGTH, scalar, error);
    // U8_APPEND sets the error for a value UTF-8 cannot hold; the text is then returned unchanged.
    if (!error) out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
    return out;
}

ui::AccessibilityInfo labelled(std::string label, std::string value = {}) {
    ui::AccessibilityInfo info;
    info.label = std::move(label);
    info.value = std::move(value);
    return info;
}

ui::FrameLimits widest() {
    ui::FrameLimits limits;
    limits.maxWidth = ui::infinity;
    return limits;
}

// "Finish" reads "finish" after "You said you'd"; "NASA", "iPhone", "Don't" and one-letter words
// keep their case.
std::string lowercasedLead(const std::string& word) {
    std::size_t at = 0;
    const UChar32 first = nextCodePoint(word, at);
    // The offset in bytes after the first character, which may take more than one: "É" takes two.
    const std::size_t rest = at;
    int count = 1;
    while (at < word.size()) {
        const UChar32 c = nextCodePoint(word, at);
        // One character after the first that is not a lowercase letter keeps the word as it is:
        // "NASA" stops at its first "A", "iPhone" at "P", "Don't" at the apostrophe.
        if (u_charType(c) != U_LOWERCASE_LETTER) return word;
        ++count;
    }
    if (count < 2) return word;
    return appendCodePoint({}, u_tolower(first)) + word.substr(rest);
}

} // namespace

// Makes a sentence out of the stored goal: "Finish my thesis." is trimmed, "my" becomes "your",
// the first word loses its capital, and the result is "You said you'd finish your thesis."
std::string reasonLine(const std::optional<std::string>& goal) {
    static constexpr const char* kNoGoal = "You set this block up for a reason.";
    if (!goal || goal->empty()) return kNoGoal;
    const std::string trimmed = trimmedGoal(*goal);
    // A goal of only spaces or punctuation ends here. Past this point the text starts with a kept
    // character, so there is at least one word and words.front() is valid.
    if (trimmed.empty()) return kNoGoal;
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start <= trimmed.size()) {
        const std::size_t space = trimmed.find(' ', start);
        const std::size_t end = space == std::string::npos ? trimmed.size() : space;
        // Two spaces in a row give an empty piece, which is dropped; the words are later joined
        // with single spaces.
        if (end > start) words.push_back(trimmed.substr(start, end - start));
        if (space == std::string::npos) break;
        start = space + 1;
    }
    // Only whole words are swapped, so "myself" stays. This runs before the first word is
    // lowercased, so a leading "I" has already become "you".
    for (auto& word : words) {
        if (word == "my" || word == "My")
            word = "your";
        else if (word == "I" || word == "me")
            word = "you";
    }
    // Only the first word is changed; a name later in the goal keeps its capital.
    words.front() = lowercasedLead(words.front());
    std::string line = "You said you'd ";
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) line += ' ';
        line += words[i];
    }
    return line + ".";
}

// MARK: - Texts

std::vector<WaitingRoomCard::NoteRun> WaitingRoomCard::note() const {
    const std::string when = rule.endsAt ? "this session" : "today";
    // The difficulty is checked before the purpose, so a harder rule gets this note for every
    // purpose.
    if (rule.difficulty == Difficulty::harder) {
        static constexpr std::array<const char*, 5> kOrdinals{"first", "second", "third", "fourth", "fifth"};
        const std::int64_t n = std::max<std::int64_t>(breaksTaken, 0);
        // n breaks are already taken, so this is number n + 1: with n = 2 it reads "Your third
        // break today." From the sixth break on there is no ordinal.
        const std::string count =
            n < 5 ? "Your " + std::string(kOrdinals[static_cast<std::size_t>(n)]) + " break " + when + "."
                  : "Another break " + when + ".";
        const auto& waits = Engine::harderWaits;
        // The note speaks of the break after this one, hence n + 1. Past the end of the table the
        // last wait repeats: with four entries, n = 7 gives min(8, 3) = 3.
        const auto index = static_cast<std::size_t>(std::min<std::int64_t>(n + 1, std::ssize(waits) - 1));
        // Split into runs so that the body can set the duration alone in mono.
        return {{count + " The next one waits ", false}, {Countdown::textSeconds(waits[index]), true}, {".", false}};
    }
    if (purpose == Purpose::takeBreak)
        return {{"Breaks last " + minutesText(breakMinutes) + ", then stillhold comes back.", false}};
    return {{"Ending early won't count toward your streak.", false}};
}

std::string WaitingRoomCard::noteText() const {
    std::string text;
    for (const auto& run : note()) text += run.text;
    return text;
}

std::string WaitingRoomCard::proceedLabel() const {
    switch (purpose) {
    case Purpose::takeBreak: return "Start a " + minutesText(breakMinutes) + " break";
    case Purpose::endSession: return "End the session";
    case Purpose::uninstall: return "End it and uninstall";
    }
    return "End the session";
}

std::string WaitingRoomCard::figure(double remaining) {
    // Rounds up, so 0.2 seconds left still counts as 1 and zero shows only when the wait is over.
    const double whole = std::ceil(std::max(remaining, 0.0));
    // Saturates: a wait can be absurd, a conversion must not be.
    const auto seconds = whole >= 9.2e18 ? INT64_MAX : static_cast<std::int64_t>(whole);
    return Countdown::textSeconds(seconds);
}

double WaitingRoomCard::fraction(double remaining) const {
    // No wait counts as a full bar, which also avoids dividing by zero. Otherwise this is the part
    // that has passed: a wait of 60 with 45 left gives 0.25.
    if (wait <= 0) return 1;
    return std::clamp(1 - remaining / static_cast<double>(wait), 0.0, 1.0);
}

// MARK: - The card

namespace {

// The card's two timers under one owner. The destructor cancels them, so neither outlives the
// card's state even if the card goes away without its disappear handler.
struct CardTimers {
    platform::TimerHandle done;
    platform::TimerHandle redraw;
    ~CardTimers() {
        done.cancel();
        redraw.cancel();
    }
};

// The figure and the bar: the only rows that move, redrawn every quarter second.
struct WaitingRoomCountdown {
    std::int64_t wait = 0;
    std::optional<double> started;
    double remaining = 0;

    ui::View body(ui::Context& ctx) const {
        const CorveColors colors;
        const bool reduceMotion = ctx.environment().reduceMotion;
        const std::string digits = WaitingRoomCard::figure(remaining);
        // The same sum as WaitingRoomCard::fraction; change both together.
        const double fraction = wait <= 0 ? 1 : std::clamp(1 - remaining / static_cast<double>(wait), 0.0, 1.0);
        // Each new second rolls the digits that changed; under reduce motion they just change.
        const std::optional<ui::Animation> roll =
            reduceMotion ? std::nullopt : std::optional<ui::Animation>(ui::Animation::spring(0.22, 1.0));
        ui::View figure = corveText(ui::View(ui::NumericText{digits, true, roll}),
                                    CorveTextSpec(CorveTypeface::mono, 80, 76, -0.02, CorveWeight::medium))
                              .monospacedDigit()
                              .foregroundStyle(colors.text())
                              .id("waiting.figure");
        ui::View bar = ui::View(Bar{fraction, 4, colors.textMuted(), colors.surface(), "Wait"})
                           .padding(ui::Edges::horizontal(), 40)
                           .padding(ui::Edge::top, 20)
                           .id("waiting.bar");
        return ui::VStack(ui::HorizontalAlignment::center, 0, {figure, bar});
    }
};

// The card's raised surface.
const Lit& cardLit() {
    // Built on first use and then shared by every card, so the returned reference stays valid.
    static const Lit lit = [] {
        Lit l;
        l.light.fill = {ui::Color::white()};
        l.light.shadows = CSSShadow::list("#10201A14 0px 0px 0px 1px, #10201A47 0px 24px 64px -12px");
        l.dark.fill = {ui::Color::hex(0x16211C)};
        l.dark.rim = ui::Color::hex(0x25322C);
        l.dark.shadows = CSSShadow::list("#00000099 0px 0px 0px 1px, #00000080 0px 24px 64px -12px");
        return l;
    }();
    return lit;
}

// A key as wide as the card's content.
ui::View wideKey(std::string title, KeyButtonStyle::Kind kind, std::function<void()> action) {
    // The label is stretched, and the key takes its width from the label.
    return ui::Button(ui::Text(std::move(title)).frame(widest()), std::move(action), KeyButtonStyle{kind, 44, 16, 15});
}

} // namespace

ui::View WaitingRoomCard::body(ui::Context& ctx) const {
    platform::Platform* platform = ctx.env<ui::PlatformKey>();
    // Empty until the card appears; until then the countdown shows the whole wait.
    auto started = ctx.state<std::optional<double>>(std::nullopt);
    auto done = ctx.state<bool>(false);
    auto focus = ctx.state<std::optional<Action>>(std::nullopt);
    auto ringOn = ctx.state<bool>(kFullKeyboardAccess);
    // Bumped by the redraw timer: each bump rebuilds, and the countdown reads the clock afresh.
    auto tick = ctx.state<std::int64_t>(0);
    auto timers = ctx.state<std::shared_ptr<CardTimers>>(std::make_shared<CardTimers>());
    const CorveColors colors;

    // Without a platform the clock reads 0, the appear handler does nothing and the proceed key
    // stays locked.
    const double now = platform ? platform->clocks.uptime() : 0;
    // Measured from the clock and not by counting redraws, so a late redraw cannot lengthen the
    // wait. With a wait of 30, a start at 100 and an uptime of 112.5, 17.5 seconds are left.
    const double remaining =
        started->has_value() ? std::max(static_cast<double>(wait) - (now - **started), 0.0) : static_cast<double>(wait);

    // The action of the focused key, or an empty function when nothing is focused or proceed is
    // still locked, so the host is never handed the proceed action early. Both values are
    // parameters because the change handlers below pass in the new one.
    auto focusedAction = [onBack = onBack, onProceed = onProceed](std::optional<Action> f,
                                                                  bool isDone) -> FocusedAction {
        if (f == Action::back) return onBack;
        if (f == Action::proceed && isDone) return onProceed;
        return {};
    };

    // Every showing waits the whole wait again, on the monotonic clock.
    auto appear = [platform, started, done, tick, timers, wait = wait] {
        if (!platform) return;
        const double at = platform->clocks.uptime();
        started.set(at);
        // Locks the proceed key again, as the state may still say done from an earlier showing.
        done.set(false);
        auto& t = **timers;
        // Old timers go first: one left from an earlier showing could otherwise unlock the key
        // before the new wait is over.
        t.done.cancel();
        t.redraw.cancel();
        const double left = std::max(static_cast<double>(wait) - (platform->clocks.uptime() - at), 0.0);
        // A timer of its own, so the key unlocks when the wait ends and not at the next redraw.
        t.done = platform->runLoop.postAfter(left, [done] { done.set(true); });
        // The number itself means nothing; setting it is what causes the rebuild.
        t.redraw = platform->runLoop.repeating(kRedrawInterval, 0, [tick] { tick.set(*tick + 1); });
    };
    auto disappear = [timers] {
        (*timers)->done.cancel();
        (*timers)->redraw.cancel();
    };

    auto textRow = [](std::string text, const CorveTextSpec& spec, ui::Style color) {
        return corveText(ui::Text(std::move(text)), spec)
            .foregroundStyle(std::move(color))
            .multilineTextAlignment(ui::TextAlignment::center)
            .fixedSize(false, true);
    };

    std::vector<ui::Span> noteRuns;
    // Only the duration gets its own font and the stronger colour; the other runs take the muted
    // style set on the whole text.
    for (const auto& run : note()) {
        ui::Span span = ui::Span::verbatim(run.text);
        if (run.isDuration)
            span = span.withFont(CorveTextSpec(CorveTypeface::mono, 13, 18, 0, CorveWeight::medium).font())
                       .withColor(colors.text());
        noteRuns.push_back(std::move(span));
    }
    ui::View noteView =
        corveText(ui::Text(std::move(noteRuns)), CorveTextSpec(CorveTypeface::sans, 13, 18, 0, CorveWeight::regular))
            .foregroundStyle(colors.textMuted())
            .multilineTextAlignment(ui::TextAlignment::center)
            .fixedSize(false, true)
            .id("waiting.note");

    const bool isDone = *done;
    using Kind = KeyButtonStyle::Kind;
    ui::View back = focusRing<Action>(wideKey("Go back to work", Kind::primary, onBack), focus.binding(), Action::back,
                                      *ringOn, true, onBack)
                        .accessibility(labelled("Go back to work"))
                        .onSubmit(onBack)
                        .id("waiting.back");
    // The same flag drives the focus ring, the disabled state and the spoken hint, so all three
    // change together when the wait ends.
    ui::View proceed = focusRing<Action>(wideKey(proceedLabel(), Kind::secondary, onProceed), focus.binding(),
                                         Action::proceed, *ringOn, isDone, onProceed)
                           .disabled(!isDone)
                           .accessibility(labelled(proceedLabel(), isDone ? "" : "Available when the wait ends"))
                           .id("waiting.proceed");

    ui::View column = ui::VStack(
        ui::HorizontalAlignment::center, 0,
        {textRow("Take a breath.", CorveTextSpec(CorveTypeface::sans, 28, 32, -0.01, CorveWeight::bold), colors.text()),
         textRow("You can still go back.", CorveTextSpec(CorveTypeface::sans, 17, 26, 0, CorveWeight::regular),
                 colors.textMuted())
             .padding(ui::Edge::top, 6),
         ui::View(WaitingRoomCountdown{wait, *started, remaining}).padding(ui::Edge::top, 32),
         textRow(reasonLine(goal), CorveTextSpec(CorveTypeface::sans, 15, 22, 0, CorveWeight::regular), colors.text())
             .padding(ui::Edge::top, 24)
             .id("waiting.reason"),
         noteView.padding(ui::Edge::top, 4),
         ui::VStack(ui::HorizontalAlignment::center, 10, {back.frame(widest()), proceed.frame(widest())})
             .padding(ui::Edge::top, 28)});

    const auto report = onFocusedAction;
    ui::View card = depth(column.padding(ui::EdgeInsets{40, 40, 32, 40}).frame(kWidth, std::nullopt), cardLit(), 24);
    return focusRingOnMove<Action>(std::move(card), focus.binding(), ringOn.binding())
        .onKeyPress([onBack = onBack](const ui::KeyEvent& key) {
            // Return at any time goes back: the default action.
            if (key.phase == ui::KeyEvent::Phase::down && key.modifiers.none() &&
                (key.key == ui::Key::returnKey || key.key == ui::Key::keypadEnter)) {
                // A held Return is swallowed but does not act again, so a key still down from
                // before the card opened does not dismiss it by repeating.
                if (!key.isRepeat && onBack) onBack();
                return ui::KeyResult::handled;
            }
            // Return with a modifier also ends up here and stays available to other handlers.
            return ui::KeyResult::ignored;
        })
        .onChange<std::optional<Action>>(*focus,
                                         [report, focusedAction, done](const auto&, const auto& after) {
                                             // The focus has changed, so the new focus is paired
                                             // with the current done flag.
                                             if (report) report(focusedAction(after, *done));
                                         })
        .onChange<bool>(isDone,
                        [report, focusedAction, focus](const bool&, const bool& after) {
                            // The wait can end while proceed already has the focus. The focus does
                            // not change then, so without this report the host would not learn
                            // that the action has become available.
                            if (report) report(focusedAction(*focus, after));
                        })
        .onAppear(appear)
        .onDisappear(disappear);
}

} // namespace corve
