/*
 * Turns a rule's status into a few text pieces and draws them in a capsule, and words the line
 * that says when a rule applies. The pill's body gathers what it needs from the model, lets
 * content() choose the words and the look, and passes only that result to the face. The face draws
 * the green label when the content is on and a plain pill otherwise, both with the fonts that
 * spansOf sets. The line about when a rule applies takes no part in this: it is built from the
 * rule alone, and its view and its plain text come from the same runs.
 */
#include "Corve/blocks/RuleStatusPill.hpp"

#include "Corve/dashboard/DashboardTexts.hpp"
#include "Corve/interface/Fields.hpp"
#include "Corve/shell/MacModel.hpp"
#include "Corve/shell/ShellEnvironment.hpp"
#include "CorveDesign/CorveColors.hpp"
#include "CorveDesign/CorveTypography.hpp"
#include "kit/engine/StatusTexts.hpp"

#include <algorithm>
#include <cstdio>

namespace corve {

namespace {

// A day in seconds. The pill gives a start as a bare clock time with no day, so a start further
// ahead than this would mislead and is not named.
constexpr double kNextStartWithin = 86400;

ui::Font monoMedium13() { return CorveTextSpec(CorveTypeface::mono, 13, 16, 0, CorveWeight::medium).font(); }
ui::Font sansBold13() { return CorveTextSpec(CorveTypeface::sans, 13, 16, 0, CorveWeight::bold).font(); }

using Piece = RuleStatusPill::Piece;

Piece words(std::string text) { return {Piece::Kind::words, std::move(text)}; }
Piece time(Date at) { return {Piece::Kind::time, hhmm(at)}; }
Piece figure(std::string text) { return {Piece::Kind::figure, std::move(text)}; }

// The pieces as text runs: times in mono (coloured only in the plain look), figures in sans bold.
std::vector<ui::Span> spansOf(const RuleStatusPill::Content& content) {
    const CorveColors colors;
    std::vector<ui::Span> spans;
    for (const Piece& piece : content.pieces) {
        ui::Span span = ui::Span::verbatim(piece.text);
        switch (piece.kind) {
        case Piece::Kind::words: break;
        case Piece::Kind::time:
            span = span.withFont(monoMedium13());
            // The green look leaves the time uncoloured so that it takes the label's primary
            // green.
            if (!content.on) span = span.withColor(colors.text());
            break;
        // The figure is coloured in either look; content() uses figures only in plain contents.
        case Piece::Kind::figure: span = span.withFont(sansBold13()).withColor(colors.text()); break;
        }
        spans.push_back(std::move(span));
    }
    return spans;
}

} // namespace

std::string RuleStatusPill::Content::text() const {
    std::string all;
    for (const Piece& piece : pieces) all += piece.text;
    return all;
}

RuleStatusPill::Content RuleStatusPill::content(const Rule& rule, const RuleStatus& status, const Engine& engine,
                                                const RuleState& state, const Usage& usage, Date now) {
    using Kind = RuleStatus::Kind;
    switch (status.kind) {
    case Kind::paused: return {false, {words("Vacation Mode")}};
    case Kind::suspended: return {false, {words("Off until "), time(status.until)}};
    case Kind::blocking:
        // An open limit can be blocking and still have opens left. It then keeps the plain look
        // and counts them: 1 gives "1 open left", 3 gives "3 opens left". With none left it goes
        // on to "Closed for today".
        if (rule.kind == RuleKind::openLimit) {
            const std::int64_t left = engine.opensLeft(rule, state, now);
            if (left > 0)
                return {false, {figure(std::to_string(left)), words(left == 1 ? " open left" : " opens left")}};
        }
        // Only a session names an end time; a time limit and a used-up open limit share the text
        // below.
        if (rule.kind == RuleKind::session) return {true, {words("On until "), time(status.until)}};
        return {true, {words("Closed for today")}};
    case Kind::onBreak: return {false, {words("Break until "), time(status.until)}};
    case Kind::unlocked: return {false, {words("Open until "), time(status.until)}};
    case Kind::off:
        // Tested before the engine is asked, so a rule that is switched off never announces a next
        // start.
        if (!rule.isEnabled) return {false, {words("Off")}};
        if (const auto next = engine.nextStart(rule, now, kNextStartWithin))
            return {false, {words("Starts "), time(next->start)}};
        // Reached when the rule is enabled but has no start within the next day.
        return {false, {words(rule.kind == RuleKind::session ? "Not today" : "Off today")}};
    case Kind::watching: {
        // A use past the limit shows as nothing left, never as a negative time.
        const double left = std::max(static_cast<double>(rule.dailyMinutes) * 60.0 - usage.used(rule), 0.0);
        // A 30-minute limit with 600 seconds used passes 1800 - 600 = 1200 seconds to
        // durationText; with 2000 used it passes 0.
        return {false, {figure(durationText(left)), words(" left")}};
    }
    }
    // Every case above returns, so this serves only a kind outside the enum: plain look, no
    // pieces.
    return {};
}

ui::View RuleStatusPill::body(ui::Context& ctx) const {
    MacModel* model = ctx.env<ModelKey>();
    // Without a model in the environment there is no status to show, so the pill draws nothing.
    if (!model) return ui::EmptyView();
    // Everything that depends on the model or the clock is settled here. The face gets a plain
    // value that can be compared, so a new `now` that leaves the words alone gives an equal face.
    return RuleStatusPillFace{content(rule, model->status(rule), model->engine(), model->state().state(rule.id),
                                      model->usage(), model->now())};
}

ui::View RuleStatusPillFace::body(ui::Context&) const {
    const RuleStatusPill::Content& shown = content;
    if (shown.on) return RuleStatusPillLabel{spansOf(shown)};
    return ui::View(
        Pill{false,
             {corveText(ui::Text(spansOf(shown)), CorveTextSpec(CorveTypeface::sans, 13, 16, 0, CorveWeight::regular))
                  .foregroundStyle(CorveColors{}.textMuted())
                  .lineLimit(1)}});
}

ui::View RuleStatusPillLabel::body(ui::Context&) const {
    const CorveColors colors;
    const ui::Style tint = CorveColorPair{CorveRGBA(0xE3EFE8, 1), CorveRGBA(0x7FC8A2, 0.14)}.color();
    return ui::HStack(ui::VerticalAlignment::center, 6.0,
                      {ui::Circle().fill(colors.primary()).frame(6, 6),
                       corveText(ui::Text(text), CorveTextSpec(CorveTypeface::sans, 13, 16, 0, CorveWeight::bold))
                           .foregroundStyle(colors.primary())
                           .lineLimit(1)})
        .padding(ui::Edges::vertical(), 4)
        .padding(ui::Edges::horizontal(), 10)
        .background(ui::Capsule().fill(tint));
}

std::string RuleWhen::times(const Schedule& schedule) {
    char text[64];
    // Hours and minutes are padded to two digits, so 9:05 to 12:00 reads 09:05 to 12:00. snprintf
    // cuts the text at the buffer's end instead of writing past it.
    std::snprintf(text, sizeof text, "%02lld:%02lld\u2013%02lld:%02lld", static_cast<long long>(schedule.start.hour),
                  static_cast<long long>(schedule.start.minute), static_cast<long long>(schedule.end.hour),
                  static_cast<long long>(schedule.end.minute));
    return text;
}

std::vector<ui::Span> RuleWhen::runs(const Rule& rule) {
    switch (rule.kind) {
    // A limit's line is made from its numbers alone; days in its schedule do not show here.
    case RuleKind::timeLimit: return {ui::Span::verbatim(minutesText(rule.dailyMinutes) + " a day")};
    case RuleKind::openLimit:
        return {ui::Span::verbatim(unitText(std::to_string(rule.opensPerDay), "opens") + " a day, " +
                                   minutesText(rule.minutesPerOpen) + " each")};
    case RuleKind::session: break;
    }
    // Must come before the lines below, which dereference the schedule.
    if (!rule.schedule) return {ui::Span::verbatim("Focus session")};
    // Two spans, so that the mono face falls on the times and not on the days.
    return {ui::Span::verbatim(Weekdays::describe(rule.schedule->days) + " \u00B7 "),
            ui::Span::verbatim(times(*rule.schedule)).withFont(monoMedium13())};
}

std::string RuleWhen::text(const Rule& rule) {
    std::string all;
    // std::get throws if a span holds something other than a string, so whatever runs() returns
    // must stay plain text.
    for (const ui::Span& span : runs(rule)) all += std::get<std::string>(span.content);
    return all;
}

ui::View RuleWhen::body(ui::Context&) const { return ui::Text(runs(rule)); }

} // namespace corve
