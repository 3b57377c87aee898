// View-local state by identity, bindings, lifecycle actions and the environment.
#include "ViewTestSupport.hpp"

#include <map>

using namespace ui;

namespace {

// Shows its count and hands its binding to the test.
struct Counter {
    // Body runs on a const view that may be copied, so the map is held by pointer and a write from
    // any copy reaches the map the test reads.
    std::shared_ptr<std::map<std::string, Binding<int>>> bindings;
    std::string name;
    View body(Context& ctx) const {
        // The 0 is a starting value only. Once this identity has a stored count, a later run of
        // body reads that count instead, which is what the rebuild tests below rely on.
        auto count = ctx.state(0);
        // Overwrites the entry of an earlier run, so the map holds the latest binding for a name.
        // A counter that has left the screen leaves its old binding behind in the map.
        bindings->insert_or_assign(name, count.binding());
        return Text(name + "=" + std::to_string(count.get()));
    }
};

// Plain data that signals nothing when changed. After editing it a test has to call invalidate()
// before update(), unlike a write through a binding, which marks the host by itself.
struct Model {
    bool show = true;
    std::vector<std::string> items;
    std::string explicitId = "first";
    int value = 0;
};

// GoogleTest builds a new fixture for each test, so the map and the model start empty and at their
// defaults each time.
class StateTest : public ::testing::Test {
protected:
    void SetUp() override { ui::testing::registerTestFonts(); }
    std::shared_ptr<std::map<std::string, Binding<int>>> bindings =
        std::make_shared<std::map<std::string, Binding<int>>>();
    std::shared_ptr<Model> model = std::make_shared<Model>();
    Counter counter(std::string name) const { return Counter{bindings, std::move(name)}; }
    // Throws when no counter of that name has been built yet, so the ViewHarness has to be made
    // before the first call.
    Binding<int>& binding(const std::string& name) { return bindings->at(name); }
};

struct Screen {
    std::shared_ptr<Model> model;
    std::shared_ptr<std::map<std::string, Binding<int>>> bindings;
    // Reads the model anew on each run, so one tree covers the cases: a fixed counter, one behind
    // a condition, one per item, and one with an explicit id.
    View body(Context&) const {
        return VStack({
            Counter{bindings, "top"},
            model->show ? View(Counter{bindings, "maybe"}) : EmptyView(),
            ForEach(
                model->items, [](const std::string& s) { return s; },
                [this](const std::string& s) {
                    // The item is both the ForEach identity and the counter's name, so
                    // binding("b") follows item "b" wherever it stands in the list.
                    return Counter{bindings, s};
                }),
            View(Counter{bindings, "keyed"}).id(model->explicitId),
        });
    }
};

TEST_F(StateTest, stateSurvivesReevaluationAndFollowsItsIdentity) {
    model->items = {"a", "b", "c"};
    ViewHarness h(Screen{model, bindings}, {400, 400});
    ASSERT_NE(h.find("top=0"), nullptr);

    // Two writes before one update: both must show after it, and until update() runs the host
    // merely reports that it needs one.
    binding("top").set(3);
    binding("b").set(7);
    EXPECT_TRUE(h.host().needsUpdate());
    EXPECT_TRUE(h.update());
    EXPECT_NE(h.find("top=3"), nullptr);
    EXPECT_NE(h.find("b=7"), nullptr);

    // A rebuild for another reason keeps the values.
    h.invalidate();
    h.update();
    EXPECT_NE(h.find("top=3"), nullptr);

    // Items keep their state when reordered: the identity is the item's, not its place.
    model->items = {"c", "b", "a"};
    h.invalidate();
    h.update();
    EXPECT_NE(h.find("b=7"), nullptr);
    // Proves that the new order was really laid out. Without it, b=7 would also be found if the
    // reordering had been ignored.
    EXPECT_LT(h.frame("c=0").minY(), h.frame("b=7").minY());
}

TEST_F(StateTest, stateIsDroppedWhenItsIdentityLeaves) {
    model->items = {"a", "b"};
    ViewHarness h(Screen{model, bindings}, {400, 400});
    binding("maybe").set(5);
    binding("b").set(2);
    binding("keyed").set(9);
    h.update();
    // Counted while "maybe" and "b" are both present, as the base for the difference checked after
    // they leave.
    size_t records = h.host().recordCount();

    model->show = false;
    model->items = {"a"};
    h.invalidate();
    h.update();
    EXPECT_EQ(h.find("maybe=5"), nullptr);
    // Exactly two counters have gone, "maybe" and "b". The remaining three, "top", "a" and
    // "keyed", must keep their records.
    EXPECT_EQ(h.host().recordCount(), records - 2);

    // The same identities come back after one update without them. Finding 5 or 2 here instead of
    // 0 would mean their state had outlived their stay in the tree.
    model->show = true;
    model->items = {"a", "b"};
    model->explicitId = "second"; // a new explicit identity starts afresh too
    h.invalidate();
    h.update();
    EXPECT_NE(h.find("maybe=0"), nullptr);
    EXPECT_NE(h.find("b=0"), nullptr);
    EXPECT_NE(h.find("keyed=0"), nullptr);

    // A binding kept from the dropped identity writes to nothing on screen.
    EXPECT_FALSE(h.update());
}

TEST_F(StateTest, constantBindingReadsItsValueAndIgnoresWrites) {
    auto b = Binding<int>::constant(4);
    b.set(9);
    EXPECT_EQ(b.get(), 4);

    struct Pair {
        int a = 1;
        int b = 2;
    };
    Pair stored;
    // Both closures hold `stored` by reference, so it must outlive the bindings made from them.
    Binding<Pair> whole([&] { return stored; }, [&](Pair p) { stored = p; });
    // The setter of `whole` takes an entire Pair, so a write to one member has to go through the
    // full value: {1, 2} becomes {1, 5}.
    auto second = whole.member(&Pair::b);
    second.set(5);
    EXPECT_EQ(stored.b, 5);
    EXPECT_EQ(stored.a, 1);
    EXPECT_EQ(second.get(), 5);
}

TEST_F(StateTest, settingAnEqualValueDoesNotRebuild) {
    ViewHarness h(counter("x"), {200, 100});
    // The count already is 0, so this write changes nothing and update() must report that it had
    // no work.
    binding("x").set(0);
    EXPECT_FALSE(h.update());
}

struct Watcher {
    std::shared_ptr<Model> model;
    std::shared_ptr<std::vector<std::pair<int, int>>> changes;
    std::shared_ptr<std::vector<std::string>> events;
    View body(Context&) const {
        // The actions capture a copy of the shared pointer and not `this`, so they do not depend
        // on this Watcher still existing when they run.
        View child = model->show ? Text("child")
                                       .onAppear([events = events] { events->push_back("appear"); })
                                       .onDisappear([events = events] { events->push_back("disappear"); })
                                 : EmptyView();
        // Attached to the stack, which stays when the child comes and goes, so the value it
        // remembers does not depend on `show`.
        return VStack({child}).onChange<int>(model->value, [changes = changes](const int& before, const int& after) {
            changes->emplace_back(before, after);
        });
    }
};

TEST_F(StateTest, onChangeGivesOldAndNewValuesAndIsNotCalledInitially) {
    auto changes = std::make_shared<std::vector<std::pair<int, int>>>();
    auto events = std::make_shared<std::vector<std::string>>();
    // Set before the harness builds the tree, so 1 is the first value seen and the first change
    // reads {1, 2}, not {0, 2}.
    model->value = 1;
    ViewHarness h(Watcher{model, changes, events}, {200, 100});
    EXPECT_TRUE(changes->empty());

    model->value = 2;
    h.invalidate();
    h.update();
    // A rebuild with the value unchanged: it must add no {2, 2} pair between the two real changes.
    model->value = 2;
    h.invalidate();
    h.update();
    model->value = 5;
    h.invalidate();
    h.update();
    EXPECT_EQ(*changes, (std::vector<std::pair<int, int>>{{1, 2}, {2, 5}}));
}

TEST_F(StateTest, appearAndDisappearRunOncePerStayInTheTree) {
    auto changes = std::make_shared<std::vector<std::pair<int, int>>>();
    auto events = std::make_shared<std::vector<std::string>>();
    ViewHarness h(Watcher{model, changes, events}, {200, 100});
    // The child is still in the tree, so this rebuild must not add a second "appear".
    h.invalidate();
    h.update();
    EXPECT_EQ(*events, std::vector<std::string>{"appear"});

    model->show = false;
    h.invalidate();
    h.update();
    model->show = true;
    h.invalidate();
    h.update();
    EXPECT_EQ(*events, (std::vector<std::string>{"appear", "disappear", "appear"}));
}

struct Loader {
    View body(Context& ctx) const {
        auto loaded = ctx.state(false);
        return Text(loaded.get() ? "loaded" : "loading").onAppear([loaded] { loaded.set(true); });
    }
};

TEST_F(StateTest, stateSetByAnAppearActionIsShownAfterTheSameUpdate) {
    // The test never calls update() itself: building the harness must run the appear action and
    // also the rebuild that its write asks for.
    ViewHarness h(Loader{}, {200, 100});
    EXPECT_NE(h.find("loaded"), nullptr);
}

// ---- Environment ---------------------------------------------------------------------------

struct NameKey {
    using Value = std::string;
    // What env<NameKey>() gives where nothing has set the key, hence "nobody" in the first reader
    // below.
    static Value defaultValue() { return "nobody"; }
};

struct EnvironmentReader {
    View body(Context& ctx) const {
        const auto& env = ctx.environment();
        return Text(ctx.env<NameKey>() + (env.isEnabled ? " enabled" : " disabled") +
                    (env.colorScheme == ColorScheme::dark ? " dark" : " light"));
    }
};

TEST_F(StateTest, environmentValuesReachComponentsAndOverridesStayInTheirSubtree) {
    // The modifiers wrap the second reader alone. Its sibling in the same stack must still show
    // the defaults.
    auto view = VStack({
        EnvironmentReader{},
        View(EnvironmentReader{}).environment<NameKey>("model").disabled().colorScheme(ColorScheme::dark),
    });
    ViewHarness h(view, {400, 100});
    EXPECT_NE(h.find("nobody enabled light"), nullptr);
    EXPECT_NE(h.find("model disabled dark"), nullptr);

    // Given to the harness, these values hold for the whole tree, while isEnabled keeps its
    // default.
    Environment dark;
    dark.colorScheme = ColorScheme::dark;
    dark.set<NameKey>("host");
    ViewHarness h2(EnvironmentReader{}, {400, 100}, dark);
    EXPECT_NE(h2.find("host enabled dark"), nullptr);
}

TEST_F(StateTest, foregroundStyleIsInheritedAndFollowsTheColourScheme) {
    Color red = Color::rgb(1, 0, 0), blue = Color::rgb(0, 0, 1);
    // Red is for the light scheme and blue for the dark one. Which is used is settled where the
    // text is drawn, not here.
    auto pair = Style::schemed(red, blue);
    auto view = VStack({
        Text("plain"),
        Text("forced dark").colorScheme(ColorScheme::dark),
        VStack({Text("tinted"), Circle().frame(10, 10).id("dot"), Text("inner").foregroundStyle(Color::white())})
            .foregroundStyle(pair),
        Text("tinted dark").foregroundStyle(pair).colorScheme(ColorScheme::dark),
    });
    ViewHarness h(view, {400, 300});
    EXPECT_EQ(h.find("plain")->color(), Color::rgb(0, 0, 0, 0.85));
    EXPECT_EQ(h.find("forced dark")->color(), Color::rgb(1, 1, 1, 0.85));
    // The stack's style reaches both the text and the circle, while "inner" keeps the white set
    // nearer to it.
    EXPECT_EQ(h.find("tinted")->color(), red);
    EXPECT_EQ(h.findId("dot")->color(), red);
    EXPECT_EQ(h.find("inner")->color(), Color::white());
    // The scheme is applied outside the style and still decides it, so the pair gives blue.
    EXPECT_EQ(h.find("tinted dark")->color(), blue);
}

} // namespace
