// What a change of state evaluates again: the component that owns the state and what is inside
// it, while the rest of the tree is kept with its state, identities, lifecycle and layout.
#include "ViewTestSupport.hpp"

#include "ui/view/Interaction.hpp"
#include "ui/view/ViewWindowContent.hpp"

#include <map>
#include <string>
#include <vector>

using namespace ui;

namespace {

struct Log {
    std::map<std::string, int> evaluations;
    std::map<std::string, Binding<int>> bindings;
    std::vector<std::string> events;
    bool geometryShows = true;
    Binding<int>& operator[](const std::string& name) { return bindings.at(name); }
};
using LogPtr = std::shared_ptr<Log>;

struct NameKey {
    using Value = std::string;
    static Value defaultValue() { return "plain"; }
};

// A text of its name, its number (its state) and the environment's name.
struct Counted {
    LogPtr log;
    std::string name;
    View body(Context& ctx) const {
        auto n = ctx.state(0);
        ++log->evaluations[name];
        log->bindings.insert_or_assign(name, n.binding());
        return Text(name + "=" + std::to_string(*n) + " " + ctx.env<NameKey>());
    }
};

struct Panel {
    LogPtr log;
    View body(Context&) const {
        ++log->evaluations["panel"];
        return HStack({Counted{log, "left"}, View(Counted{log, "deep"}).id("deep"), Counted{log, "right"}});
    }
};

struct Page {
    LogPtr log;
    View body(Context&) const {
        ++log->evaluations["page"];
        return ui::testing::topLeading(VStack({Counted{log, "top"}, Panel{log}, Counted{log, "bottom"}}));
    }
};

std::map<std::string, Rect> textFrames(const ViewHarness& h) {
    std::map<std::string, Rect> frames;
    for (const Element* e : h.all(ViewKind::text)) frames[e->text()] = e->frame;
    return frames;
}

class RebuildTest : public ::testing::Test {
protected:
    void SetUp() override { ui::testing::registerTestFonts(); }
    LogPtr log = std::make_shared<Log>();
};

TEST_F(RebuildTest, aChangeOfStateEvaluatesItsComponentAloneAndLaysTheTreeOutAsAWholeRebuildWould) {
    ViewHarness h(Page{log}, {600, 200});
    log->evaluations.clear();
    const double rightBefore = h.findContaining("right=")->frame.minX();

    (*log)["deep"].set(1234567);
    EXPECT_TRUE(h.update());
    EXPECT_EQ(log->evaluations, (std::map<std::string, int>{{"deep", 1}}));
    ASSERT_NE(h.find("deep=1234567 plain"), nullptr);
    EXPECT_GT(h.findContaining("right=")->frame.minX(), rightBefore) << "its wider text moves the kept sibling";
    EXPECT_NE(h.findId("deep"), nullptr) << "the identity its parent gave it stays";

    // Two changes at once, one inside the other's component: each component runs once.
    (*log)["top"].set(2);
    (*log)["right"].set(3);
    log->evaluations.clear();
    h.update();
    EXPECT_EQ(log->evaluations, (std::map<std::string, int>{{"right", 1}, {"top", 1}}));

    const auto kept = textFrames(h);
    h.invalidate();
    h.update();
    EXPECT_EQ(textFrames(h), kept);
    for (const char* text : {"top=2 plain", "left=0 plain", "deep=1234567 plain", "right=3 plain", "bottom=0 plain"})
        EXPECT_NE(h.find(text), nullptr) << text;
}

TEST_F(RebuildTest, theEnvironmentStillReachesEveryComponentAndStateIsKeptThroughAll) {
    ViewHarness h(Page{log}, {600, 200});
    (*log)["deep"].set(5);
    (*log)["bottom"].set(6);
    h.update();
    const size_t records = h.host().recordCount();
    log->evaluations.clear();

    Environment named;
    named.set<NameKey>("named");
    h.host().setEnvironment(named);
    h.update();
    for (const char* name : {"page", "panel", "top", "left", "deep", "right", "bottom"})
        EXPECT_EQ(log->evaluations[name], 1) << name;
    EXPECT_NE(h.find("deep=5 named"), nullptr);
    EXPECT_NE(h.find("bottom=6 named"), nullptr);
    EXPECT_NE(h.find("top=0 named"), nullptr);
    EXPECT_EQ(h.host().recordCount(), records);
}

// Owns a number and hands a binding to it to a child that shows and writes it.
struct Editor {
    LogPtr log;
    Binding<int> value;
    View body(Context&) const {
        ++log->evaluations["editor"];
        log->bindings.insert_or_assign("edited", value);
        return Text("edited=" + std::to_string(value.get()));
    }
};

struct Form {
    LogPtr log;
    View body(Context& ctx) const {
        auto value = ctx.state(0);
        ++log->evaluations["form"];
        return VStack({Editor{log, value.binding()}, Counted{log, "aside"}});
    }
};

TEST_F(RebuildTest, aWriteThroughABindingEvaluatesTheOwnerAndWhatItMakes) {
    ViewHarness h(VStack({Form{log}, Counted{log, "sibling"}}), {400, 200});
    log->evaluations.clear();
    (*log)["edited"].set(8);
    h.update();
    EXPECT_NE(h.find("edited=8"), nullptr);
    EXPECT_EQ(log->evaluations, (std::map<std::string, int>{{"aside", 1}, {"editor", 1}, {"form", 1}}));
}

// Shows an inner counter with lifecycle actions while its state says so; a geometry reader's
// content follows a flag the test sets.
struct Toggler {
    LogPtr log;
    View body(Context& ctx) const {
        auto shown = ctx.state(0);
        log->bindings.insert_or_assign("shown", shown.binding());
        LogPtr l = log;
        View inner =
            *shown
                ? View(Counted{log, "inner"}).onAppear([l] { l->events.push_back("appear inner"); }).onDisappear([l] {
                      l->events.push_back("disappear inner");
                  })
                : EmptyView();
        return VStack({Text("toggler"), inner});
    }
};

TEST_F(RebuildTest, appearAndDisappearRunAsBeforeAndStateInsideGoesWithItsView) {
    LogPtr l = log;
    auto page = VStack({
        Toggler{log},
        Text("sibling").onAppear([l] { l->events.push_back("appear sibling"); }),
        GeometryReader([l](const GeometryProxy&) {
            return l->geometryShows ? Text("measured").onDisappear([l] { l->events.push_back("disappear measured"); })
                                    : EmptyView();
        }).frame(100, 20),
    });
    ViewHarness h(page, {400, 300});
    EXPECT_EQ(log->events, std::vector<std::string>{"appear sibling"});
    const size_t records = h.host().recordCount();

    (*log)["shown"].set(1);
    h.update();
    (*log)["inner"].set(4);
    h.update();
    EXPECT_NE(h.find("inner=4 plain"), nullptr);
    (*log)["shown"].set(0);
    h.update();
    EXPECT_EQ(h.findContaining("inner="), nullptr);
    EXPECT_EQ(h.host().recordCount(), records);
    (*log)["shown"].set(1);
    h.update();
    EXPECT_NE(h.find("inner=0 plain"), nullptr) << "back in the tree, it starts afresh";
    EXPECT_EQ(log->events,
              (std::vector<std::string>{"appear sibling", "appear inner", "disappear inner", "appear inner"}));

    // A geometry reader's content is resolved again as the tree is laid out after any change.
    log->geometryShows = false;
    (*log)["shown"].set(0);
    h.update();
    EXPECT_EQ(log->events.back(), "disappear measured");
}

// Makes nothing, one element or two, by its state.
struct Varying {
    LogPtr log;
    View body(Context& ctx) const {
        auto n = ctx.state(0);
        log->bindings.insert_or_assign("varying", n.binding());
        if (*n == 0) return EmptyView();
        if (*n == 1) return Text("one");
        return Group({Text("first of two"), Text("second of two")});
    }
};

TEST_F(RebuildTest, aComponentThatMakesMoreOrFewerElementsIsStillShownRight) {
    ViewHarness h(ui::testing::topLeading(HStack({Varying{log}, Text("after")})), {600, 100});
    for (int n : {1, 2, 0, 2, 1}) {
        (*log)["varying"].set(n);
        h.update();
        EXPECT_EQ(h.find("one") != nullptr, n == 1) << n;
        EXPECT_EQ(h.find("second of two") != nullptr, n == 2) << n;
        const auto kept = textFrames(h);
        h.invalidate();
        h.update();
        EXPECT_EQ(textFrames(h), kept) << n;
    }
}

// ---- Kept animations ----------------------------------------------------------------------

struct Shade {
    std::shared_ptr<std::function<void(bool)>> set;
    View body(Context& ctx) const {
        auto dark = ctx.state(false);
        *set = [dark](bool d) { dark.set(d); };
        return Rectangle().fill(*dark ? Color::black() : Color::white()).frame(10, 10);
    }
};

struct Animated {
    std::shared_ptr<std::function<void(int)>> set;
    std::shared_ptr<std::function<void(bool)>> shade;
    View body(Context& ctx) const {
        auto n = ctx.state(0);
        *set = [n](int v) { n.set(v); };
        return VStack({Text(std::to_string(*n)), Shade{shade}}).animation(Animation::linear(1), *n);
    }
};

std::optional<Color> firstFill(const DisplayList& list) {
    for (const auto& c : list.commands) {
        if (const auto* fill = std::get_if<FillPath>(&c.variant()))
            if (const auto* color = std::get_if<Color>(&fill->paint)) return *color;
        if (const auto* layer = std::get_if<Layer>(&c.variant()))
            if (auto inner = firstFill(layer->content)) return inner;
    }
    return std::nullopt;
}

TEST_F(RebuildTest, aKeptAnimationAnimatesOnlyTheChangeOfItsOwnValue) {
    auto set = std::make_shared<std::function<void(int)>>();
    auto shade = std::make_shared<std::function<void(bool)>>();
    ViewWindowContent content(Animated{set, shade});
    content.draw({200, 100}, 0);
    (*set)(1); // animates what changes with it
    content.draw({200, 100}, 1);
    content.draw({200, 100}, 3);

    // Its value the same since it was drawn: a change inside shows at once, as it would if the
    // whole tree were evaluated again.
    (*shade)(true);
    EXPECT_EQ(firstFill(content.draw({200, 100}, 4)), Color::black());
}

// What an app's model stands for: shared through the environment by pointer, changed in place.
struct Shared {
    std::vector<int> values;
    int note = 0;
};
struct SharedKey {
    using Value = Shared*;
    static Value defaultValue() { return nullptr; }
};

// Reads the shared model itself: evaluated again whenever the host hears it changed.
struct NoteReader {
    LogPtr log;
    std::string name;
    View body(Context& ctx) const {
        ++log->evaluations[name + ".note"];
        return Text(name + ".note=" + std::to_string(ctx.env<SharedKey>()->note));
    }
};

// Its inputs are its value: equal ones make the same views. Its own state, and a reader inside.
struct Row {
    LogPtr log;
    std::string name;
    int value = 0;
    View body(Context& ctx) const {
        auto n = ctx.state(0);
        ++log->evaluations[name];
        log->bindings.insert_or_assign(name, n.binding());
        return HStack({Text(name + "=" + std::to_string(value) + "+" + std::to_string(*n)), NoteReader{log, name}});
    }
    friend bool operator==(const Row&, const Row&) = default;
};

struct Rows {
    LogPtr log;
    View body(Context& ctx) const {
        auto extra = ctx.state(0);
        ++log->evaluations["rows"];
        log->bindings.insert_or_assign("rows", extra.binding());
        const Shared* shared = ctx.env<SharedKey>();
        std::vector<View> rows;
        for (size_t k = 0; k < shared->values.size(); ++k)
            rows.push_back(
                View(Row{log, std::string(1, static_cast<char>('a' + k)), shared->values[k]}).id(static_cast<int>(k)));
        rows.push_back(Text("extra=" + std::to_string(*extra)));
        return ui::testing::topLeading(VStack(std::move(rows)));
    }
};

TEST_F(RebuildTest, aComponentWhoseInputsAreEqualIsNotEvaluatedAgainButWhatReadsTheSharedModelIs) {
    Shared shared{{1, 2, 3}, 0};
    Environment env;
    env.set<SharedKey>(&shared);
    ViewHarness h(Rows{log}, {600, 300}, env);
    (*log)["a"].set(7); // state of its own, kept with it
    h.update();
    const size_t records = h.host().recordCount();
    log->evaluations.clear();

    // The model changed: what reads it runs, and of the rows only the one whose value changed.
    shared.values[1] = 20;
    shared.note = 5;
    h.invalidate();
    h.update();
    EXPECT_EQ(log->evaluations,
              (std::map<std::string, int>{{"a.note", 1}, {"b", 1}, {"b.note", 1}, {"c.note", 1}, {"rows", 1}}));
    for (const char* text : {"a=1+7", "b=20+0", "c=3+0", "a.note=5", "b.note=5", "c.note=5", "extra=0"})
        EXPECT_NE(h.find(text), nullptr) << text;
    EXPECT_EQ(h.host().recordCount(), records);
    // Laid out as a tree made afresh from the same model.
    ViewHarness fresh(Rows{std::make_shared<Log>()}, {600, 300}, env);
    std::map<std::string, Rect> expected = textFrames(fresh);
    expected.erase("a=1+0");
    std::map<std::string, Rect> shown = textFrames(h);
    EXPECT_EQ(shown.erase("a=1+7"), 1u);
    EXPECT_EQ(shown, expected);

    // A change of state of a row's owner runs the owner; its rows with the same values stay.
    log->evaluations.clear();
    (*log)["rows"].set(1);
    h.update();
    EXPECT_EQ(log->evaluations, (std::map<std::string, int>{{"rows", 1}}));
    EXPECT_NE(h.find("extra=1"), nullptr);

    // A kept row whose own state changes, in the same update as the model, runs for that.
    log->evaluations.clear();
    (*log)["c"].set(9);
    h.invalidate();
    h.update();
    EXPECT_EQ(log->evaluations["c"], 1);
    EXPECT_EQ(log->evaluations["a"], 0);
    EXPECT_NE(h.find("c=3+9"), nullptr);

    // A different environment reaches every component.
    log->evaluations.clear();
    Environment named = env;
    named.set<NameKey>("named");
    h.host().setEnvironment(named);
    h.update();
    for (const char* name : {"rows", "a", "b", "c"}) EXPECT_EQ(log->evaluations[name], 1) << name;
    EXPECT_NE(h.find("a=1+7"), nullptr) << "state kept through it all";
}

TEST_F(RebuildTest, aRowThatLeavesTakesItsStateWithItAndOneThatComesBackStartsAfresh) {
    Shared shared{{1, 2}, 0};
    Environment env;
    env.set<SharedKey>(&shared);
    ViewHarness h(Rows{log}, {600, 300}, env);
    (*log)["b"].set(4);
    h.update();
    const size_t records = h.host().recordCount();

    shared.values.pop_back();
    h.invalidate();
    h.update();
    EXPECT_EQ(h.find("b=2+4"), nullptr);
    EXPECT_LT(h.host().recordCount(), records);
    shared.values.push_back(2);
    h.invalidate();
    h.update();
    EXPECT_NE(h.find("b=2+0"), nullptr) << "a row that comes back starts afresh";
    EXPECT_NE(h.find("a=1+0"), nullptr);
}

} // namespace
