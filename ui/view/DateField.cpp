/*
 * Draws the bound date as a button and, while open, lays a card with one month of day buttons
 * under it. The open flag, the month on show and the field's measured size live in view state.
 * Pressing the field fills the month from the date and then opens the card; the arrows swap in a
 * neighbouring month, and a day closes the card and writes the date. MonthGrid does the calendar
 * arithmetic, and its cells are compared directly with the starts of the chosen and earliest days.
 */
#include "ui/view/DateField.hpp"

#include "ui/view/Interaction.hpp"
#include "ui/view/Views.hpp"

#include <memory>

namespace ui {

namespace {

constexpr double kGap = 4;
// Shared by the arrows, the day cells and the weekday names, so names and days line up in columns.
constexpr double kCell = 28;
constexpr double kRadius = 8;

StrokeStyle lineWidth(double width) {
    StrokeStyle style;
    style.width = width;
    return style;
}

Style ink(double alpha) { return Style::schemed(Color::rgb(0, 0, 0, alpha), Color::rgb(1, 1, 1, alpha)); }

// An open path of three points, meant for stroking: in a rect 10 wide, the forward one has its
// ends at x 3.5 and its tip at 6.5.
Path chevron(const Rect& r, bool forward) {
    Path p;
    const double x0 = forward ? r.minX() + r.width() * 0.35 : r.minX() + r.width() * 0.65;
    const double x1 = forward ? r.minX() + r.width() * 0.65 : r.minX() + r.width() * 0.35;
    p.moveTo({x0, r.minY() + r.height() * 0.2});
    p.lineTo({x1, r.midY()});
    p.lineTo({x0, r.minY() + r.height() * 0.8});
    return p;
}

struct DateFieldView {
    Binding<corve::Date> date;
    std::optional<corve::Date> earliest;
    corve::Calendar calendar;
    std::string accessibilityLabel;

    View monthCard(const MonthGrid& grid, Binding<std::optional<MonthGrid>> shown, Binding<bool> open) const {
        const corve::Calendar cal = calendar;
        const auto symbols = cal.veryShortWeekdaySymbols();
        const auto chosen = cal.startOfDay(date.get());
        // Reduced to the start of its day so that this day itself stays allowed: with an earliest
        // of 15:00 on the 10th, the 10th's cell would otherwise compare as before it.
        const std::optional<corve::Date> first = earliest ? cal.startOfDay(*earliest) : std::nullopt;

        auto arrow = [&](bool forward) {
            // The neighbour is worked out while the card is built, so a press only stores it.
            // Where the calendar yields no such month, it equals the present grid.
            const MonthGrid next = grid.moved(forward ? 1 : -1, cal);
            AccessibilityInfo info;
            info.label = forward ? "Next month" : "Previous month";
            info.children = AccessibilityChildren::combine;
            return Button(PathShape([forward](const Rect& r) { return chevron(r, forward); })
                              .stroke(ink(0.7), lineWidth(1.5))
                              .frame(10, 10)
                              .frame(kCell, kCell)
                              .contentShape(Shape::rectangle()),
                          [shown, next] { shown.set(next); })
                .accessibility(info);
        };
        const auto firstOfMonth = cal.date(grid.year, grid.month, 1);
        const std::string title = firstOfMonth ? cal.formatted(*firstOfMonth, "yMMMM") : std::string();
        std::vector<View> header{Text(title).fontWeight(FontWeight::semibold).lineLimit(1), Spacer(), arrow(false),
                                 arrow(true)};

        std::vector<std::vector<View>> rows;
        std::vector<View> names;
        for (int i = 0; i < 7; ++i) {
            // firstWeekday counts from 1 and the symbols from 0: with a first weekday of 2, the
            // columns take symbols 1 to 6 and then 0.
            const auto index = static_cast<std::size_t>((cal.firstWeekday() - 1 + i) % 7);
            names.push_back(Text(index < symbols.size() ? symbols[index] : std::string())
                                .foregroundStyle(ink(0.5))
                                .frame(kCell, 20));
        }
        rows.push_back(std::move(names));
        // Relies on the cell count being a multiple of seven; an empty grid adds no weeks and
        // leaves just the names.
        for (std::size_t w = 0; w * 7 < grid.cells.size(); ++w) {
            std::vector<View> week;
            for (std::size_t d = 0; d < 7; ++d) {
                const auto& cell = grid.cells[w * 7 + d];
                if (!cell) {
                    // A clear cell of full size holds the place, so the days after it stay under
                    // their weekdays.
                    week.push_back(Rectangle().fill(Color::clear()).frame(kCell, kCell));
                    continue;
                }
                const corve::Date day = *cell;
                const auto parts = cal.components(day);
                const std::string number = parts ? std::to_string(parts->day) : std::string();
                const bool allowed = !first || !(day < *first);
                const bool isChosen = chosen && *chosen == day;
                View label = Text(number)
                                 .foregroundStyle(isChosen ? Style(Color::white()) : ink(allowed ? 0.85 : 0.3))
                                 .frame(kCell, kCell)
                                 .background(Circle().fill(isChosen ? Style(Color::rgb(0.12, 0.36, 0.26))
                                                                    : Style(Color::clear())));
                AccessibilityInfo info;
                info.label = cal.formatted(day, "yMMMMd");
                info.children = AccessibilityChildren::combine;
                if (isChosen) info.addTraits = AccessibilityTraits::selected;
                // Copied so that the action holds the binding itself and no pointer to this view.
                const Binding<corve::Date> target = date;
                // The id is the cell's place, not its date: the fourth day of the third week is 17
                // in whichever month is shown.
                week.push_back(Button(label,
                                      [target, open, day] {
                                          open.set(false);
                                          target.set(day);
                                      })
                                   .disabled(!allowed)
                                   .accessibility(info)
                                   .id(std::int64_t(w * 7 + d)));
            }
            rows.push_back(std::move(week));
        }
        // Seven cells of 28 with six gaps of 2 make the grid 208 wide, 228 with the card's
        // padding.
        return VStack(HorizontalAlignment::leading, 6.0,
                      {HStack(VerticalAlignment::center, 0.0, std::move(header)).padding(Edges(Edge::leading), 6),
                       Grid(std::move(rows), Alignment::center(), 2.0, 2.0)})
            .padding(10)
            .fixedSize()
            .background(RoundedRectangle(kRadius).fill(Style::schemed(Color::white(), Color::rgb(0.16, 0.18, 0.17))))
            .overlay(RoundedRectangle(kRadius).strokeBorder(ink(0.12), lineWidth(1)))
            .shadow(Color::rgb(0, 0, 0, 0.18), 16, 0, 6)
            .id("dateField.month");
    }

    View body(Context& ctx) const {
        auto open = ctx.state<bool>(false);
        auto shown = ctx.state<std::optional<MonthGrid>>(std::nullopt);
        // Held through a pointer so that layout can record the size without setting state; later
        // builds read it through the same pointer.
        auto size = ctx.state<std::shared_ptr<Size>>(std::make_shared<Size>());
        const auto openBinding = open.binding();
        const auto shownBinding = shown.binding();
        const corve::Calendar cal = calendar;
        const Binding<corve::Date> value = date;
        auto toggle = [openBinding, shownBinding, cal, value] {
            // Filled only on opening, so the card starts at the date's month even if the arrows
            // had left it elsewhere.
            if (!openBinding.get()) shownBinding.set(MonthGrid::of(value.get(), cal));
            openBinding.set(!openBinding.get());
        };
        const std::string text = calendar.mediumDateString(date.get());
        std::shared_ptr<Size> measured = *size;
        View field = Button(Text(text)
                                .lineLimit(1)
                                .padding(Edges::horizontal(), 8)
                                .frame(std::nullopt, 24)
                                .background(RoundedRectangle(6).fill(ink(0.05)))
                                .overlay(RoundedRectangle(6).strokeBorder(ink(0.15), lineWidth(1))),
                            toggle)
                         .background(GeometryReader([measured](const GeometryProxy& proxy) {
                             *measured = proxy.size;
                             return EmptyView();
                         }));
        // The children are ignored, so the field itself carries the label, value and open state,
        // and offers the toggle as its default action.
        AccessibilityInfo info;
        info.label = accessibilityLabel;
        info.value = text;
        info.addTraits = AccessibilityTraits::button;
        info.expanded = *open;
        info.children = AccessibilityChildren::ignore;
        info.actions.push_back(AccessibilityAction{std::string(AccessibilityAction::defaultName), toggle});
        field = field.accessibility(info);
        // The month stays stored after closing, so the open flag has to be checked as well.
        if (!*open || !*shown) return field;
        // The card starts at the field's top left corner and is pushed down by padding: a measured
        // height of 24 gives 28, which leaves the gap of 4.
        return field
            .overlay(
                monthCard(**shown, shownBinding, openBinding).padding(EdgeInsets{measured->height + kGap, 0, 0, 0}),
                Alignment::topLeading())
            .modal([openBinding](const KeyEvent& k) {
                // Key releases are passed on, while each key press counts as handled, even one
                // that does nothing here, so typing does not reach what lies behind the open
                // month.
                if (k.phase != KeyEvent::Phase::down) return KeyResult::ignored;
                if (k.key == Key::escape) openBinding.set(false);
                return KeyResult::handled;
            });
    }
};

} // namespace

// If the first of the month cannot be resolved, the year and month are set but there are no cells.
MonthGrid MonthGrid::of(corve::Date t, const corve::Calendar& calendar) {
    MonthGrid grid;
    const auto parts = calendar.components(t);
    if (!parts) return grid;
    grid.year = parts->year;
    grid.month = parts->month;
    const auto first = calendar.date(grid.year, grid.month, 1);
    if (!first) return grid;
    // Blanks before the first; adding 7 keeps the remainder from going negative: weekday 1 with a
    // first weekday of 2 gives 6.
    const std::int64_t lead = (calendar.weekday(*first) - calendar.firstWeekday() + 7) % 7;
    grid.cells.assign(static_cast<std::size_t>(lead), std::nullopt);
    // The month's length is found by trying days: the loop ends at the first that yields no date
    // or lands in another month. Six blanks and 30 days make 36 cells, then filled up to 42.
    for (std::int64_t day = 1; day <= 31; ++day) {
        const auto at = calendar.date(grid.year, grid.month, day);
        if (!at) break;
        const auto c = calendar.components(*at);
        if (!c || c->month != grid.month) break;
        grid.cells.push_back(*at);
    }
    while (grid.cells.size() % 7 != 0) grid.cells.push_back(std::nullopt);
    return grid;
}

// The month passed on may be 0 or 13; the result's year and month are read back from the date the
// calendar returns.
MonthGrid MonthGrid::moved(std::int64_t months, const corve::Calendar& calendar) const {
    const auto at = calendar.date(year, month + months, 1);
    return at ? of(*at, calendar) : *this;
}

View DateField(Binding<corve::Date> date, std::optional<corve::Date> earliest, corve::Calendar calendar,
               std::string accessibilityLabel) {
    return View(DateFieldView{std::move(date), earliest, std::move(calendar), std::move(accessibilityLabel)});
}

} // namespace ui
