// The rule editor sheet as drawn: one reference picture per kind and one mid-search, light and dark;
// the open limit also in the least window (1080 x 720) and the usual one (1280 x 800).
#include "Corve/blocks/RuleEditorSheet.hpp"
#include "Corve/blocks/tests/PickerFixture.hpp"
#include "kit/foundation/Calendar.hpp"
#include "ui/draw/RasterRenderer.hpp"
#include "ui/tests/Golden.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/ViewWindowContent.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace corve::testing {
namespace {

// The sheet at its full height, the picker's list at its own.
constexpr ui::Size kSheetSize{720, 800};

// The editor sheet in window content of its own, driven by direct calls to draw, pointer and key.
// The sheet's environment holds raw pointers to the library and platform inside f, so f is
// declared before content: members go in reverse order, and the content is gone before what it
// points to.
struct SheetWindow {
    PickerFixture f{0};
    std::unique_ptr<ui::ViewWindowContent> content;
    // The clock given to draw and to pointer events. Each settle adds 4, so it stands at 4 after
    // construction and at 8 after a first render.
    double time = 0;
    ui::Size size = kSheetSize;

    SheetWindow(const Rule& rule, ui::ColorScheme scheme, ui::Size window = kSheetSize) : size(window) {
        // Pinned before the sheet is built, so that day and time texts in the pictures don't
        // follow the machine's own zone and language. The destructor undoes the pin for later
        // tests.
        Calendar::pinCurrent("Europe/Berlin", "en_US");
        f.installKnownApps();
        f.scan();
        AppLibrary* library = f.library.get();
        platform::Platform* platform = &f.platformStorage();
        ui::Environment environment;
        environment.colorScheme = scheme;
        content = std::make_unique<ui::ViewWindowContent>(
            ui::View(RuleEditorSheet{rule, [] {}}).environment([library, platform](ui::Environment& e) {
                e.set<AppLibraryKey>(library);
                e.set<ui::PlatformKey>(platform);
            }),
            environment);
        settle();
    }
    ~SheetWindow() { Calendar::unpinCurrent(); }

    // Draws four frames one step apart and keeps only the last list, so a change that takes more
    // than one frame to show, or an animation, has run on before the picture is taken.
    ui::DisplayList settle() {
        ui::DisplayList list;
        for (int i = 0; i < 4; ++i) list = content->draw(size, time += 1);
        return list;
    }
    void click(ui::Point at) {
        content->pointer(ui::PointerEvent{ui::PointerEvent::Kind::down, at, ui::PointerButton::primary, {}, time});
        content->pointer(ui::PointerEvent{ui::PointerEvent::Kind::up, at, ui::PointerButton::primary, {}, time});
        settle();
    }
    ui::Bitmap render() {
        const ui::DisplayList list = settle();
        ui::Bitmap bitmap(static_cast<int>(size.width), static_cast<int>(size.height));
        // The ground is white in both schemes, so whatever the sheet leaves unpainted comes out
        // white in the dark pictures too.
        bitmap.fill(ui::Color::white());
        ui::RasterRenderer().render(list, bitmap, 1);
        return bitmap;
    }
};

// The same rule for each picture but for kind and schedule. A session runs overnight, Monday to
// Friday (2 to 6, as 1 is Sunday) from 22:00 to 07:00; a limit has every day with both times at
// 0:00, as the form saves limits.
Rule ruleOf(RuleKind kind) {
    Rule rule;
    // A fixed id, so that nothing in the rule differs from run to run.
    rule.id = UUID::fromString("6F1C2A10-0000-4000-8000-0000000000AA").value();
    rule.name = "Deep work";
    rule.kind = kind;
    rule.difficulty = Difficulty::harder;
    rule.targets.apps = {AppRule{"com.netflix.Netflix", AppRule::Level::block}};
    rule.targets.sites = {SiteRule::suggested("youtube.com"), SiteRule::wholeSite("example.org")};
    if (kind == RuleKind::session)
        rule.schedule = Schedule{{2, 3, 4, 5, 6}, TimeOfDay{22, 0}, TimeOfDay{7, 0}};
    else
        rule.schedule = Schedule{Schedule::everyDay(), TimeOfDay{0, 0}, TimeOfDay{0, 0}};
    return rule;
}

TEST(RuleEditorLook, EachKindInBothSchemes) {
    for (const auto& [scheme, suffix] :
         {std::pair{ui::ColorScheme::light, "light"}, std::pair{ui::ColorScheme::dark, "dark"}}) {
        for (const auto& [kind, name] :
             {std::pair{RuleKind::session, "session"}, std::pair{RuleKind::timeLimit, "limit"},
              std::pair{RuleKind::openLimit, "opens"}}) {
            // A new window for each of the six pictures, so no focus, scroll or typed text carries
            // over. The first is named rule-editor-session-light.
            SheetWindow w(ruleOf(kind), scheme);
            EXPECT_TRUE(ui::testing::matchesGolden(w.render(), std::string("rule-editor-") + name + "-" + suffix))
                << name << " " << suffix;
        }
    }
}

// In the least window the picker's summary stays clear of the footer, and both open-limit steppers
// lie inside the sheet with their plus keys.
TEST(RuleEditorLook, OpenLimitFitsTheLeastAndTheUsualWindow) {
    for (const auto& [scheme, suffix] :
         {std::pair{ui::ColorScheme::light, "light"}, std::pair{ui::ColorScheme::dark, "dark"}}) {
        for (const auto& [window, name] :
             {std::pair{ui::Size{1080, 720}, "1080x720"}, std::pair{ui::Size{1280, 800}, "1280x800"}}) {
            SheetWindow w(ruleOf(RuleKind::openLimit), scheme, window);
            const ui::Element* root = w.content->host().root();
            const ui::Element* summary = root->find([](const ui::Element& e) {
                return e.kind == ui::ViewKind::text && e.textAsSet().starts_with("Blocking ");
            });
            const ui::Element* footer =
                root->find([](const ui::Element& e) { return e.explicitId == ui::Identity("summary"); });
            ASSERT_NE(summary, nullptr);
            ASSERT_NE(footer, nullptr);
            // y grows downwards: with the footer's top at 640 the summary must end at 632 or
            // above.
            EXPECT_LE(summary->frame.maxY(), footer->frame.minY() - 8) << name << ": the footer covers the summary";
            const ui::Element* sheet =
                root->find([](const ui::Element& e) { return e.explicitId == ui::Identity("ruleEditor"); });
            ASSERT_NE(sheet, nullptr);
            std::vector<const ui::Element*> figures;
            // The search is used as a walk: the predicate notes each match and returns false, so
            // find never stops early and goes through the whole tree.
            root->find([&figures](const ui::Element& e) {
                if (e.kind == ui::ViewKind::text && (e.textAsSet() == "opens" || e.textAsSet() == "min"))
                    figures.push_back(&e);
                return false;
            });
            ASSERT_EQ(figures.size(), 2u) << name;
            // With the sheet's right edge at 900, a unit may end at 825 at most: 900 less the 32
            // margin, less 4 + 36 + 3.
            for (const ui::Element* unit : figures)
                // The unit ends the 96 pt figure; the plus key (36 pt and the 3 pt inset) follows it.
                EXPECT_LE(unit->frame.maxX() + 4 + 36 + 3, sheet->frame.maxX() - 32)
                    << name << " " << unit->textAsSet();
            EXPECT_TRUE(ui::testing::matchesGolden(w.render(), std::string("rule-editor-opens-") + name + "-" + suffix))
                << name << " " << suffix;
        }
    }
}

TEST(RuleEditorLook, MidSearchInBothSchemes) {
    for (const auto& [scheme, suffix] :
         {std::pair{ui::ColorScheme::light, "light"}, std::pair{ui::ColorScheme::dark, "dark"}}) {
        SheetWindow w(ruleOf(RuleKind::session), scheme);
        const ui::Element* search =
            w.content->host().root()->find([](const ui::Element& e) { return e.explicitId == ui::Identity("search"); });
        ASSERT_NE(search, nullptr);
        // The click gives the field the focus; without it the typed text below would not reach the
        // search.
        w.click({search->frame.midX(), search->frame.midY()});
        w.content->key(ui::KeyEvent::typed("news"));
        EXPECT_TRUE(ui::testing::matchesGolden(w.render(), std::string("rule-editor-search-") + suffix)) << suffix;
    }
}

// An app whose icon is an SVG file (as most themes' icons are) shows it in the picker's row.
TEST(RuleEditorLook, AnSvgIconInThePicker) {
    // An array and not a pointer to a literal, because mkdtemp writes the real name over the X's
    // in place.
    char pattern[] = "/tmp/corve-svg-icon-XXXXXX";
    ASSERT_TRUE(::mkdtemp(pattern));
    const std::filesystem::path svg = std::filesystem::path(pattern) / "netflix.svg";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the scan below can look for it.
    std::ofstream(svg) << "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 48 48'>"
                          "<rect x='2' y='2' width='44' height='44' rx='10' fill='#b1060f'/>"
                          "<path d='M16 10h6l5 16V10h5v28h-6l-5-16v16h-5z' fill='#ffffff'/></svg>";
    SheetWindow w(ruleOf(RuleKind::session), ui::ColorScheme::light);
    // The window's constructor has already scanned with the first icon. Hence the new icon path, a
    // second scan to take it up, and an invalidate so that the sheet is built again from it.
    w.f.world.catalogue.icons["com.netflix.Netflix"] = svg;
    w.f.scan();
    w.content->host().invalidate();
    EXPECT_TRUE(ui::testing::matchesGolden(w.render(), "rule-editor-svg-icon"));
    // Only after the render, which may still read the icon's file. A picture that doesn't match
    // doesn't end the test, so the folder is removed then as well.
    std::filesystem::remove_all(pattern);
}

} // namespace
} // namespace corve::testing
