// The onboarding's keys: key events reduced to presses, and the routing of each press on the
// model's steps (Return, Escape, digits, arrows, Tab, the plan's hold, text fields, the list editor).
#include "Corve/onboarding/OnboardingKeys.hpp"

#include "OnboardingWorld.hpp"

#include "ui/input/KeyMonitors.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace corve;
using namespace corve::OnboardingKeyCode;
using Press = OnboardingKeys::Press;

namespace {

TEST(OnboardingKeys, pressesFromKeyEvents) {
    struct Case {
        ui::KeyEvent event;
        Press press;
    };
    // Builds a key-down event; the text is set separately because the number of a press is read
    // from the text, not from the key.
    auto ev = [](ui::Key key, ui::Modifiers m = {}, std::string text = {}) {
        ui::KeyEvent e = ui::KeyEvent::down(key, m);
        e.text = std::move(text);
        return e;
    };
    ui::KeyEvent up = ev(ui::Key::space, {}, " ");
    up.phase = ui::KeyEvent::Phase::up;
    up.isRepeat = true; // a repeat's release keeps its mark: it does not end a hold
    ui::KeyEvent repeat = ev(ui::Key::returnKey);
    repeat.isRepeat = true;
    // The expected values are, in order: down, code, repeat, modified, shift and number. Shift has
    // its own flag and does not count as modified, while command, option and control do. Character
    // keys all share one code and differ by number, so "7" gives 7 and "a" gives none.
    const Case cases[] = {
        {ev(ui::Key::returnKey), {true, kReturn, false, false, false, std::nullopt}},
        {ev(ui::Key::keypadEnter), {true, kKeypadEnter, false, false, false, std::nullopt}},
        {repeat, {true, kReturn, true, false, false, std::nullopt}},
        {up, {false, kSpace, true, false, false, std::nullopt}},
        {ev(ui::Key::tab, ui::Modifiers::shift), {true, kTab, false, false, true, std::nullopt}},
        {ev(ui::Key::escape), {true, kEscape, false, false, false, std::nullopt}},
        {ev(ui::Key::left), {true, kLeft, false, false, false, std::nullopt}},
        {ev(ui::Key::right), {true, kRight, false, false, false, std::nullopt}},
        {ev(ui::Key::down), {true, kDown, false, false, false, std::nullopt}},
        {ev(ui::Key::up), {true, kUp, false, false, false, std::nullopt}},
        {ev(ui::Key::character, {}, "7"), {true, kOther, false, false, false, 7}},
        {ev(ui::Key::character, ui::Modifiers::command, "3"), {true, kOther, false, true, false, 3}},
        {ev(ui::Key::character, ui::Modifiers::option, "a"), {true, kOther, false, true, false, std::nullopt}},
        {ev(ui::Key::character, ui::Modifiers::control), {true, kOther, false, true, false, std::nullopt}},
    };
    for (const Case& c : cases) EXPECT_EQ(Press::from(c.event), c.press) << c.event.text;
}

TEST(OnboardingKeys, numbersReadAsDecimalIntegers) {
    // The whole text has to be a number: a sign is accepted, but a space in front or a letter
    // behind is not. The last value has 20 digits, more than 64 bits hold, and gives nothing
    // instead of a wrapped number.
    const std::pair<std::string, std::optional<std::int64_t>> cases[] = {{"0", 0},
                                                                         {"9", 9},
                                                                         {"12", 12},
                                                                         {"+3", 3},
                                                                         {"-2", -2},
                                                                         {"", std::nullopt},
                                                                         {"+", std::nullopt},
                                                                         {"1a", std::nullopt},
                                                                         {" 1", std::nullopt},
                                                                         {"99999999999999999999", std::nullopt}};
    for (const auto& [text, number] : cases) EXPECT_EQ(Press::readNumber(text), number) << text;
}

// The model on a step of the default path, with the keys' coordinator.
class KeysTest : public ::testing::Test {
protected:
    // No view is shown in these tests, so the path that the flow would set up is set here, and
    // each test starts on its first step.
    KeysTest() {
        model->setPath(model->defaultPath());
        model->go(0);
    }
    // Goes to the first matching step. With ready false its lines stay untyped, which is how the
    // tests reach a step that is still appearing.
    void at(const OnboardingStep& step, bool ready = true) {
        const auto& path = model->path();
        for (std::size_t i = 0; i < path.size(); ++i)
            if (path[i] == step) {
                model->go(i);
                if (ready)
                    for (const auto& line : model->lines(model->currentStep())) model->markTyped(line.id);
                return;
            }
        // Ends just this helper; the test carries on at the step it was on.
        FAIL() << "no step " << step.description();
    }
    // Makes a fresh press, never a repeat or a release; tests that need those change the fields
    // afterwards.
    Press key(std::uint16_t code, bool shift = false, bool modified = false) {
        return Press{true, code, false, modified, shift, std::nullopt};
    }
    Press digit(std::int64_t n, bool modified = false) { return Press{true, kOther, false, modified, false, n}; }
    // The result tells whether the key was used or passes on, which is separate from whether the
    // step moved. The second argument says that a text field has the keyboard.
    bool handle(const Press& p, bool editing = false) { return keys.handle(p, editing); }
    std::string step() const { return model->currentStep().description(); }
    // Taken from the catalogue so that the wrapping tests hold when options are added. The
    // question must exist, as the pointer is not checked.
    std::size_t count(const std::string& question) const { return OnboardingQuestion::find(question)->options.size(); }

    // Comes first because the model is built from it and the coordinator keeps a pointer to its
    // haptics.
    corve::testing::OnboardingWorld w;
    std::shared_ptr<OnboardingModel> model = std::make_shared<OnboardingModel>(w.environment());
    OnboardingKeys::Coordinator keys{model, &w.world.haptics};
};

// Return, keypad Enter and Space are used alike here. Each press on a story is taken even when it
// moves nothing, so the tests check the result and the step separately.
TEST_F(KeysTest, returnOnStoryAdvancesOnlyWhereAClickWould) {
    at(OnboardingStep::story(0), false);
    EXPECT_TRUE(handle(key(kSpace))); // used, but the line has not typed yet
    EXPECT_EQ(step(), "story:0");
    at(OnboardingStep::story(0));
    EXPECT_TRUE(handle(key(kKeypadEnter)));
    EXPECT_EQ(step(), "story:1");
    Press repeat = key(kReturn);
    repeat.isRepeat = true;
    EXPECT_TRUE(handle(repeat)); // a held Return does not run on
    EXPECT_EQ(step(), "story:1");
    at(OnboardingStep::story(2));
    EXPECT_TRUE(handle(key(kReturn)));
    EXPECT_EQ(step(), "story:2"); // used, but the story moves on by itself
}

// The reveals do not use Return even when ready, whereas the summary does as soon as its lines are
// typed.
TEST_F(KeysTest, returnOnRevealsAndUnknownStepsPassesOn) {
    at(OnboardingStep::roll());
    EXPECT_FALSE(handle(key(kReturn)));
    at(OnboardingStep::goodNews());
    EXPECT_FALSE(handle(key(kReturn)));
    at(OnboardingStep::summary(), false);
    EXPECT_FALSE(handle(key(kReturn)));
    at(OnboardingStep::summary());
    EXPECT_TRUE(handle(key(kReturn)));
    EXPECT_EQ(step(), "hardNews");
}

TEST_F(KeysTest, returnOnQuestionsPicksTheFocusOrContinues) {
    at(OnboardingStep::ask("hours"));
    EXPECT_TRUE(handle(key(kReturn))); // nothing focused on a one-answer question: used, nothing happens
    EXPECT_TRUE(model->answers().single.empty());
    // The focus is an index from zero, so 1 stands for the second option.
    model->setFocus(1);
    EXPECT_TRUE(handle(key(kReturn)));
    EXPECT_EQ(model->answers().single.at("hours"), OnboardingQuestion::find("hours")->options[1].id);

    at(OnboardingStep::ask("lostTime"));
    EXPECT_TRUE(handle(key(kReturn))); // Continue without a choice does nothing
    EXPECT_EQ(step(), "ask:lostTime");
    // Looks the answer up afresh on each call and treats a missing entry as nothing ticked, so it
    // does not matter whether unticking leaves an empty list or removes the entry.
    const auto ticked = [&] {
        const auto& multi = model->answers().multi;
        const auto found = multi.find("lostTime");
        return found == multi.end() ? std::vector<std::string>{} : found->second;
    };
    model->setFocus(0);
    EXPECT_TRUE(handle(key(kReturn))); // the focused option ticks
    EXPECT_TRUE(handle(key(kReturn))); // and toggles off again
    EXPECT_EQ(step(), "ask:lostTime");
    EXPECT_TRUE(ticked().empty());
    // Needed before the digit: with an option still focused, the Return below would toggle that
    // option instead of continuing.
    model->setFocus(std::nullopt);
    EXPECT_TRUE(handle(digit(2))); // a digit ticks without taking the focus
    EXPECT_FALSE(model->focus().has_value());
    EXPECT_TRUE(handle(key(kReturn))); // so Return continues with it ticked
    EXPECT_EQ(step(), "react:lostTime");
    // The digit counts from one and the options from zero, so 2 picks options[1].
    EXPECT_EQ(ticked(), (std::vector<std::string>{OnboardingQuestion::find("lostTime")->options[1].id}));

    at(OnboardingStep::ask("age"), false);
    EXPECT_FALSE(handle(key(kReturn))); // not ready yet: passes on
}

// The first block's review is passed with Return as with "Looks right", once it holds something.
TEST_F(KeysTest, returnOnTheFirstBlockReviewLooksRight) {
    at(OnboardingStep::picker());
    // Targets and adult sites are both cleared, so that nothing is left to block whatever the
    // model had set for this step.
    model->setTargets(BlockTargets{});
    model->setBlockAdult(false);
    EXPECT_FALSE(handle(key(kReturn))); // nothing to block: the key passes on
    EXPECT_EQ(step(), "picker");
    BlockTargets targets;
    targets.apps.push_back(AppRule{"com.example.game", AppRule::Level::block});
    model->setTargets(targets);
    EXPECT_TRUE(handle(key(kReturn)));
    // Checks just that the review was left, since the step that follows is not this test's
    // concern.
    EXPECT_NE(step(), "picker");
}

TEST_F(KeysTest, escapeGoesBackWhereBackIsOffered) {
    at(OnboardingStep::hi());
    EXPECT_FALSE(handle(key(kEscape))); // back to name, which offers no Back: the key passes on
    EXPECT_EQ(step(), "name");
    // A reaction leads back to the question it answers.
    at(OnboardingStep::react("matters"));
    EXPECT_TRUE(handle(key(kEscape)));
    EXPECT_EQ(step(), "ask:matters");
    // A permission step stays put, and the key is left for others to use.
    at(OnboardingStep::primer(OnboardingPermission::notifications()));
    EXPECT_FALSE(handle(key(kEscape)));
    EXPECT_EQ(step(), "primer:notifications");
    at(OnboardingStep::roll());
    EXPECT_FALSE(handle(key(kEscape)));
}

TEST_F(KeysTest, digitsPickByNumber) {
    at(OnboardingStep::ask("matters"));
    // Signed like the digits, so that n + 1 and n − 1 need no further conversion.
    const auto n = static_cast<std::int64_t>(count("matters"));
    // Valid digits run from 1 to n; one below and one above both pass on without choosing
    // anything.
    EXPECT_FALSE(handle(digit(0)));
    EXPECT_FALSE(handle(digit(n + 1)));
    EXPECT_FALSE(handle(digit(2, true))); // with command held
    EXPECT_TRUE(model->answers().single.empty());
    EXPECT_TRUE(handle(digit(2)));
    // On this one-answer question the digit moves the focus as well as choosing, unlike on the
    // tick list, where the focus stays empty.
    EXPECT_EQ(model->focus(), 1);
    EXPECT_EQ(model->answers().single.at("matters"), OnboardingQuestion::find("matters")->options[1].id);
}

TEST_F(KeysTest, arrowsWithoutFocusLandByDirection) {
    struct Case {
        const char* question;
        std::uint16_t code;
        std::int64_t expected; // in terms of count − 1 when negative: −1 is the last
    };
    // Left lands on the last option and Right on the first. Down and Up depend on the question:
    // index 1 and n − 2 for "matters", index 2 and n − 3 for "hours".
    const Case cases[] = {{"matters", kLeft, -1}, {"matters", kRight, 0}, {"matters", kDown, 1},
                          {"matters", kUp, -2},   {"hours", kDown, 2},    {"hours", kUp, -3}};
    for (const Case& c : cases) {
        // Each row needs to begin without a focus, so the test relies on going to the step
        // dropping the one left by the row before.
        at(OnboardingStep::ask(c.question));
        const auto n = static_cast<std::int64_t>(count(c.question));
        EXPECT_TRUE(handle(key(c.code)));
        // Negative expectations count from the end: with n = 6, −2 means index 4. Both branches
        // are held within 0 to n − 1, so a short list would still give a valid index.
        const std::int64_t want =
            c.expected < 0 ? std::max<std::int64_t>(0, n + c.expected) : std::min(c.expected, n - 1);
        EXPECT_EQ(model->focus(), want) << c.question << " " << c.code;
    }
    at(OnboardingStep::hi());
    EXPECT_FALSE(handle(key(kLeft))); // not a question: passes on
}

// Tab moves round a ring of n + 1 places, the options and one place for no focus. Going back from
// none therefore lands on n − 1, and going on from n − 1 lands on none before it reaches 0.
TEST_F(KeysTest, tabWrapsThroughNoFocus) {
    at(OnboardingStep::ask("matters"));
    const auto n = static_cast<std::int64_t>(count("matters"));
    EXPECT_TRUE(handle(key(kTab, true)));
    EXPECT_EQ(model->focus(), n - 1);
    EXPECT_TRUE(handle(key(kTab)));
    EXPECT_EQ(model->focus(), std::nullopt); // past the last
    EXPECT_TRUE(handle(key(kTab)));
    EXPECT_EQ(model->focus(), 0);
    EXPECT_TRUE(handle(key(kTab, true)));
    EXPECT_EQ(model->focus(), std::nullopt);
}

// On the plan a release matters as much as a press, because the model holds for as long as the key
// is down.
TEST_F(KeysTest, planHoldFollowsTheKey) {
    at(OnboardingStep::plan());
    Press down = key(kSpace, false, true); // modifiers do not matter for the hold
    EXPECT_TRUE(handle(down));
    EXPECT_TRUE(model->spaceHeld());
    // Key repeat: a marked release and a marked press for each repeat, the key still down.
    Press repeatUp = key(kSpace);
    repeatUp.isDown = false;
    repeatUp.isRepeat = true;
    EXPECT_TRUE(handle(repeatUp));
    EXPECT_TRUE(model->spaceHeld());
    // A marked press of another hold key neither ends the hold nor starts a new one.
    Press repeat = key(kReturn);
    repeat.isRepeat = true;
    EXPECT_TRUE(handle(repeat));
    EXPECT_TRUE(model->spaceHeld());
    // The hold began with Space and ends with keypad Enter: an unmarked release of a hold key is
    // enough, whichever one it is.
    Press up = key(kKeypadEnter);
    up.isDown = false;
    EXPECT_TRUE(handle(up));
    EXPECT_FALSE(model->spaceHeld());
    // While text is being edited, Space has to reach the field as a character, so no hold begins.
    EXPECT_FALSE(handle(key(kSpace), true)); // a text field has the keyboard
    EXPECT_FALSE(model->spaceHeld());
}

TEST_F(KeysTest, textFieldsAndTheListEditorTakeEveryKey) {
    at(OnboardingStep::story(0));
    EXPECT_FALSE(handle(key(kReturn), true));
    EXPECT_EQ(step(), "story:0");
    at(OnboardingStep::react("matters"));
    // Escape would go back from this step, so the unchanged step shows that the open editor comes
    // first.
    model->setEditingList(true);
    EXPECT_FALSE(handle(key(kEscape)));
    EXPECT_EQ(step(), "react:matters");
    at(OnboardingStep::plan());
    model->setEditingList(true);
    // Space would start the hold on the plan; with the editor open it passes on and the hold stays
    // off.
    EXPECT_FALSE(handle(key(kSpace)));
    EXPECT_FALSE(model->spaceHeld());
}

// The step is ready and Return would move it to story 1, so the release and the modifier are the
// sole reasons nothing happens. The plan's hold differs: it uses releases and ignores modifiers.
TEST_F(KeysTest, keyUpsAndModifiedKeysPassOn) {
    at(OnboardingStep::story(0));
    Press up = key(kReturn);
    up.isDown = false;
    EXPECT_FALSE(handle(up));
    EXPECT_FALSE(handle(key(kReturn, false, true)));
    EXPECT_EQ(step(), "story:0");
}

} // namespace
