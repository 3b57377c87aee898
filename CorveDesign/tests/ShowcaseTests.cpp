// The showcase page: text-style and grain lines, locale numbers, its width and sections, and that its
// two control copies keep their own choice.
#include "CorveDesign/CorveDesignGallery.hpp"

#include "ui/view/ViewWindowContent.hpp"
#include "ui/view/Views.hpp"

#include <gtest/gtest.h>

#include <unicode/locid.h>

using namespace corve;

namespace {

// Checks the gallery's caption helpers against literal strings, then hosts the page in a window
// content and works it through pointer events and its accessibility tree. The page tests ask for
// the preferred size and draw once before they read frames or click, and they draw again after a
// click before reading the tree. Small helpers find a text element, click a point and gather the
// selected labels, so the checks are written in titles, labels and frames.
TEST(CorveDesignGallery, styleLines) {
    using R = CorveTextRole;
    // The percentage at the end is present for the first three roles and absent for the last
    // three, so both forms of the line are covered.
    const std::pair<R, const char*> cases[] = {{R::displayLarge, "display-lg · 80/76 · Bold · -2%"},
                                               {R::displaySmall, "display-sm · 40/42 · Bold · -2%"},
                                               {R::headline, "headline · 28/32 · Bold · -1%"},
                                               {R::title, "title · 20/26 · Bold"},
                                               {R::body, "body · 15/22 · Regular"},
                                               {R::caption, "caption · 12/16 · Medium"}};
    for (const auto& [role, line] : cases) EXPECT_EQ(gallery_detail::styleLine(role), line);
}

TEST(CorveDesignGallery, grainLinesAndSteps) {
    const std::pair<const CorveLightSpec*, const char*> cases[] = {{&CorveLightSpec::canopy(), "overlay grain 35%"},
                                                                   {&CorveLightSpec::dawn(), "overlay grain 30%"},
                                                                   {&CorveLightSpec::snowfield(), "softLight grain 5%"},
                                                                   {&CorveLightSpec::nightfall(), "overlay grain 28%"}};
    for (const auto& [light, line] : cases) EXPECT_EQ(gallery_detail::grainLine(*light), line);

    UErrorCode status = U_ZERO_ERROR;
    // The default locale belongs to the whole process, so it is kept here and put back at the end.
    // The checks in between are EXPECTs, which carry on after a failure, so the restore is still
    // reached.
    const icu::Locale saved = icu::Locale::getDefault();
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    EXPECT_EQ(gallery_detail::stepText(0), "0");
    EXPECT_EQ(gallery_detail::stepText(0.35), "0.35");
    EXPECT_EQ(gallery_detail::stepText(1), "1");
    icu::Locale::setDefault(icu::Locale("de_DE"), status);
    EXPECT_EQ(gallery_detail::stepText(0.7), "0,7");
    icu::Locale::setDefault(saved, status);
}

// Returns the nth element, counted from 0, whose text equals the given one exactly. The countdown
// stands last in the condition, so only matching elements lower it: with nth = 1 the first match
// sees 1 and fails, the second sees 0 and is taken.
const ui::Element* textElement(const ui::Element& root, const std::string& text, int nth = 0) {
    return root.find(
        [&](const ui::Element& e) { return e.kind == ui::ViewKind::text && e.text() == text && nth-- == 0; });
}

void click(ui::ViewWindowContent& w, ui::Point p) {
    ui::PointerEvent e;
    e.kind = ui::PointerEvent::Kind::down;
    e.location = p;
    w.pointer(e);
    e.kind = ui::PointerEvent::Kind::up;
    w.pointer(e);
}

// Walks parent before children, so labels come out in tree order. Duplicates are kept, since two
// copies of a control may have the same label selected.
std::vector<std::string> selected(const ui::AccessibilityElement& e) {
    std::vector<std::string> out;
    if (e.traits.has(ui::AccessibilityTraits::selected)) out.push_back(e.label);
    for (const auto& c : e.children)
        for (auto& s : selected(c)) out.push_back(std::move(s));
    return out;
}

TEST(CorveDesignGallery, pageSectionsAndIndependentCopies) {
    ui::ViewWindowContent w{ui::View(CorveDesignGallery{})};
    const ui::Size ideal = *w.preferredSize(CorveDesignGallery::width);
    EXPECT_EQ(ideal.width, 1240);
    w.draw(ideal, 0);
    const ui::Element& root = *w.host().root();
    // Every title must begin strictly below the one before it, so the loop proves the order of the
    // sections as well as their presence.
    double last = 0;
    for (const char* title :
         {"Type", "Numbers", "Light", "Frost glass", "Buttons", "Wells, toggles, segmented", "Elevation", "Mark"}) {
        const ui::Element* e = textElement(root, title);
        ASSERT_NE(e, nullptr) << title;
        EXPECT_GT(e->frame.minY(), last) << title;
        last = e->frame.minY();
    }

    EXPECT_EQ(selected(w.accessibility()), (std::vector<std::string>{"Week", "Week"}));
    // The click lands on one copy's "Day". Had the copies shared their choice, the second label
    // would have changed too.
    click(w, w.accessibility().find("Day")->frame.center());
    w.draw(ideal, 1);
    EXPECT_EQ(selected(w.accessibility()), (std::vector<std::string>{"Day", "Week"}));
}

TEST(CorveDesignGallery, clickingASwitchChangesNothing) {
    ui::ViewWindowContent w{ui::View(CorveDesignGallery{})};
    const ui::Size ideal = *w.preferredSize(CorveDesignGallery::width);
    w.draw(ideal, 0);
    // The tree is held in a local while its elements are read through pointers; frames and values
    // are copied out, so the result outlives it.
    auto switches = [&] {
        std::vector<std::pair<ui::Rect, std::string>> out;
        const ui::AccessibilityElement tree = w.accessibility();
        for (const auto* e : tree.all())
            if (e->traits.has(ui::AccessibilityTraits::toggle)) out.emplace_back(e->frame, e->value);
        return out;
    };
    const auto before = switches();
    // Without this, two empty lists would compare equal and the test would pass having clicked
    // nothing.
    ASSERT_GE(before.size(), 2u);
    double t = 1;
    for (const auto& [frame, value] : before) {
        // The track sits at the trailing end of the row.
        click(w, ui::Point{frame.maxX() - 12, frame.center().y});
        w.draw(ideal, t++);
    }
    // Each recorded switch was clicked once, so a flip could not have been undone by a second
    // click and would show in its value.
    EXPECT_EQ(switches(), before);
}

} // namespace
