/*
 * Checks the accessibility tree from two sides. Some tests assemble AccessibilityNode values by
 * hand and pass them to buildAccessibilityTree. The other lays out a real screen with
 * ViewWindowContent and reads the tree from that. In both, elements are looked up by their final
 * label, so a wrong merge shows up as a failed lookup. A tree describes the moment it was taken:
 * after input the content is drawn again and a new tree is requested.
 */
#include "ui/access/Accessibility.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/PopupMenu.hpp"
#include "ui/view/Toggle.hpp"
#include "ui/view/ViewWindowContent.hpp"
#include "ui/view/Views.hpp"

#include <gtest/gtest.h>

using namespace ui;
using T = AccessibilityTraits;

namespace {

AccessibilityNode text(std::string s) {
    AccessibilityNode n;
    n.label = std::move(s);
    n.traits = T::staticText;
    n.isElement = true;
    return n;
}

// Sets nothing but the nodes, so the group has no label, traits or children mode of its own, and
// nested in another node it leaves no level behind.
AccessibilityNode group(std::vector<AccessibilityNode> nodes) {
    AccessibilityNode n;
    n.nodes = std::move(nodes);
    return n;
}

TEST(AccessibilityTree, CombineIgnoreHiddenAndPlainContainers) {
    bool on = false;
    int holds = 0;

    // Has no label of its own: it must come from the texts below, joined with a comma. The second
    // text sits inside a group, so combining has to reach deeper than the direct nodes.
    AccessibilityNode toggle;
    toggle.children = AccessibilityChildren::combine;
    toggle.traits = T::toggle;
    toggle.value = "Off";
    // The actions capture locals by reference. Those are declared before the nodes and the tree,
    // and so outlive every copy of the action.
    toggle.actions.push_back({std::string(AccessibilityAction::defaultName), [&] { on = !on; }});
    toggle.nodes = {text("Sounds"), group({text("Play a chime")})};

    AccessibilityNode hold;
    hold.children = AccessibilityChildren::ignore;
    hold.traits = T::button;
    hold.label = "Press and hold to close the door";
    hold.actions.push_back({std::string(AccessibilityAction::defaultName), [&] { ++holds; }});
    hold.nodes = {text("ring"), text("mark")};

    AccessibilityNode hidden = text("decoration");
    hidden.hidden = true;

    // Left without a label, which is why the picker appears as the empty string at the end of the
    // expected labels.
    AccessibilityNode picker;
    picker.children = AccessibilityChildren::contain;
    AccessibilityNode week = text("Week");
    week.traits = T::button | T::selected;
    picker.nodes = {text("Day"), week, text("Month")};

    AccessibilityNode hiddenBranch = group({text("secret")});
    hiddenBranch.hidden = true;

    // Five nodes go in and four children come out: the inner group is replaced by its "Settings"
    // text, and the hidden branch disappears.
    const auto tree =
        buildAccessibilityTree(group({group({text("Settings"), hidden}), toggle, hold, picker, hiddenBranch}));
    ASSERT_TRUE(tree.isContainer);
    std::vector<std::string> labels;
    for (const auto& c : tree.children) labels.push_back(c.label);
    // The plain group passed its text up; the hidden ones left nothing; the picker stays a group.
    EXPECT_EQ(labels,
              (std::vector<std::string>{"Settings", "Sounds, Play a chime", "Press and hold to close the door", ""}));

    const auto* sw = tree.find("Sounds, Play a chime");
    ASSERT_TRUE(sw);
    EXPECT_TRUE(sw->traits.has(T::toggle));
    // Combining merges traits as well as labels: staticText comes from the nested texts and joins
    // the toggle trait set above.
    EXPECT_TRUE(sw->traits.has(T::staticText));
    EXPECT_EQ(sw->value, "Off");
    EXPECT_TRUE(sw->children.empty());
    EXPECT_TRUE(sw->perform());
    EXPECT_TRUE(on);
    // Only the default action was added, so a request for another name finds nothing to run and
    // reports false.
    EXPECT_FALSE(sw->perform("escape"));

    const auto* door = tree.find("Press and hold to close the door");
    ASSERT_TRUE(door);
    EXPECT_TRUE(door->children.empty());
    EXPECT_EQ(door->traits, AccessibilityTraits(T::button)); // the ignored children add nothing
    door->perform();
    EXPECT_EQ(holds, 1);
    EXPECT_FALSE(tree.find("ring"));
    EXPECT_FALSE(tree.find("decoration"));
    EXPECT_FALSE(tree.find("secret"));

    // The picker is last because the hidden branch after it left no child.
    const auto& pick = tree.children.back();
    ASSERT_TRUE(pick.isContainer);
    ASSERT_EQ(pick.children.size(), 3u);
    EXPECT_TRUE(pick.children[1].traits.has(T::selected));
    EXPECT_FALSE(pick.children[0].traits.has(T::selected));
}

TEST(AccessibilityTree, ElementsAbsorbTheirContentAndOwnLabelsWin) {
    AccessibilityNode button;
    button.isElement = true;
    button.traits = T::button;
    button.nodes = {text("Open"), text("Stillwend")};
    // Copied before the label is set, so both buttons hold the same two texts and differ only in
    // having a label of their own.
    AccessibilityNode labelled = button;
    labelled.label = "Open the main window";

    const auto tree = buildAccessibilityTree(group({button, labelled}));
    ASSERT_EQ(tree.children.size(), 2u);
    EXPECT_EQ(tree.children[0].label, "Open, Stillwend");
    EXPECT_EQ(tree.children[1].label, "Open the main window");

    // A hidden root still yields a tree, just one without children.
    AccessibilityNode gone = group({text("x")});
    gone.hidden = true;
    EXPECT_TRUE(buildAccessibilityTree(gone).children.empty());
}

// States as laid-out views give them: what is disabled, selected, on or open, and the value of a
// menu whose label shows its choice.
struct StatesScreen {
    bool saveDisabled = true;
    // Shared, so that the binding can change the value although body is const. Copies of the
    // screen share it too.
    std::shared_ptr<bool> sound = std::make_shared<bool>(true);
    View body(Context&) const {
        auto on = sound;
        // Captures the pointer by value instead of the screen, so the binding stays valid however
        // long the view keeps it.
        Binding<bool> binding([on] { return *on; }, [on](bool v) { *on = v; });
        AccessibilityInfo chosen;
        chosen.addTraits = AccessibilityTraits::selected;
        AccessibilityInfo close;
        // This button shows only a rectangle, so there is no text to take a label from.
        close.label = "Close";
        // A row read as one element that holds a disabled button.
        AccessibilityInfo row;
        row.children = AccessibilityChildren::combine;
        return VStack({
            Button(Text(std::string("Save block")), [] {}).disabled(saveDisabled),
            Button(Text(std::string("2 to 4 hours")), [] {}).padding(4).accessibility(chosen),
            Button(Rectangle().frame(10, 10), [] {}).accessibility(close),
            Toggle(Text(std::string("Sound")), binding),
            PopupMenuButton(Text(std::string("Rain")), {MenuItem{"Rain", false, [] {}}}, "Default sound", "Rain"),
            HStack({Text(std::string("Sign out of Stillwend")), Button(Text(std::string("Sign out")), [] {})})
                .disabled(true)
                .accessibility(row),
            Text(std::string("Milestones of the whole year")).frame(60, 20),
        });
    }
};

TEST(AccessibilityTree, LaidOutControlsCarryTheirStates) {
    ViewWindowContent content(StatesScreen{});
    // The tree describes laid-out views, so a frame is drawn before it is requested.
    content.draw({300, 400}, 0);
    const auto tree = content.accessibility();

    const auto* save = tree.find("Save block");
    ASSERT_TRUE(save);
    EXPECT_FALSE(save->enabled);
    EXPECT_TRUE(save->traits.has(T::button));
    EXPECT_FALSE(save->perform()); // nothing to press while disabled

    // A modifier on a button describes the button itself, through layout between them.
    const auto* tile = tree.find("2 to 4 hours");
    ASSERT_TRUE(tile);
    EXPECT_FALSE(tile->isContainer);
    EXPECT_TRUE(tile->traits.has(T::button));
    EXPECT_TRUE(tile->traits.has(T::selected));
    EXPECT_TRUE(tile->enabled);
    const auto* close = tree.find("Close");
    ASSERT_TRUE(close);
    EXPECT_FALSE(close->isContainer);
    EXPECT_TRUE(close->traits.has(T::button));
    // The button's action is empty, so true means only that there was an enabled action to run.
    EXPECT_TRUE(close->perform());

    const auto* sound = tree.find("Sound");
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->checked, std::optional<bool>(true));
    EXPECT_EQ(sound->value, "On");

    const auto* menu = tree.find("Default sound");
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->value, "Rain");
    // An empty optional would fail here: a closed menu has to report false, not the absence of an
    // expanded state.
    EXPECT_EQ(menu->expanded, std::optional<bool>(false));

    // The row's label joins its text and its button's text, and the row reports itself disabled.
    const auto* signOut = tree.find("Sign out of Stillwend, Sign out");
    ASSERT_TRUE(signOut);
    EXPECT_FALSE(signOut->enabled);

    // The keyboard skips the disabled key; the element it lands on says so.
    EXPECT_FALSE(save->focused);
    EXPECT_FALSE(tile->focused);
    // The first tab passes "Save block" and lands on "2 to 4 hours". The earlier tree keeps its
    // old focus values, hence the new draw and the new tree.
    content.key(KeyEvent::down(Key::tab));
    content.draw({300, 400}, 1);
    const auto focused = content.accessibility();
    EXPECT_TRUE(focused.find("2 to 4 hours")->focused);
    EXPECT_FALSE(focused.find("Save block")->focused);
    // Three more tabs follow the order of the stack: "Close", the "Sound" toggle, then the menu.
    content.key(KeyEvent::down(Key::tab));
    content.key(KeyEvent::down(Key::tab));
    content.key(KeyEvent::down(Key::tab));
    content.draw({300, 400}, 2);
    EXPECT_TRUE(content.accessibility().find("Default sound")->focused); // a menu, focused inside it

    // Text cut short on screen is read whole.
    EXPECT_TRUE(tree.find("Milestones of the whole year"));

    // The same screen with the one flag turned over, showing that the refused press above came
    // from the disabled state.
    StatesScreen enabled;
    enabled.saveDisabled = false;
    ViewWindowContent second(enabled);
    second.draw({300, 400}, 0);
    const auto again = second.accessibility();
    ASSERT_TRUE(again.find("Save block"));
    EXPECT_TRUE(again.find("Save block")->enabled);
    EXPECT_TRUE(again.find("Save block")->perform());
}

} // namespace
