/*
 * Turns the day's rules and usage into the quick start tiles, the list of coming blocks and the
 * list of most used apps and sites. For both lists a free function first works out plain rows in
 * their final order, and the views then only draw them, so what is listed and how it looks can be
 * changed apart. Quick start is the one part that writes to the model: it starts a session,
 * records its status and then moves to the focus screen. The lists only read the model and send
 * presses to the Navigator.
 */
#include "Corve/dashboard/TodayLists.hpp"

#include "Corve/dashboard/DashboardTexts.hpp"
#include "Corve/dashboard/TodayCards.hpp"
#include "Corve/interface/ButtonStyles.hpp"
#include "Corve/interface/Fields.hpp"
#include "Corve/interface/Kit.hpp"
#include "Corve/shell/AppLibrary.hpp"
#include "Corve/shell/MacModel.hpp"
#include "Corve/shell/MenuBarBlocks.hpp"
#include "Corve/shell/Navigator.hpp"
#include "Corve/shell/ShellEnvironment.hpp"
#include "CorveDesign/CorveColors.hpp"
#include "CorveDesign/CorveTypography.hpp"
#include "kit/engine/BrowserCatalogue.hpp"
#include "kit/engine/StatusTexts.hpp"
#include "kit/foundation/Calendar.hpp"
#include "kit/foundation/WebAddress.hpp"
#include "ui/access/Accessibility.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/Views.hpp"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_set>
#include <utility>

namespace corve {

namespace {

// A session's next window is looked for this far ahead.
constexpr double kRowHorizon = 86400;
// Also used for the line shown when there are no blocks, so the list keeps the height of one row.
constexpr double kRowHeight = 52;
// Shared by the time at the front and the chip at the end, so the titles between them begin and
// end at the same place in every row.
constexpr double kColumnWidth = 112;

// Local to this file, like the helpers of the same names in TodayCards.cpp; a change to one set
// does not reach the other.
CorveTextSpec sans(double size, double lineHeight, CorveWeight weight, double tracking = 0) {
    return CorveTextSpec(CorveTypeface::sans, size, lineHeight, tracking, weight);
}

ui::View styled(ui::View text, const CorveTextSpec& spec, ui::Style color) {
    return corveText(std::move(text), spec).foregroundStyle(std::move(color));
}

// Only the height is fixed, so the line takes the width of whatever it is laid over.
ui::View hairline() { return ui::Rectangle().fill(CorveColors{}.line()).frame(std::nullopt, 1); }

ui::View fillingWidth(ui::View view) {
    return view.frame(ui::FrameLimits{{}, {}, ui::infinity, {}, {}, {}, ui::Alignment::leading()});
}

Navigator& navigatorOf(ui::Context& ctx) {
    Navigator* nav = ctx.env<NavigatorKey>();
    return nav ? *nav : Navigator::shared();
}

// Null when the context has neither a library nor a platform; the most used list then draws
// nothing.
AppLibrary* libraryOf(ui::Context& ctx) {
    if (AppLibrary* library = ctx.env<AppLibraryKey>()) return library;
    if (platform::Platform* platform = ctx.env<ui::PlatformKey>()) return &AppLibrary::shared(*platform);
    return nullptr;
}

// A time the calendar can't split counts as hour 0. For the start of a window this fails the
// evening test in todayRows, so the row shows the time left instead of "Tonight".
std::int64_t hourOf(Date t, const Calendar& calendar) {
    const auto parts = calendar.components(t);
    return parts ? parts->hour : 0;
}

} // namespace

// MARK: - Quick start

void QuickStart::start(MacModel& model, Navigator& nav, platform::Platform* platform, std::int64_t minutes) {
    // A second press before the screen changed would store a second session: only the first starts.
    if (!model.currentSession()) {
        // The ids are noted before the start because nothing here receives the new rule from
        // startSession; it is recognised afterwards as the one whose id wasn't there before.
        std::unordered_set<UUID> before;
        for (const Rule& rule : model.state().rules) before.insert(rule.id);
        IdleBlock::startSession(model, platform, minutes, {});
        // The new session's status is its last known one: the next step sees no transition.
        for (const Rule& rule : model.state().rules)
            if (!before.count(rule.id)) model.recordStatus(rule);
    }
    // Runs for a refused second press too, so pressing a tile leads to the running session either
    // way.
    nav.setScreen(Screen::focus);
}

ui::View QuickStart::body(ui::Context& ctx) const {
    MacModel* model = ctx.env<ModelKey>();
    if (!model) return ui::EmptyView();
    Navigator* nav = &navigatorOf(ctx);
    platform::Platform* platform = ctx.env<ui::PlatformKey>();
    const CorveColors colors;
    std::vector<ui::View> tiles;
    for (const std::int64_t minutes : lengths) {
        ui::View label =
            ui::HStack(ui::VerticalAlignment::firstTextBaseline, 6.0,
                       {styled(ui::Text(std::to_string(minutes)), sans(20, 24, CorveWeight::bold, -0.01), colors.text())
                            .monospacedDigit(),
                        styled(ui::Text("min"), sans(13, 18, CorveWeight::regular), colors.textMuted())});
        // Gives the tile one spoken label in place of the number and its unit read as two pieces.
        ui::AccessibilityInfo info;
        info.label = minutesText(minutes);
        info.children = ui::AccessibilityChildren::ignore;
        // The length is captured by value, so each tile keeps its own. It also serves as the
        // tile's id, which means the lengths have to differ from each other.
        tiles.push_back(ui::Button(
                            label.accessibility(info),
                            [model, nav, platform, minutes] { start(*model, *nav, platform, minutes); },
                            TileButtonStyle{10})
                            .frame(std::nullopt, 56)
                            .id(minutes));
    }
    return ui::VStack(ui::HorizontalAlignment::leading, 12.0,
                      {styled(ui::Text("Quick start"), sans(17, 26, CorveWeight::bold), colors.text()),
                       ui::HStack(ui::VerticalAlignment::center, 10.0, std::move(tiles))});
}

// MARK: - Coming up

std::vector<TodayRow> todayRows(const MacModel& model) {
    // Read once, so that every row is judged against the same moment and none slips between two
    // states halfway through the loop.
    const Date now = model.now();
    const Calendar calendar = Calendar::current();
    const Engine& engine = model.engine();
    const std::optional<Rule> current = model.currentSession();
    // Kept apart because they are ordered differently: sessions are sorted by start, limits stay
    // in the order they are stored.
    std::vector<TodayRow> sessions, limits;

    for (const Rule& rule : model.state().rules) {
        // A rule with an end is a one-off session. It belongs to the session card and has no later
        // window to announce, so it gets no row even while it runs.
        if (!rule.isEnabled || rule.endsAt) continue;
        // The running session is the session card's too: listed by its next window when that comes
        // later today (a nightly block seen after midnight holds again tonight), else as running now,
        // so that the list never says there is no block while one holds.
        const bool running = current && current->id == rule.id;
        const RuleStatus status = model.status(rule);
        TodayRow row;
        row.rule = rule;
        switch (rule.kind) {
        case RuleKind::session: {
            auto window = engine.activeWindow(rule, now);
            // A block from 22:00 to 06:00 seen at 00:30 is active until 06:00, and its next start
            // at 22:00 falls on the same day, so the row shows tonight's window. Seen at 23:00,
            // the next start falls on tomorrow, so the active window stays and the row can say
            // "Now".
            if (running && window) {
                // Searches from the end of the active window, not from now, so that it looks past
                // the window already running.
                const auto next = engine.nextStart(rule, window->end, kRowHorizon);
                if (next && calendar.isSameDay(next->start, now)) window = next;
            }
            if (!window) window = engine.nextStart(rule, now, kRowHorizon);
            if (!window) continue;
            // The horizon reaches a full day ahead, so at 20:00 it also finds tomorrow's 09:00
            // window, which is dropped here. A window that began yesterday and still holds is kept
            // by the second test.
            if (!calendar.isSameDay(window->start, now) && !window->contains(now)) continue;
            // Both tests are needed: a running nightly block whose window was just replaced by
            // tonight's is engaged, but that window doesn't contain now, so it is listed as coming
            // up.
            if (status.isEngaged() && window->contains(now)) {
                row.chip = TodayRow::Chip::now;
            } else {
                // A window that has begun while the block is paused or stopped neither runs nor comes up.
                if (!(window->start > now)) continue;
                // Whole minutes left from now: half a minute into 14:00, a 15:00 start is 59 minutes away.
                const double minutes = std::trunc(window->start.timeIntervalSince(now) / 60);
                // "Tonight" needs an evening start, a daytime now and more than three hours
                // between them; 181 is the first whole minute past 180. Seen at 14:00, a start at
                // 18:00 is 240 minutes off and reads "Tonight". Seen at 15:30 it is 150 minutes
                // off and shows the time left.
                if (hourOf(window->start, calendar) >= 18 && hourOf(now, calendar) <= 17 && minutes >= 181) {
                    row.chip = TodayRow::Chip::tonight;
                } else {
                    row.chip = TodayRow::Chip::later;
                    // A start 40 seconds away truncates to 0 minutes; the floor of 1 keeps the
                    // chip from announcing a block in no time at all.
                    row.value = "in " + durationText(std::max(minutes, 1.0) * 60);
                }
            }
            row.time = hhmm(window->start) + "\u2013" + hhmm(window->end);
            row.kind = "Session, " + SessionCard::difficultyWord(rule.difficulty);
            // Only needed for the sort below, as the shown time is already text.
            row.start = window->start;
            sessions.push_back(std::move(row));
            break;
        }
        case RuleKind::timeLimit: {
            // A limit that is off or paused gets no row at all, so the status is tested before
            // anything else is filled in.
            if (status.kind == RuleStatus::Kind::off || status.kind == RuleStatus::Kind::paused) continue;
            if (status.kind == RuleStatus::Kind::blocking) {
                row.chip = TodayRow::Chip::usedUp;
            } else {
                row.chip = TodayRow::Chip::timeLeft;
                // Minutes become seconds before the use is taken off: 45 minutes with 1500 seconds
                // used leaves 2700 - 1500 = 1200. Use beyond the limit would go negative and is
                // shown as zero.
                row.value =
                    durationText(std::max(0.0, static_cast<double>(rule.dailyMinutes) * 60 - model.usage().used(rule)));
            }
            row.allDay = true;
            row.kind = "Time Limit, " + minutesText(rule.dailyMinutes) + " a day";
            // A limit has no window, so now merely fills the field; limits are never sorted by it.
            row.start = now;
            limits.push_back(std::move(row));
            break;
        }
        case RuleKind::openLimit: {
            if (status.kind == RuleStatus::Kind::off || status.kind == RuleStatus::Kind::paused) continue;
            // Unlike a time limit, an open limit has no "Used up" chip: it shows its count while
            // blocking as well.
            row.chip = TodayRow::Chip::opensLeft;
            row.value = std::to_string(engine.opensLeft(rule, model.state().state(rule.id), now));
            row.allDay = true;
            row.kind = "Open Limit, " + std::to_string(rule.opensPerDay) + " opens a day";
            row.start = now;
            limits.push_back(std::move(row));
            break;
        }
        }
    }

    // Stable, so that sessions starting at the same moment keep the order of the stored rules and
    // don't trade places between redraws.
    std::stable_sort(sessions.begin(), sessions.end(),
                     [](const TodayRow& a, const TodayRow& b) { return a.start < b.start; });
    std::vector<TodayRow> rows;
    rows.reserve(sessions.size() + limits.size());
    // The nearest session leads, all limits follow, and the later sessions close the list. With
    // sessions at 14:00 and 19:00 and two limits, the order is 14:00, both limits, 19:00. A short
    // list therefore cuts off later sessions before it cuts limits.
    if (!sessions.empty()) rows.push_back(sessions.front());
    for (TodayRow& row : limits) rows.push_back(std::move(row));
    // Starts at 1 because the first session has already been copied to the top.
    for (std::size_t i = 1; i < sessions.size(); ++i) rows.push_back(std::move(sessions[i]));
    return rows;
}

ui::View TodayRow::chipView() const {
    const CorveColors colors;
    auto text = [](const std::string& s, CorveWeight weight, ui::Style color) {
        return styled(ui::Text(s), sans(13, 16, weight), std::move(color));
    };
    // Only "Now" uses the highlighted pill. The value is read just for the chips that carry one:
    // the time until a start, the time left and the opens left.
    switch (chip) {
    case Chip::now: return Pill{true, {styled(ui::Text("Now"), sans(13, 16, CorveWeight::bold), colors.primary())}};
    case Chip::later: return Pill{false, {text(value, CorveWeight::medium, colors.textMuted())}};
    case Chip::tonight:
        return Pill{false, {styled(ui::Text("Tonight"), sans(13, 16, CorveWeight::regular), colors.textMuted())}};
    case Chip::usedUp:
        return Pill{false, {styled(ui::Text("Used up"), sans(13, 16, CorveWeight::regular), colors.textMuted())}};
    case Chip::timeLeft:
    case Chip::opensLeft:
        return Pill{false,
                    {text(value, CorveWeight::medium, colors.text()),
                     styled(ui::Text("left"), sans(13, 16, CorveWeight::regular), colors.textMuted())}};
    }
    // Reached only by a value outside the listed chips; the row then keeps its empty column.
    return ui::EmptyView();
}

ui::View ComingUp::body(ui::Context& ctx) const {
    MacModel* model = ctx.env<ModelKey>();
    if (!model) return ui::EmptyView();
    Navigator* nav = &navigatorOf(ctx);
    const CorveColors colors;
    const std::vector<TodayRow> rows = todayRows(*model);
    // One action for the rows and for the header's button, so both lead to the same screen.
    const auto toBlocks = [nav] { nav->setScreen(Screen::blocks); };

    std::vector<ui::View> items;
    // Depends on the rows found, not on those shown: a limit of 0 with blocks present gives an
    // empty list, not this sentence.
    if (rows.empty()) {
        items.push_back(fillingWidth(styled(ui::Text("No blocks today. Make one in Blocks, or start a session."),
                                            sans(15, 20, CorveWeight::regular), colors.textMuted())
                                         .frame(ui::FrameLimits{
                                             {}, {}, {}, kRowHeight, kRowHeight, kRowHeight, ui::Alignment::leading()}))
                            .overlay(hairline(), ui::Alignment::bottom()));
    }
    // A negative limit is raised to 0 before the cast, since as an unsigned size it would become
    // huge and let every row through.
    const std::size_t shown = std::min(rows.size(), static_cast<std::size_t>(std::max<std::int64_t>(0, limit)));
    const ui::Font bold = CorveTextSpec(CorveTypeface::sans, 15, 20, 0, CorveWeight::bold).font();
    const ui::Font regular = CorveTextSpec(CorveTypeface::sans, 15, 20, 0, CorveWeight::regular).font();
    // Only its tracking is used, with the line height set to the 20 of the text beside it.
    const CorveTextSpec mono = CorveTextSpec::mono(15, CorveWeight::medium);
    for (std::size_t i = 0; i < shown; ++i) {
        const TodayRow& row = rows[i];
        ui::View time =
            row.allDay
                ? styled(ui::Text("All day"), sans(15, 20, CorveWeight::regular), colors.textMuted())
                : styled(ui::Text(row.time),
                         CorveTextSpec(CorveTypeface::mono, 15, 20, mono.tracking, CorveWeight::medium), colors.text())
                      .monospacedDigit();
        // Two spans in one text, so the limit of one line applies to the name and the kind
        // together.
        std::vector<ui::Span> title{
            ui::Span::verbatim(row.rule.name).withFont(bold).withColor(colors.text()),
            ui::Span::verbatim(" · " + row.kind).withFont(regular).withColor(colors.textMuted())};
        // The content shape comes before the tap gesture so that the gaps between the columns
        // react to a press as well. The rule's id identifies the row, which keeps its identity
        // when the order changes during the day.
        ui::View line =
            ui::HStack(
                ui::VerticalAlignment::center, 16.0,
                {time.frame(
                     ui::FrameLimits{kColumnWidth, kColumnWidth, kColumnWidth, {}, {}, {}, ui::Alignment::leading()}),
                 fillingWidth(ui::Text(std::move(title)).lineLimit(1)),
                 ui::HStack(ui::VerticalAlignment::center, std::nullopt, {ui::Spacer(0), row.chipView().fixedSize()})
                     .frame(kColumnWidth, std::nullopt)})
                .frame(std::nullopt, kRowHeight)
                .overlay(hairline(), ui::Alignment::bottom())
                .contentShape(ui::Shape::rectangle())
                .onTapGesture(toBlocks)
                .id(row.rule.id.uuidString());
        items.push_back(std::move(line));
    }

    // The list draws the top line and each row its own bottom line, so neighbouring rows never
    // show a double one.
    ui::View list =
        ui::VStack(ui::HorizontalAlignment::center, 0.0, std::move(items)).overlay(hairline(), ui::Alignment::top());
    return ui::VStack(ui::HorizontalAlignment::leading, 0.0,
                      {SectionHeader{"Coming up today", std::string("All blocks"), toBlocks}, list});
}

// MARK: - Most used

std::string firstCharacter(const std::string& name) {
    // Takes what a reader sees as one character, not one byte or code point: an "e" followed by a
    // combining accent stays whole, and so does an emoji made of several code points.
    if (name.empty()) return {};
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(name);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // Starts as the whole text, which is what comes back if no iterator can be made. Positions
    // count UTF-16 units, so they are applied to the converted text and not to the UTF-8 name.
    std::int32_t end = text.length();
    if (breaks && U_SUCCESS(status)) {
        breaks->setText(text);
        if (const std::int32_t next = breaks->next(); next != icu::BreakIterator::DONE) end = next;
    }
    std::string out;
    icu::UnicodeString(text, 0, end).toUTF8String(out);
    return out;
}

// The root locale makes the result the same in every language setting: "i" becomes a plain "I"
// even where Turkish is set. Upper-casing can lengthen the text, as "ß" becomes "SS".
std::string initialOf(const std::string& name) {
    icu::UnicodeString first = icu::UnicodeString::fromUTF8(firstCharacter(name));
    first.toUpper(icu::Locale::getRoot());
    std::string out;
    first.toUTF8String(out);
    return out;
}

std::vector<UsageRow> mostUsedRows(const MacModel& model, std::int64_t limit, const AppLibrary& library) {
    const Usage& usage = model.usage();
    // Gathers only the browsers that have recorded use today, so mostUsed can tell them from other
    // apps.
    std::unordered_set<std::string> browsers;
    for (const auto& [app, seconds] : usage.apps)
        if (BrowserCatalog::isKnownBrowser(app)) browsers.insert(app);
    // As in the coming up list, a negative limit becomes 0 before it turns unsigned.
    const auto items = usage.mostUsed(static_cast<std::size_t>(std::max<std::int64_t>(0, limit)), browsers);
    // Bars are scaled to the first item: with 3600 and 1800 seconds they are 1 and 0.5 long. The 1
    // for an empty list only avoids reading a first item that isn't there, as no row is then made.
    const double top = items.empty() ? 1 : items.front().seconds;
    std::vector<UsageRow> rows;
    rows.reserve(items.size());
    for (const auto& item : items) {
        // A recorded site keeps its domain, even where an app has the same key.
        std::string name =
            usage.domains.count(item.name) ? WebAddress::hostForDisplay(item.name) : library.displayName(item.name);
        // The recorded name is kept as the key beside the shown one, because two records may end
        // up with the same shown name.
        rows.push_back(UsageRow{std::move(name), item.seconds, item.seconds / top, item.name});
    }
    return rows;
}

ui::View UsageRow::body(ui::Context&) const {
    const CorveColors colors;
    std::vector<FigureText::Part> parts;
    for (auto& part : durationParts(seconds)) parts.push_back({std::move(part.value), std::move(part.unit)});
    ui::View tile =
        ui::RoundedRectangle(5)
            .fill(colors.line())
            .frame(20, 20)
            .overlay(styled(ui::Text(initialOf(name)), sans(12, 16, CorveWeight::bold), colors.textMuted()));
    // At least 64 wide and set to the trailing edge, so that durations of different length line up
    // on the right from row to row.
    ui::View duration = ui::View(FigureText{std::move(parts), 15, 15, colors.text(), "", false})
                            .fixedSize()
                            .frame(ui::FrameLimits{64, {}, {}, {}, {}, {}, ui::Alignment::trailing()});
    const ui::Style fill = CorveColorPair{CorveRGBA(92 / 255.0, 107 / 255.0, 99 / 255.0, 0.45),
                                          CorveRGBA(147 / 255.0, 163 / 255.0, 154 / 255.0, 0.55)}
                               .color();
    // The bar's insets follow from the line above it: 30 is the tile's 20 plus the gap of 10, and
    // 74 is the duration's 64 plus the same gap. The bar thus sits under the name; a change to the
    // tile, the gap or the duration's width needs new insets.
    return ui::VStack(
               ui::HorizontalAlignment::center, 6.0,
               {ui::HStack(ui::VerticalAlignment::center, 10.0,
                           {tile,
                            fillingWidth(
                                styled(ui::Text(name), sans(15, 20, CorveWeight::regular), colors.text()).lineLimit(1)),
                            duration}),
                ui::View(Bar{fraction, 4, fill, lightDarkColor(0xF3F5F2, 0x25322C)})
                    .padding(ui::EdgeInsets{0, 30, 0, 74})})
        .padding(ui::Edges::vertical(), 8);
}

ui::View MostUsed::body(ui::Context& ctx) const {
    MacModel* model = ctx.env<ModelKey>();
    AppLibrary* library = libraryOf(ctx);
    // The rows need the library for the names of apps, so without it the whole section, header
    // included, is left out.
    if (!model || !library) return ui::EmptyView();
    Navigator* nav = &navigatorOf(ctx);
    const CorveColors colors;
    const std::vector<UsageRow> rows = mostUsedRows(*model, limit, *library);
    std::vector<ui::View> items;
    if (rows.empty()) {
        items.push_back(
            fillingWidth(styled(ui::Text("Nothing yet today."), sans(15, 20, CorveWeight::regular), colors.textMuted())
                             .padding(ui::Edges::vertical(), 8)));
    }
    // Identified by the recorded key and not by the name, so a row stays the same row when the
    // ranking shifts.
    for (const UsageRow& row : rows) items.push_back(ui::View(row).id(row.key));
    ui::View list = ui::VStack(ui::HorizontalAlignment::center, 0.0, std::move(items))
                        .padding(ui::Edges(ui::Edge::top), 6)
                        .overlay(hairline(), ui::Alignment::top());
    return ui::VStack(
        ui::HorizontalAlignment::leading, 0.0,
        {SectionHeader{"Most used today", std::string("Insights"), [nav] { nav->setScreen(Screen::insights); }}, list});
}

} // namespace corve
