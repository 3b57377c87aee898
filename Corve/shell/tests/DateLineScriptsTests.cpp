// Today's date line in locales whose dates the bundle's faces cannot spell: every letter is drawn
// from a face that has it.
#include "Corve/shell/MainWindow.hpp"

#include "CorveDesign/CorveTypography.hpp"
#include "ui/view/ViewHarness.hpp"
#include "ui/view/Views.hpp"

#include <gtest/gtest.h>

namespace {

void collectRuns(const ui::DisplayList& list, std::vector<ui::TextRun>& out) {
    for (const auto& c : list.commands) {
        if (auto* t = std::get_if<ui::TextRun>(&c.variant())) out.push_back(*t);
        if (auto* l = std::get_if<ui::Layer>(&c.variant())) collectRuns(l->content, out);
    }
}

TEST(DateLineScripts, russianJapaneseAndArabicDatesDrawWithoutBoxes) {
    corve::CorveFonts::registerFonts();
    // 2026-12-14 09:00 UTC, a Monday.
    const auto date = corve::Date::fromUnix(1797238800);
    const ui::Font sans = ui::Font::custom(corve::postScriptName(corve::CorveTypeface::sans, corve::CorveWeight::regular), 13);
    const ui::Font mono = ui::Font::custom(corve::postScriptName(corve::CorveTypeface::mono, corve::CorveWeight::medium), 13);
    for (const char* locale : {"ru_RU", "ja_JP", "ar_EG"}) {
        SCOPED_TRACE(locale);
        const std::string text = corve::DateLine::dateText(date, locale, "Europe/Berlin");
        EXPECT_NE(text, corve::DateLine::dateText(date, "en_US", "Europe/Berlin"));
        // Set as the window sets it: the date in the sans face, the time in the mono one.
        ui::ViewHarness h(ui::Text({ui::Span::verbatim(text + " · ").withFont(sans),
                                    ui::Span::verbatim("10:00").withFont(mono)}),
                          {600, 40});
        std::vector<ui::TextRun> runs;
        collectRuns(h.displayList(), runs);
        ASSERT_FALSE(runs.empty());
        std::string shown;
        for (const auto& run : runs) {
            shown += run.text;
            ASSERT_NE(run.face, nullptr);
            for (const auto g : run.glyphs) EXPECT_NE(g, 0u) << run.fontName << " lacks a letter of " << run.text;
        }
        EXPECT_NE(shown.find("10:00"), std::string::npos);
    }
}

} // namespace
