/*
 * Checks the rule editor from the inside out: first the form's parsing, checks, summary and saved
 * rule as plain values, then the day keys, the stepper and the menu highlight, and last the sheet
 * inside the main window. The window tests go through the whole path: a rule set as the one being
 * edited opens the sheet on the next draw, clicks and keys change it, and Save hands it to the
 * model, whose state or store is then read back by the rule's id. Input must be followed by a draw
 * before the screen is checked. Tests that pin the calendar unpin it at their end, since the pin
 * is shared by the whole process.
 */
#include "Corve/blocks/DayKeys.hpp"
#include "Corve/blocks/RuleEditorSheet.hpp"
#include "Corve/blocks/tests/PickerFixture.hpp"
#include "Corve/shell/MainWindow.hpp"
#include "Corve/shell/tests/ModelWorld.hpp"
#include "Corve/shell/tests/WindowHarness.hpp"
#include "kit/foundation/Calendar.hpp"
#include "kit/testing/FullDisk.hpp"
#include "ui/view/HoverHelp.hpp"
#include "ui/view/PopupMenu.hpp"
#include "ui/view/ViewHarness.hpp"
#include "ui/view/ViewWindowContent.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace corve::testing {
namespace {

// The table fits one rule: split at the colons, drop the pieces that aren't numbers, and demand
// exactly two numbers in range. So "9:xx:30" leaves 9 and 30 and passes, "9:00:00" leaves three
// and fails, and " 9:00" fails because the piece with the space is dropped and one number is left.
// A number too big to hold is dropped in the same way.
TEST(RuleEditor, ParseClockTimeFollowsItsTable) {
    struct Case {
        std::string text;
        // Empty where the text must be refused.
        std::optional<TimeOfDay> time;
    };
    const Case cases[] = {
        {"9:5", TimeOfDay{9, 5}},
        {"07:30", TimeOfDay{7, 30}},
        {"+9:00", TimeOfDay{9, 0}},
        {"9::30", TimeOfDay{9, 30}},
        {"9:xx:30", TimeOfDay{9, 30}},
        {":9:30:", TimeOfDay{9, 30}},
        {"00:00", TimeOfDay{0, 0}},
        {"23:59", TimeOfDay{23, 59}},
        {"24:00", std::nullopt},
        {"12:60", std::nullopt},
        {"-1:00", std::nullopt},
        {"9", std::nullopt},
        {"9:00:00", std::nullopt},
        {" 9:00", std::nullopt},
        {"9 :00", std::nullopt},
        {"", std::nullopt},
        {"\u0669:\u0660\u0660", std::nullopt}, // Arabic-Indic digits are not ASCII
        {"99999999999999999999:30", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseClockTime(c.text), c.time) << c.text;
}

// A session that passes each check: a name, one blocked app, Monday to Friday, 09:00 to 12:00. The
// tests below break one thing at a time and also count on these values, so changing them here
// changes their expected texts.
RuleEditorForm validForm() {
    Rule rule;
    rule.name = "Deep work";
    rule.targets.apps.push_back(AppRule{"org.a", AppRule::Level::block});
    rule.schedule = Schedule{{2, 3, 4, 5, 6}, TimeOfDay{9, 0}, TimeOfDay{12, 0}};
    return RuleEditorForm::from(rule);
}

// The checks run name, targets, days, times, and the message is that of the first to fail.
// Allow-only or the adult block counts as a target, and the times are checked for sessions only.
TEST(RuleEditor, ChecksRunInOrderForEveryKind) {
    struct Case {
        const char* what;
        std::function<void(RuleEditorForm&)> change;
        std::optional<std::string> message;
    };
    const std::vector<Case> cases{
        {"valid", [](RuleEditorForm&) {}, std::nullopt},
        {"blank name", [](RuleEditorForm& f) { f.rule.name = " \t "; }, "Give it a name."},
        {"a line break is no blank", [](RuleEditorForm& f) { f.rule.name = "\n"; }, std::nullopt},
        {"name before targets",
         [](RuleEditorForm& f) {
             // Both the name and the targets fail here; the expected message shows that the name
             // is looked at first.
             f.rule.name = "";
             f.rule.targets = {};
         },
         "Give it a name."},
        {"no targets", [](RuleEditorForm& f) { f.rule.targets = {}; }, "Pick at least one app or site."},
        {"allow-only alone passes",
         [](RuleEditorForm& f) {
             f.rule.targets = {};
             f.rule.allowOnly = true;
         },
         std::nullopt},
        {"adult alone passes",
         [](RuleEditorForm& f) {
             f.rule.targets = {};
             f.rule.blockAdult = true;
         },
         std::nullopt},
        {"no days", [](RuleEditorForm& f) { f.setDays({}); }, "Pick at least one day."},
        {"no days for a limit",
         [](RuleEditorForm& f) {
             f.setKind(RuleKind::timeLimit);
             f.setDays({});
         },
         "Pick at least one day."},
        {"days before times",
         [](RuleEditorForm& f) {
             // The days and the start time are both bad, and the message must be the one about
             // days.
             f.setDays({});
             f.start = "9";
         },
         "Pick at least one day."},
        {"bad start", [](RuleEditorForm& f) { f.start = "9"; }, "Times look like 09:00."},
        {"bad end", [](RuleEditorForm& f) { f.end = "25:00"; }, "Times look like 09:00."},
        {"bad times ignored for a limit",
         [](RuleEditorForm& f) {
             // The bad text stays in the form when the kind changes; a limit just doesn't look at
             // it.
             f.start = "9";
             f.setKind(RuleKind::openLimit);
         },
         std::nullopt},
    };
    for (const auto& c : cases) {
        // A form of its own for each case, so one case's damage can't reach the next.
        RuleEditorForm form = validForm();
        c.change(form);
        EXPECT_EQ(form.validationMessage(), c.message) << c.what;
    }
}

TEST(RuleEditor, SummaryOvernightNoteAndTimeTexts) {
    Calendar::pinCurrent("Europe/Berlin", "en_US");
    RuleEditorForm form = validForm();
    // With the one app of the valid form these two sites make the 3 that the summary counts.
    form.rule.targets.sites = {SiteRule::wholeSite("a.example"), SiteRule::wholeSite("b.example")};
    EXPECT_EQ(form.start, "09:00");
    EXPECT_EQ(form.summary(), "3 apps and sites, weekdays 09:00\u201312:00");
    form.start = "9";
    EXPECT_EQ(form.summary(), "3 apps and sites, weekdays 9\u201312:00") << "times as typed, parsed or not";
    // With a start of "9" there is no time to compare, so there is no note either.
    EXPECT_EQ(form.overnightEnd(), std::nullopt);

    struct Case {
        std::string start, end;
        std::optional<std::string> note;
    };
    // An end at or before the start falls on the next day, so 12:00 to 12:00 gets a note and 09:00
    // to 17:00 doesn't. The note is the parsed end written out in full, not the typed text: "7:5"
    // becomes "07:05".
    const Case cases[] = {{"22:00", "07:00", "07:00"},
                          {"09:00", "17:00", std::nullopt},
                          {"12:00", "12:00", "12:00"},
                          {"9", "07:00", std::nullopt},
                          {"23:5", "7:5", "07:05"}};
    for (const auto& c : cases) {
        form.start = c.start;
        form.end = c.end;
        EXPECT_EQ(form.overnightEnd(), c.note) << c.start << "-" << c.end;
    }

    // This rule is given no schedule: the form then shows 12:00 for both times, and the summary
    // says every day.
    Rule limit;
    limit.kind = RuleKind::timeLimit;
    limit.dailyMinutes = 30;
    // One app is blocked and one only limited; the summary counts both.
    limit.targets.apps = {AppRule{"a", AppRule::Level::block}, AppRule{"b", AppRule::Level::limit}};
    RuleEditorForm limitForm = RuleEditorForm::from(limit);
    EXPECT_EQ(limitForm.start, "12:00");
    EXPECT_EQ(limitForm.end, "12:00");
    EXPECT_EQ(limitForm.summary(), "2 apps and sites, every day \u00b7 30\u00A0min a day");
    // Sets the field directly and not through setKind, so only the summary's wording is under
    // test. The test never gives a number of opens; 3 is what a rule starts with.
    limitForm.rule.kind = RuleKind::openLimit;
    EXPECT_EQ(limitForm.summary(), "2 apps and sites, every day \u00b7 3 opens a day");
    limitForm.rule.targets.apps.pop_back();
    EXPECT_EQ(limitForm.summary(), "1 app or site, every day \u00b7 3 opens a day");
    limitForm.setKind(RuleKind::session);
    EXPECT_EQ(limitForm.overnightEnd(), "12:00") << "no schedule: both 12:00, overnight at once";
    Calendar::unpinCurrent();
}

TEST(RuleEditor, KindDaysAndTheSavedRule) {
    RuleEditorForm form = validForm();
    form.rule.difficulty = Difficulty::hardcore;
    // A limit can't be Hardcore, so setKind steps the difficulty down to harder. The old value
    // isn't remembered: going back to a session doesn't bring it back. An easy rule stays easy.
    form.setKind(RuleKind::timeLimit);
    EXPECT_EQ(form.rule.difficulty, Difficulty::harder);
    form.setKind(RuleKind::session);
    EXPECT_EQ(form.rule.difficulty, Difficulty::harder) << "stays harder when switched back";
    form.rule.difficulty = Difficulty::easy;
    form.setKind(RuleKind::openLimit);
    EXPECT_EQ(form.rule.difficulty, Difficulty::easy);

    // Days write through; a rule without a schedule gets one.
    RuleEditorForm bare = RuleEditorForm::from(Rule{});
    EXPECT_EQ(bare.days(), Schedule::everyDay());
    bare.setDays({2});
    // The new schedule runs 09:00 to 12:00 and has only the chosen day; it doesn't take the 12:00
    // that the time texts show for a rule without one.
    EXPECT_EQ(bare.rule.schedule, (Schedule{{2}, TimeOfDay{9, 0}, TimeOfDay{12, 0}}));

    form = validForm();
    form.rule.name = "\t Deep work \t";
    form.start = "22:00";
    form.end = "6:30";
    // finalRule is where the typed texts become the rule: spaces and tabs around the name go, and
    // "6:30" is parsed into the schedule's end.
    Rule saved = form.finalRule();
    EXPECT_EQ(saved.name, "Deep work");
    EXPECT_EQ(saved.schedule, (Schedule{{2, 3, 4, 5, 6}, TimeOfDay{22, 0}, TimeOfDay{6, 30}}));
    form.setKind(RuleKind::timeLimit);
    saved = form.finalRule();
    // A limit keeps its days, but both times are saved as 0:00 whatever the texts say.
    EXPECT_EQ(saved.schedule, (Schedule{{2, 3, 4, 5, 6}, TimeOfDay{0, 0}, TimeOfDay{0, 0}}));
    // Line breaks aren't trimmed, which is why a name of just "\n" passes the blank check above.
    EXPECT_EQ(trimmedName("\n a \n"), "\n a \n");
}

// The order of the keys is fixed and doesn't follow the calendar's first weekday. The last day can
// be turned off as well: the keys allow an empty set, and it is the form's check that refuses it.
TEST(DayKeys, MondayFirstAndEveryKeyTurnsOff) {
    Calendar::pinCurrent("America/New_York", "en_US"); // a week that starts on Sunday
    std::set<std::int64_t> days = Schedule::everyDay();
    DayKeys keys{
        ui::Binding<std::set<std::int64_t>>([&] { return days; }, [&](std::set<std::int64_t> d) { days = d; })};
    EXPECT_EQ(DayKeys::order(), (std::array<std::int64_t, 7>{2, 3, 4, 5, 6, 7, 1}));
    // Starting from all seven days, one toggle of each leaves none.
    for (const auto day : DayKeys::order()) keys.toggle(day);
    EXPECT_TRUE(days.empty());
    keys.toggle(1);
    EXPECT_EQ(days, (std::set<std::int64_t>{1}));

    ui::ViewHarness harness(ui::View(keys), {400, 60});
    const auto tree = ui::buildAccessibilityTree(ui::accessibilityNodes(harness.root()));
    std::vector<std::string> labels;
    // Collects the labels of the elements that aren't containers, in tree order, with a star on
    // the selected ones. Only Sunday was turned on again, so only it may carry the star.
    std::function<void(const ui::AccessibilityElement&)> walk = [&](const ui::AccessibilityElement& e) {
        if (!e.isContainer && !e.label.empty())
            labels.push_back(e.label + (e.traits.has(ui::AccessibilityTraits::selected) ? "*" : ""));
        for (const auto& child : e.children) walk(child);
    };
    walk(tree);
    EXPECT_EQ(labels, (std::vector<std::string>{"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday",
                                                "Sunday*"}));
    EXPECT_NE(harness.find("M"), nullptr) << "keys show the very short symbols";
    Calendar::unpinCurrent();
}

// Steps add or take the step from the value as it is and then clamp; nothing is rounded to a
// multiple. 7 with step 5 goes up to 12, not 10, and down to 5, as 2 lies under the lower bound. A
// value already below the range, 2 with a lower bound of 5, goes to 7 on plus and is pulled up to
// 5 on minus, although minus counts as unavailable.
TEST(FigureStepper, ClampsAndKeepsOffGridValues) {
    struct Case {
        std::int64_t value, lower, upper, step;
        // The value after one plus, and after one minus, each starting from the value above.
        std::int64_t plus, minus;
        bool canPlus, canMinus;
    };
    const Case cases[] = {
        {7, 5, 480, 5, 12, 5, true, true}, {480, 5, 480, 5, 480, 475, false, true}, {5, 5, 480, 5, 10, 5, true, false},
        {2, 5, 480, 5, 7, 5, true, false}, {1, 1, 20, 1, 2, 1, true, false},        {60, 1, 60, 1, 60, 59, false, true},
    };
    for (const auto& c : cases) {
        std::int64_t value = c.value;
        FigureStepper stepper{ui::Binding<std::int64_t>([&] { return value; }, [&](std::int64_t v) { value = v; }),
                              "min", c.lower, c.upper, c.step};
        EXPECT_EQ(stepper.canIncrement(), c.canPlus) << c.value;
        EXPECT_EQ(stepper.canDecrement(), c.canMinus) << c.value;
        stepper.increment();
        EXPECT_EQ(value, c.plus) << c.value;
        // Back to the starting value, so that minus isn't measured from where plus ended.
        value = c.value;
        stepper.decrement();
        EXPECT_EQ(value, c.minus) << c.value;
        value = c.value;
        stepper.adjust(true);
        EXPECT_EQ(value, c.plus) << "an accessibility increment clamps the same way";
    }
}

// The text runs a drawing shows, with their opacity: a rolling digit is drawn faded.
void collectRuns(const ui::DisplayList& list, std::vector<std::pair<std::string, double>>& out) {
    for (const auto& c : list.commands) {
        if (const auto* run = std::get_if<ui::TextRun>(&c.variant())) out.emplace_back(run->text, run->color.alpha);
        if (const auto* layer = std::get_if<ui::Layer>(&c.variant())) collectRuns(layer->content, out);
    }
}

// A press on a key rolls the figure's changed digits in under the key's spring; an accessibility
// adjustment, which is not animated, just changes them.
TEST(FigureStepper, APressRollsTheFigureAndAnAdjustmentJustChangesIt) {
    // Keeps the figure in view state, starting at 9, and on each build puts a call to the current
    // stepper's adjust where the test can reach it. That stands in for assistive technology, which
    // changes the value without a press.
    struct Host {
        std::shared_ptr<std::function<void(bool)>> adjust;
        ui::View body(ui::Context& ctx) const {
            auto value = ctx.state<std::int64_t>(9);
            const FigureStepper stepper{value.binding(), "opens", 1, 20, 1};
            *adjust = [stepper](bool up) { stepper.adjust(up); };
            return ui::View(stepper);
        }
    };
    auto adjust = std::make_shared<std::function<void(bool)>>();
    ui::ViewWindowContent content(ui::View(Host{adjust}));
    const ui::Size size{300, 80};
    // Draws at time t, so it moves the content on as well as reading it; the calls below must go
    // forward in time.
    auto runsAt = [&](double t) {
        std::vector<std::pair<std::string, double>> runs;
        collectRuns(content.draw(size, t), runs);
        return runs;
    };
    // Picks the runs that aren't fully opaque, that is, the digits still rolling.
    auto faded = [](const std::vector<std::pair<std::string, double>>& runs) {
        std::vector<std::string> out;
        for (const auto& [text, alpha] : runs)
            if (alpha < 0.99) out.push_back(text);
        return out;
    };
    // The first draw builds the tree; before it there is no plus key to find, and adjust is still
    // empty.
    runsAt(0);
    const ui::Element* plus =
        content.host().root()->find([](const ui::Element& e) { return e.explicitId == ui::Identity("plus"); });
    ASSERT_NE(plus, nullptr);
    const ui::Point at = plus->frame.center();
    content.pointer(ui::PointerEvent{ui::PointerEvent::Kind::down, at, ui::PointerButton::primary, {}, 0});
    content.pointer(ui::PointerEvent{ui::PointerEvent::Kind::up, at, ui::PointerButton::primary, {}, 0});
    // The first frame after the press, from which the roll is timed. 0.06 later the digits are
    // part of the way, and at 2 they have come to rest.
    runsAt(1);
    EXPECT_EQ(faded(runsAt(1.06)), (std::vector<std::string>{"1", "9", "0"})) << "9 leaves as 1 and 0 come in";
    EXPECT_TRUE(faded(runsAt(2)).empty());
    EXPECT_FALSE(content.isAnimating(2));

    (*adjust)(true);
    const auto adjusted = runsAt(3);
    EXPECT_TRUE(faded(adjusted).empty());
    EXPECT_FALSE(content.isAnimating(3));
    // From 10 the adjustment gives 11, already whole in its first frame: one run "11" and no
    // digits in motion.
    EXPECT_TRUE(std::any_of(adjusted.begin(), adjusted.end(), [](const auto& run) { return run.first == "11"; }));
}

// Without a highlight, down starts at the first entry and up at the last. From 0 down lands on 2,
// past the divider at 1, and the ends hold instead of wrapping round. A menu of dividers alone has
// nothing to highlight.
TEST(PopupMenu, HighlightSkipsDividersAndStopsAtTheEnds) {
    std::vector<ui::MenuItem> items{{"A", false, {}}, ui::MenuItem::divider(), {"B", true, {}}, {"C", false, {}}};
    EXPECT_EQ(ui::nextMenuHighlight(items, std::nullopt, 1), 0u);
    EXPECT_EQ(ui::nextMenuHighlight(items, std::nullopt, -1), 3u);
    EXPECT_EQ(ui::nextMenuHighlight(items, 0u, 1), 2u);
    EXPECT_EQ(ui::nextMenuHighlight(items, 2u, -1), 0u);
    EXPECT_EQ(ui::nextMenuHighlight(items, 3u, 1), 3u);
    EXPECT_EQ(ui::nextMenuHighlight(items, 0u, -1), 0u);
    EXPECT_EQ(ui::nextMenuHighlight({ui::MenuItem::divider()}, std::nullopt, 1), std::nullopt);
}

// MARK: - The sheet in the main window

class RuleEditorWindow : public ::testing::Test {
protected:
    // Declared first because the model and the library are made from it; being destroyed in
    // reverse order, they go before it does.
    ModelWorld world;
    std::unique_ptr<MacModel> model = world.runningModel();
    std::unique_ptr<AppLibrary> library = std::make_unique<AppLibrary>(world.world.platform());

    // The window's environment holds a plain pointer to the library and refers to the fixture's
    // model, so a harness must not outlive the fixture. As a local of the test body it goes first.
    WindowHarness window() {
        AppLibrary* lib = library.get();
        return WindowHarness(
            world.world.platform(), *model,
            ui::View(MainWindow{}).environment([lib](ui::Environment& e) { e.set<AppLibraryKey>(lib); }));
    }

    // Gives null when nothing on screen has the id; callers check before they read the frame.
    static const ui::Element* byId(WindowHarness& w, const ui::Identity& id) {
        return w.content->host().root()->find([&](const ui::Element& e) { return e.explicitId == id; });
    }
    // Presses the middle of the element and draws, so the caller sees the result at once. A
    // missing element is reported and ends this helper only, not the test that called it.
    static void clickId(WindowHarness& w, const ui::Identity& id) {
        const ui::Element* e = byId(w, id);
        ASSERT_NE(e, nullptr) << id.text();
        const ui::Point at{e->frame.midX(), e->frame.midY()};
        w.content->pointer(ui::PointerEvent{ui::PointerEvent::Kind::down, at, ui::PointerButton::primary, {}, 0});
        w.content->pointer(ui::PointerEvent{ui::PointerEvent::Kind::up, at, ui::PointerButton::primary, {}, 0});
        w.draw();
    }
    // The text goes to whatever has the focus, so a field must be clicked first.
    static void type(WindowHarness& w, const std::string& text) {
        w.content->key(ui::KeyEvent::typed(text));
        w.draw();
    }

    // A rule as for a new block: days and times are valid, but name and targets are missing, so it
    // can't be saved until both are given. The random id lets a test look it up in the model
    // afterwards.
    Rule freshRule() {
        Rule rule;
        rule.id = UUID::random();
        rule.schedule = Schedule{Schedule::everyDay(), TimeOfDay{9, 0}, TimeOfDay{12, 0}};
        return rule;
    }
};

TEST_F(RuleEditorWindow, NewBlockNamedWithATypedSiteIsSaved) {
    auto w = window();
    const Rule rule = freshRule();
    w.nav.setEditing(rule);
    w.draw();
    // The sheet says "New block" while the model has no rule with this id. At the end of the test
    // the same id is stored, and it says "Edit block".
    ASSERT_TRUE(w.shows("New block")) << w.texts();
    clickId(w, "name");
    type(w, "Deep work");
    clickId(w, "search");
    // Typing a domain offers a row that adds it. The site is only chosen, as a whole site, once
    // that row is clicked.
    type(w, "example.org");
    ASSERT_TRUE(w.shows("Add example.org")) << w.texts();
    w.click("Add example.org");
    EXPECT_TRUE(w.shows("1 chosen")) << w.texts();
    w.click("Save block");
    EXPECT_FALSE(w.nav.editing().has_value()) << "the sheet closed";
    const auto stored = model->state().rule(rule.id);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->name, "Deep work");
    EXPECT_EQ(stored->targets.sites, (std::vector<SiteRule>{SiteRule::wholeSite("example.org")}));

    w.nav.setEditing(*stored);
    w.draw();
    EXPECT_TRUE(w.shows("Edit block")) << w.texts();
}

// The name field moves and selects by what is on screen: into a Hebrew word from its left end
// the caret walks back through the text, and Shift+Right takes the letter to its right.
TEST_F(RuleEditorWindow, TheNameFieldsCaretCrossesARightToLeftRunAsItIsShown) {
    auto w = window();
    w.nav.setEditing(freshRule());
    w.draw();
    clickId(w, "name");
    type(w, "ab שלום cd");
    w.content->key(ui::KeyEvent::down(ui::Key::home));
    // Three presses pass "a", "b" and the space and reach the left edge of the Hebrew word. The
    // fourth passes its leftmost letter, which is the last in the text. The letter to the right of
    // the caret is now the third in the text; Shift+Right selects it and the X replaces it.
    for (int i = 0; i < 4; ++i) w.content->key(ui::KeyEvent::down(ui::Key::right));
    w.content->key(ui::KeyEvent::down(ui::Key::right, ui::Modifiers::shift));
    type(w, "X");
    EXPECT_TRUE(w.shows("ab שלXם cd")) << w.texts();
}

// A save that cannot be written (a full disk) leaves the sheet open with the user's work and an
// alert that says why; after room is made the same button saves and closes it.
TEST(RuleEditorFullDisk, TheSheetStaysOpenUntilTheSaveIsWritten) {
    kittest::FullDisk disk;
    // Without such a disk the test ends here, as nothing below would mean anything.
    ASSERT_FALSE(disk.folder().empty());
    ModelWorld world;
    // Set before the model is made, so that its state is kept on the small disk.
    world.folder = disk.folder() / "Corve";
    auto model = world.runningModel();
    AppLibrary library(world.world.platform());
    AppLibrary* lib = &library;
    WindowHarness w(world.world.platform(), *model,
                    ui::View(MainWindow{}).environment([lib](ui::Environment& e) { e.set<AppLibraryKey>(lib); }));
    Rule rule;
    rule.id = UUID::random();
    rule.name = "Deep work";
    rule.targets.apps.push_back(AppRule{"org.a", AppRule::Level::block});
    rule.schedule = Schedule{{2, 3, 4, 5, 6}, TimeOfDay{9, 0}, TimeOfDay{12, 0}};
    w.nav.setEditing(rule);
    w.draw();

    // Filled only now, so that starting the model and opening the sheet still had room and the
    // save is what fails.
    disk.fill();
    w.click("Save block");
    EXPECT_TRUE(w.nav.editing().has_value()) << "the sheet stays open";
    EXPECT_EQ(model->errorMessage(),
              "Stillwend couldn't save your changes. Free some disk space and they'll be saved.");
    // Takes the alert down, and the draw after it brings the sheet back as it was for the next
    // click.
    model->setErrorMessage(std::nullopt);
    w.draw();
    w.click("Save block");
    EXPECT_TRUE(w.nav.editing().has_value());
    // Read back through the store, not the model: the rule must not have reached the disk.
    EXPECT_FALSE(world.store().load().rule(rule.id).has_value());

    disk.makeRoom();
    model->setErrorMessage(std::nullopt);
    w.draw();
    w.click("Save block");
    EXPECT_FALSE(w.nav.editing().has_value()) << "saved, so closed";
    EXPECT_TRUE(world.store().load().rule(rule.id).has_value());
    // Once the write succeeds nothing may be left waiting from the two failed tries.
    EXPECT_FALSE(model->hasUnsavedChanges());
}

// The fresh rule has no name and no targets, so neither Return nor the button may save it. Escape
// closes the sheet whatever the form's state and leaves the model without the rule.
TEST_F(RuleEditorWindow, EscapeStoresNothingAndAnInvalidFormDoesNotSave) {
    auto w = window();
    const Rule rule = freshRule();
    w.nav.setEditing(rule);
    w.draw();
    w.key(ui::Key::returnKey);
    EXPECT_TRUE(w.nav.editing().has_value()) << "Return does nothing while the form is incomplete";
    w.click("Save block");
    EXPECT_TRUE(w.nav.editing().has_value()) << "the disabled button does nothing";
    w.key(ui::Key::escape);
    EXPECT_FALSE(w.nav.editing().has_value());
    EXPECT_FALSE(model->state().rule(rule.id).has_value());
}

TEST_F(RuleEditorWindow, TheSaveButtonsHoverHelpIsTheFirstFailingCheck) {
    auto w = window();
    w.nav.setEditing(freshRule());
    w.draw();
    const ui::Element* save = byId(w, "save");
    ASSERT_NE(save, nullptr);
    // Only moves the pointer over the button; the help is a matter of time from here on.
    w.content->pointer(ui::PointerEvent{
        ui::PointerEvent::Kind::move, {save->frame.midX(), save->frame.midY()}, ui::PointerButton::primary, {}, 0});
    w.draw();
    EXPECT_FALSE(w.shows("Give it a name.")) << "not before the pointer rests";
    // Moves the world's clock just past the delay, and the draw after it shows the help. The rule
    // has neither name nor targets, but only the first message, the one about the name, is
    // expected.
    world.world.advance(ui::kHoverHelpDelay + 0.1);
    w.draw();
    EXPECT_TRUE(w.shows("Give it a name.")) << w.texts();
    const ui::Element* title = w.find("New block");
    ASSERT_NE(title, nullptr);
    // Leaving the button takes the help away at the next draw, with no delay.
    w.content->pointer(ui::PointerEvent{
        ui::PointerEvent::Kind::move, {title->frame.midX(), title->frame.midY()}, ui::PointerButton::primary, {}, 0});
    w.draw();
    EXPECT_FALSE(w.shows("Give it a name."));
}

TEST_F(RuleEditorWindow, ASheetOpenedBeforeAHardcoreSessionCannotSaveOverIt) {
    const Rule running = hardcoreSession(world.wall());
    model->commit(stateWith({running}));
    // The copy the sheet holds: an easy block of the same id, from before the session began.
    Rule stale = running;
    // Easy and with no start or end of its own, the copy doesn't look like a running session, so
    // the form lets it be saved. The refusal has to come from the model, which compares it with
    // the rule it holds under that id.
    stale.difficulty = Difficulty::easy;
    stale.endsAt.reset();
    stale.startedAt.reset();
    stale.schedule = Schedule{Schedule::everyDay(), TimeOfDay{9, 0}, TimeOfDay{12, 0}};
    auto w = window();
    w.nav.setEditing(stale);
    w.draw();
    w.click("Save block");
    // Differs from a failed write, which keeps the sheet open: trying again couldn't help here, so
    // the sheet closes and the alert gives the reason.
    EXPECT_FALSE(w.nav.editing().has_value()) << "the sheet closes also when refused";
    EXPECT_EQ(model->state().rule(running.id), running) << "the running session stays as it was";
    EXPECT_TRUE(w.shows("This block is Hardcore. Only the emergency pass can end it.")) << w.texts();
}

// A new Hardcore block whose hours hold now is saved and holds at once: the lock that keeps a running
// block as it is has nothing to guard before the block exists.
TEST_F(RuleEditorWindow, ANewHardcoreBlockThatHoldsAtOnceIsSavedAndHolds) {
    // Taken from the engine's own calendar, so that the hours chosen below hold by the clock the
    // rules are judged by.
    const auto now = model->engine().calendar.components(world.wall());
    ASSERT_TRUE(now.has_value());
    Rule rule = freshRule();
    rule.name = "Deep work";
    rule.difficulty = Difficulty::hardcore;
    rule.targets.apps.push_back(AppRule{"com.example.game", AppRule::Level::block});
    const TimeOfDay start{now->hour, 0};
    // At 14:37 the block runs 14:00 to 16:00; at 23:10 it runs 23:00 to 01:00, overnight. The
    // remainder keeps the hour within 0 to 23, and the current time falls inside at whatever hour
    // the test runs.
    const TimeOfDay end{(now->hour + 2) % 24, 0};
    rule.schedule = Schedule{Schedule::everyDay(), start, end};
    EXPECT_FALSE(model->isHardcoreRunning());
    auto w = window();
    w.nav.setEditing(rule);
    w.draw();
    w.click("Save block");
    EXPECT_FALSE(w.nav.editing().has_value());
    // The message is read only if the check fails, and then there is one, so the dereference never
    // meets an empty value.
    EXPECT_FALSE(model->errorMessage().has_value()) << *model->errorMessage();
    const auto stored = world.store().load().rule(rule.id);
    ASSERT_TRUE(stored.has_value()) << "in state.json";
    EXPECT_EQ(stored->difficulty, Difficulty::hardcore);
    EXPECT_TRUE(model->isHardcoreRunning());
    const auto running = model->runningRules();
    // Must stop the test if it fails, since the next line reads the first element.
    ASSERT_EQ(running.size(), 1u);
    EXPECT_EQ(running[0].id, rule.id);

    // Once it holds, the lock keeps it: a second save of a weaker copy is refused.
    Rule weaker = *stored;
    weaker.difficulty = Difficulty::easy;
    // Goes straight to the model without a sheet, which shows that the lock sits in the model's
    // save and not in the editor.
    model->save(weaker);
    EXPECT_EQ(model->errorMessage(), "This block is Hardcore. Only the emergency pass can end it.");
    // The disk must still have the Hardcore rule, so the refused copy wasn't written either.
    EXPECT_EQ(world.store().load().rule(rule.id)->difficulty, Difficulty::hardcore);
}

} // namespace
} // namespace corve::testing
