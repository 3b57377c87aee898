/*
 * Builds the note that explains a difficulty, once as styled runs and once as plain text. Both
 * body and text read the same runs, so the drawn words and the plain ones cannot drift apart. The
 * waits quoted for the harder level come from the engine's own table.
 */
#include "Corve/dashboard/DifficultyNote.hpp"

#include "CorveDesign/CorveColors.hpp"
#include "CorveDesign/CorveTypography.hpp"
#include "kit/engine/Engine.hpp"
#include "kit/engine/StatusTexts.hpp"

namespace corve {

namespace {

const CorveTextSpec& noteSpec() {
    static const CorveTextSpec spec(CorveTypeface::sans, 13, 18, 0, CorveWeight::regular);
    return spec;
}

} // namespace

std::vector<ui::Span> DifficultyNote::runs(Difficulty difficulty) {
    const CorveColors colors;
    switch (difficulty) {
    case Difficulty::easy: return {ui::Span::verbatim("Take a break whenever you need one.")};
    case Difficulty::harder: {
        const auto& waits = Engine::harderWaits;
        // front and back are undefined on an empty list, hence the stand-by values. Quoting the
        // first and last entries as the range is right as long as the waits are in ascending
        // order.
        const std::int64_t first = waits.empty() ? 15 : waits.front();
        const std::int64_t last = waits.empty() ? 300 : waits.back();
        const ui::Font mono = CorveTextSpec(CorveTypeface::mono, 13, 18, 0, CorveWeight::medium).font();
        return {ui::Span::verbatim("Each break waits longer, from "),
                ui::Span::verbatim(Countdown::textSeconds(first)).withFont(mono).withColor(colors.text()),
                ui::Span::verbatim(" up to\u00A0"),
                ui::Span::verbatim(Countdown::textSeconds(last)).withFont(mono).withColor(colors.text()),
                ui::Span::verbatim(".")};
    }
    case Difficulty::hardcore:
        return {ui::Span::verbatim("No way out. ")
                    .withFont(CorveTextSpec(CorveTypeface::sans, 13, 18, 0, CorveWeight::bold).font())
                    .withColor(colors.text()),
                ui::Span::verbatim("No breaks until it ends. One emergency pass a week, and that's all.")};
    }
    return {};
}

std::string DifficultyNote::text(Difficulty difficulty) {
    std::string text;
    // std::get throws when a span holds something other than a string, so a run added to runs must
    // be text.
    for (const ui::Span& span : runs(difficulty)) text += std::get<std::string>(span.content);
    return text;
}

ui::View DifficultyNote::body(ui::Context&) const {
    return corveText(ui::Text(runs(difficulty)), noteSpec())
        .foregroundStyle(CorveColors{}.textMuted())
        .fixedSize(false, true);
}

} // namespace corve
