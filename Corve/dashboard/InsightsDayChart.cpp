/*
 * Draws the day-by-day card: a header with a legend, the screen-time bars, the day labels and a
 * smaller row of focus bars. DayChart::scale turns the span into one Scale, and body lays out the
 * three rows with its spacing and density, so a day's bar, label and focus bar line up.
 * Screen-time bars and the usual line are both placed by seconds over the scale's top, times the
 * height the layout gives, so they agree at whatever height the block ends up with.
 */
#include "Corve/dashboard/InsightsDayChart.hpp"

#include "Corve/dashboard/DashboardTexts.hpp"
#include "Corve/dashboard/InsightsStyle.hpp"
#include "Corve/interface/Fields.hpp"
#include "Corve/interface/Kit.hpp"
#include "CorveDesign/CorveColors.hpp"
#include "CorveDesign/CorveTypography.hpp"
#include "ui/view/ViewThatFits.hpp"
#include "ui/view/Views.hpp"

#include <algorithm>
#include <numbers>

namespace corve {

namespace {

constexpr double kSegmentRadius = 4;

// A rectangle whose top corners are rounded and bottom corners square.
ui::Path topRounded(const ui::Rect& r, double radius) {
    // The radius shrinks with the bar: one 32 pt wide and 2 pt high gets corners of 2 instead of
    // 4. Without the limit the arcs would overlap or start below the bottom edge. The outer max
    // keeps the radius from going negative.
    const double c = std::max(0.0, std::min({radius, r.width() / 2, r.height()}));
    ui::Path p;
    // A day with nothing given back has a frame of height 0 and gets an empty path, which draws
    // nothing.
    if (!(r.width() > 0 && r.height() > 0)) return p;
    p.moveTo({r.minX(), r.maxY()});
    p.lineTo({r.minX(), r.minY() + c});
    // With y pointing down, 180 degrees is the left point of the corner circle and 270 its top, so
    // the arc starts where the line before it ended and finishes on the top edge.
    p.addArc({r.minX() + c, r.minY() + c}, c, ui::Angle::degrees(180), ui::Angle::degrees(270),
             ui::ArcDirection::increasingAngle);
    p.lineTo({r.maxX() - c, r.minY()});
    p.addArc({r.maxX() - c, r.minY() + c}, c, ui::Angle::degrees(270), ui::Angle::degrees(360),
             ui::ArcDirection::increasingAngle);
    p.lineTo({r.maxX(), r.maxY()});
    p.close();
    return p;
}

// A column's content in its slot: the given width when there is one, then standing on the bottom
// of a slot that shares the row's width.
ui::View slot(ui::View content, const std::optional<double>& width) {
    // The order matters: the inner frame pins a week's column to 32 pt, then the outer one grows
    // to a share of the row. A month has no inner frame, so the bar takes the width of its slot.
    if (width) content = content.frame(*width, std::nullopt);
    return content.frame(ui::FrameLimits{{}, {}, ui::infinity, {}, {}, ui::infinity, ui::Alignment::bottom()});
}

ui::View legendItem(ui::View sample, ui::View label) {
    return ui::HStack(
        ui::VerticalAlignment::center, 6.0,
        {sample, insightsText(label, 13, 18, CorveWeight::regular).foregroundStyle(CorveColors{}.textMuted())});
}

ui::View legend(const InsightsData& data) {
    const CorveColors colors;
    std::vector<ui::View> items{
        legendItem(ui::RoundedRectangle(3).fill(withOpacity(CorvePalette::textMuted, 0.4)).frame(10, 10),
                   ui::Text("Used")),
        legendItem(ui::RoundedRectangle(3).fill(colors.ember()).frame(10, 10), ui::Text("Given back"))};
    if (data.usual) {
        ui::StrokeStyle dash;
        dash.width = 1.5;
        dash.dash = {3, 3};
        items.push_back(legendItem(ui::View(DashedLine{}).stroke(colors.textMuted(), dash).frame(14, 2),
                                   ui::Text("Your usual, " + durationText(*data.usual))));
    }
    // Kept at its natural width, so that the ViewThatFits in body can tell when it no longer fits
    // beside the title and use the stacked header.
    return ui::HStack(ui::VerticalAlignment::center, 14.0, std::move(items)).fixedSize();
}

} // namespace

ui::Path DashedLine::path(const ui::Rect& in) {
    ui::Path p;
    p.moveTo({in.minX(), in.midY()});
    p.lineTo({in.maxX(), in.midY()});
    return p;
}

DashedLine::operator ui::View() const {
    return ui::PathShape([](const ui::Rect& r) { return path(r); });
}

DayChart::Scale DayChart::scale(const InsightsData& data) {
    Scale s;
    double largest = 0, focus = 0;
    for (const Usage& day : data.days) {
        largest = std::max(largest, day.total());
        focus = std::max(focus, day.focus);
    }
    // The floor of an hour keeps a span of a few minutes from filling the chart, and keeps top
    // above zero as a divisor. A stack of used and given-back time is as high as the larger of the
    // day's total and the usual, so it cannot pass the peak. With a largest day of 7200 s and a
    // usual of 9000 s, the peak is 9000 and top is 9000 / 0.92, about 9783.
    s.peak = std::max({3600.0, largest, data.usual.value_or(0)});
    s.top = s.peak / kPeakShare;
    s.dense = data.days.size() > 7;
    s.spacing = s.dense ? 3 : 8;
    if (!s.dense) s.columnWidth = 32;
    // One second at least, so the divisor of the focus bars stays above zero in a span without
    // focus.
    s.peakFocus = std::max(1.0, focus);
    return s;
}

namespace {
// The day a column stands for, as a screen reader says it: its weekday in a week, its date in a month.
std::string dayName(const Usage& day, const Calendar& calendar, bool dense) {
    // In a month each weekday name comes up four or five times, so the date is added to tell the
    // days apart.
    return calendar.formatted(day.day.date(calendar), dense ? "EEEE d MMMM" : "EEEE");
}
} // namespace

double DayChart::givenBack(const InsightsData& data, const Usage& day) {
    // A day without app time counts as unrecorded; without this test it would be credited with the
    // whole usual, and so would the empty days after today. With a usual of 10800 s, a day of 7200
    // s gives back 3600 and a day of 12000 s gives back 0.
    if (!data.usual || data.today < day.day || !(day.total() > 0)) return 0;
    return std::max(0.0, *data.usual - day.total());
}

ui::View DayChart::body(ui::Context&) const {
    const CorveColors colors;
    const Calendar calendar = Calendar::current();
    const Scale sc = scale(data);
    const auto cardTitle = [](ui::View v) { return insightsText(v, 15, 20, CorveWeight::bold); };

    // 1. Header: wide, else narrow, by width alone.
    ui::View title = cardTitle(ui::Text("Screen time, day by day")).foregroundStyle(colors.text());
    ui::View header = ui::ViewThatFits({ui::HStack(ui::VerticalAlignment::center, std::nullopt,
                                                   {title.layoutPriority(1), ui::Spacer(12), legend(data)}),
                                        ui::VStack(ui::HorizontalAlignment::leading, 8.0, {title, legend(data)})});

    // 2. Bars, scaled to the block's own height.
    const InsightsData chartData = data;
    // The closure captures copies, so it needs nothing from this view when the layout calls it
    // with a size.
    ui::View bars =
        ui::GeometryReader([chartData, sc, calendar](const ui::GeometryProxy& proxy) {
            const CorveColors c;
            const double h = proxy.size.height;
            std::vector<std::pair<ui::Identity, ui::View>> columns;
            for (const Usage& day : chartData.days) {
                const double back = givenBack(chartData, day);
                // Read as the day with its figures: the bars themselves say nothing.
                ui::AccessibilityInfo read;
                read.label = dayName(day, calendar, sc.dense);
                // A day still to come is read without a value rather than as zero screen time.
                read.value = chartData.today < day.day
                                 ? std::string()
                                 : durationText(day.total()) + " of screen time" +
                                       (back > 0 ? ", " + durationText(back) + " given back" : "");
                read.children = ui::AccessibilityChildren::ignore;
                // Stacked on the used part without a gap, this block ends at the usual: with a
                // usual of 3 h and a day of 2 h, the remaining 1 h reaches the dashed line.
                ui::View given = ui::PathShape([](const ui::Rect& r) { return topRounded(r, kSegmentRadius); })
                                     .fill(c.ember())
                                     .frame(std::nullopt, h * back / sc.top);
                ui::View used = ui::Rectangle()
                                    .fill(withOpacity(CorvePalette::textMuted, 0.28))
                                    .frame(std::nullopt, h * day.total() / sc.top);
                columns.emplace_back(
                    dayIdentity(day.day),
                    slot(ui::VStack(ui::HorizontalAlignment::center, 0.0, {given, used}), sc.columnWidth)
                        .accessibility(std::move(read)));
            }
            std::vector<ui::View> layers{
                ui::HStack(ui::VerticalAlignment::bottom, sc.spacing, {ui::ForEachIdentified(std::move(columns))})};
            if (chartData.usual) {
                ui::StrokeStyle dash;
                dash.width = 1.5;
                dash.dash = {4, 4};
                // Added after the columns, so the line is drawn over them. The offset counts down
                // from the top: when the usual is the peak, usual / top is 0.92 and a block 160 pt
                // high puts the line at 0.08 * 160 = 12.8 pt.
                layers.push_back(ui::View(DashedLine{})
                                     .stroke(withOpacity(CorvePalette::textMuted, 0.7), dash)
                                     .frame(proxy.size.width, 2)
                                     .offset(0, (1 - *chartData.usual / sc.top) * h));
            }
            return ui::ZStack(ui::Alignment::topLeading(), std::move(layers))
                .frame(proxy.size.width, h, ui::Alignment::topLeading());
        }).frame(ui::FrameLimits{{}, {}, {}, kLeastBarsHeight, kBarsHeight, kBarsHeight});

    // 3. Day labels, in slots that line up with the bars.
    std::vector<std::pair<ui::Identity, ui::View>> labels;
    for (const Usage& day : data.days) {
        const bool isToday = day.day == data.today;
        const CorveWeight weight = isToday ? CorveWeight::bold : CorveWeight::regular;
        const ui::Style tone = isToday ? colors.text() : colors.textMuted();
        const Date date = day.day.date(calendar);
        std::vector<ui::View> column;
        if (!sc.dense) {
            column.push_back(insightsText(ui::Text(calendar.formatted(date, "EEE")), 13, 18, weight)
                                 .foregroundStyle(tone)
                                 .fixedSize());
            // Days after today get an en dash; today and earlier days show their duration even
            // when it is zero.
            if (data.today < day.day) {
                column.push_back(insightsText(ui::Text(std::string("\u2013")), 13, 18, CorveWeight::regular)
                                     .foregroundStyle(colors.textMuted()));
            } else {
                column.push_back(
                    ui::View(FigureText{figureParts(durationParts(day.total())), 13, 13, colors.text(), "", false}));
            }
        } else if (day.day.day % 7 == 1) {
            // One line even where a slot is narrower than two digits.
            column.push_back(
                insightsText(ui::Text(std::to_string(day.day.day)), 13, 18, weight).foregroundStyle(tone).fixedSize());
        } else {
            // A month numbers only the 1st, 8th, 15th, 22nd and 29th. The other days hold a clear
            // block as high as a text line, so their slots stay in place under the bars.
            column.push_back(ui::Rectangle().fill(ui::Color::clear()).frame(std::nullopt, 18));
        }
        labels.emplace_back(dayIdentity(day.day), ui::VStack(ui::HorizontalAlignment::center, 0.0, std::move(column))
                                                      .frame(ui::FrameLimits{{}, {}, ui::infinity, {}, {}, {}}));
    }
    ui::View labelRow =
        ui::HStack(ui::VerticalAlignment::center, sc.spacing, {ui::ForEachIdentified(std::move(labels))});

    // 4. Focus by day, under a hairline.
    const ui::Font bold = CorveTextSpec(CorveTypeface::sans, 13, 18, 0, CorveWeight::bold).font();
    ui::View focusTotal =
        insightsText(
            ui::Text({ui::Span::verbatim(durationText(data.focusTotal())).withFont(bold).withColor(colors.primary()),
                      ui::Span::verbatim(" this "), ui::Span::verbatim(sc.dense ? "month" : "week")}),
            13, 18, CorveWeight::regular)
            .foregroundStyle(colors.textMuted());
    ui::View focusHeader =
        ui::HStack(ui::VerticalAlignment::firstTextBaseline, std::nullopt,
                   {cardTitle(ui::Text("Focus, day by day")).foregroundStyle(colors.text()), ui::Spacer(), focusTotal});
    std::vector<std::pair<ui::Identity, ui::View>> focusColumns;
    for (const Usage& day : data.days) {
        // Any focus at all gets at least 4 pt, to stand apart from the 2 pt line of a day with
        // none. With a peakFocus of 7200 s, 300 s would come to 300 * 48 / 7200 = 2 pt and is
        // raised to 4.
        ui::View bar = day.focus > 0 ? ui::RoundedRectangle(4)
                                           .fill(colors.primary())
                                           .frame(std::nullopt, std::max(4.0, day.focus * kFocusHeight / sc.peakFocus))
                                     : ui::RoundedRectangle(1).fill(colors.line()).frame(std::nullopt, 2);
        ui::AccessibilityInfo read;
        read.label = "Focus, " + dayName(day, calendar, sc.dense);
        read.value = durationText(day.focus);
        read.children = ui::AccessibilityChildren::ignore;
        focusColumns.emplace_back(dayIdentity(day.day), slot(bar, sc.columnWidth).accessibility(std::move(read)));
    }
    ui::View focusBars =
        ui::HStack(ui::VerticalAlignment::bottom, sc.spacing, {ui::ForEachIdentified(std::move(focusColumns))})
            .frame(std::nullopt, kFocusHeight);
    ui::View focus = ui::VStack(ui::HorizontalAlignment::leading, 10.0, {focusHeader, focusBars})
                         .padding(ui::Edges(ui::Edge::top), 14)
                         .overlay(ui::Rectangle().fill(colors.line()).frame(std::nullopt, 1), ui::Alignment::top());

    ui::View card = ui::VStack(ui::HorizontalAlignment::leading, 16.0, {header, bars, labelRow, focus})
                        .padding(ui::EdgeInsets{20, 22, 16, 22})
                        .frame(ui::FrameLimits{{}, {}, ui::infinity, {}, {}, ui::infinity, ui::Alignment::top()});
    return depth(card, Lit::card(), 16);
}

} // namespace corve
