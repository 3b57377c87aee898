#include "Corve/enforcement/AXBrowser.hpp"

#include "platform/sim/SimWorld.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace corve {
namespace {

using platform::AXElementRef;
using platform::AXKeyCommand;
using platform::AXURL;
using platform::AXValue;
using Read = AXBrowser::Read;

constexpr std::int32_t kPid = 42;

// A browser window: a toolbar holding the address field, then the page.
struct Tree {
    std::shared_ptr<platform::sim::SimAXNode> app, window, field, area;
};

struct Shape {
    std::optional<AXValue> pageURL;       // the web area's address; none: the page has none
    std::optional<std::string> fieldText; // none: no address field at all
    std::string fieldLabel = "Address and search bar";
    bool hasWindow = true;
    bool windowsReadable = true;
    bool toolbarSilent = false;                      // the toolbar's part of the tree gets no answer in time
    int toolbarLater = 0;                            // reads of the toolbar's children that find it still empty
    std::optional<bool> fieldFocused = std::nullopt; // none: the field tells nothing of its focus
};

Tree build(platform::sim::SimAccessibility& ax, const Shape& shape) {
    Tree t;
    t.app = ax.app(kPid);
    t.area = ax.node(kPid, {{"AXRole", std::string("AXWebArea")}});
    if (shape.pageURL) t.area->attributes.insert_or_assign("AXURL", *shape.pageURL);
    // A text field inside the page never counts as the address field.
    t.area->attributes.insert_or_assign(
        "AXChildren", std::vector<AXElementRef>{ax.node(kPid, {{"AXRole", std::string("AXTextField")},
                                                               {"AXDescription", std::string("address")},
                                                               {"AXValue", std::string("https://inside.example/")}})});
    std::vector<AXElementRef> toolbarChildren;
    if (shape.fieldText) {
        t.field = ax.node(kPid, {{"AXRole", std::string("AXTextField")},
                                 {"AXDescription", shape.fieldLabel},
                                 {"AXValue", *shape.fieldText}});
        if (shape.fieldFocused) t.field->attributes.insert_or_assign("AXFocused", *shape.fieldFocused);
        toolbarChildren.push_back(t.field);
    }
    auto toolbar = ax.node(kPid, {{"AXRole", std::string("AXToolbar")}, {"AXChildren", toolbarChildren}});
    toolbar->silent = shape.toolbarSilent;
    toolbar->childrenLater = shape.toolbarLater;
    t.window = ax.node(
        kPid, {{"AXRole", std::string("AXWindow")}, {"AXChildren", std::vector<AXElementRef>{toolbar, t.area}}});
    if (shape.hasWindow) {
        t.app->attributes.insert_or_assign("AXFocusedWindow", AXElementRef(t.window));
        if (shape.windowsReadable) t.app->attributes.insert_or_assign("AXWindows", std::vector<AXElementRef>{t.window});
    } else if (shape.windowsReadable) {
        t.app->attributes.insert_or_assign("AXWindows", std::vector<AXElementRef>{});
    }
    return t;
}

struct AXWorld {
    platform::sim::SimWorld world;
    AXBrowser reader{world.accessibility, world.queues, world.runLoop};
    std::vector<Read> reads;
    void read() {
        reader.read(kPid, [this](Read r) { reads.push_back(std::move(r)); });
    }
};

TEST(AXBrowser, ReadsTheFocusedWindowsAddress) {
    const auto url = [](const char* text) { return Read::address(*URL::parse(text)); };
    struct Case {
        const char* name;
        Shape shape;
        Read expected;
    };
    const std::vector<Case> cases = {
        {"page address", {AXURL{"https://a.example/x"}, "a.example/x"}, url("https://a.example/x")},
        {"page address as text", {std::string("https://a.example/t"), std::nullopt}, url("https://a.example/t")},
        {"no page address: the field, with https added", {std::nullopt, "b.example/y"}, url("https://b.example/y")},
        {"field text with a scheme is kept", {std::nullopt, "http://b.example/"}, url("http://b.example/")},
        {"field text holding :// but no scheme of its own",
         {std::nullopt, "b.example/://c.example/"},
         url("https://b.example/://c.example/")},
        {"page address without scheme: the field", {AXURL{"a.example/x"}, "c.example"}, url("https://c.example")},
        // A site that cannot be reached: the browser's own page stands in the tab, the field still
        // shows the address asked for.
        {"Chromium's error page: the field",
         {AXURL{"chrome-error://chromewebdata/"}, "127.0.0.1:9/"},
         url("https://127.0.0.1:9/")},
        {"Firefox's error page: the field",
         {AXURL{"about:neterror?e=connectionFailure&u=http%3A//f.example/"}, "http://f.example/"},
         url("http://f.example/")},
        {"Firefox's certificate error page: the field",
         {AXURL{"about:certerror?e=x"}, "g.example"},
         url("https://g.example")},
        {"other about pages are read as they are", {AXURL{"about:blank"}, "h.example"}, url("about:blank")},
        // Chromium can leave the page the tab left in the window's tree while the page replacing it
        // (its error page) shows elsewhere: the field, nobody typing into it, names another host.
        {"a field left alone naming another host than the page: the field",
         {AXURL{"file:///block.html?url=x"}, "localhost:9", "Address", true, true, false, 0, false},
         url("https://localhost:9")},
        {"a field left alone showing a local file's path: the page",
         {AXURL{"http://a.example/x"}, "/tmp/block.html?url=x", "Address", true, true, false, 0, false},
         url("http://a.example/x")},
        {"a field being typed into: the page",
         {AXURL{"file:///block.html?url=x"}, "localhost:9", "Address", true, true, false, 0, true},
         url("file:///block.html?url=x")},
        {"a field left alone naming the page's host: the page",
         {AXURL{"http://A.example/x"}, "a.example/x", "Address", true, true, false, 0, false},
         url("http://A.example/x")},
        {"empty field", {std::nullopt, ""}, Read::empty()},
        {"label in capitals qualifies", {std::nullopt, "d.example", "ADDRESS"}, url("https://d.example")},
        {"a search box is no address field", {std::nullopt, "e.example", "Search"}, Read::unreadable()},
        {"no field anywhere", {std::nullopt, std::nullopt}, Read::unreadable()},
        // A browser too busy to answer for its toolbar has shown nothing of lacking a field.
        {"the toolbar does not answer", {std::nullopt, "a.example", "Address", true, true, true}, Read::empty()},
        {"no windows", {std::nullopt, std::nullopt, "", false}, Read::empty()},
        {"window list unreadable", {std::nullopt, std::nullopt, "", false, false}, Read::empty()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AXWorld w;
        build(w.world.accessibility, c.shape);
        w.read();
        w.world.settle();
        ASSERT_EQ(w.reads.size(), 1u);
        EXPECT_EQ(w.reads[0], c.expected);
        EXPECT_EQ(w.world.accessibility.lastMessagingTimeout(), AXBrowser::kMessagingTimeout);
        EXPECT_FALSE(w.reader.isInFlight(kPid));
    }
}

TEST(AXBrowser, OneOperationPerProcessAtATime) {
    AXWorld w;
    build(w.world.accessibility, {AXURL{"https://a.example/"}, "a.example"});
    platform::sim::SimHang hang;
    w.world.accessibility.setHang(kPid, hang);
    w.read();
    w.world.settle();
    w.read(); // dropped: its completion never runs
    EXPECT_FALSE(w.reader.navigate(kPid, *URL::parse("https://a.example/"), *URL::parse("https://b.example/"), true));
    w.world.accessibility.setHang(kPid, std::nullopt);
    hang.release();
    w.world.settle();
    EXPECT_EQ(w.reads.size(), 1u);
    EXPECT_EQ(w.world.queues.queues(AXBrowser::kQueueLabel).size(), 1u);
    w.read();
    w.world.settle();
    EXPECT_EQ(w.reads.size(), 2u);
}

TEST(AXBrowser, NavigatesOnlyFromTheExpectedAddressAndConfirmsThePageMoved) {
    const auto a = *URL::parse("https://a.example/x");
    const auto to = *URL::parse("file:///b/corve-blocked.html?url=x");
    const auto ret = AXKeyCommand::pressReturn;
    const auto close = AXKeyCommand::closeTab;
    using Outcome = AXBrowser::Outcome;
    enum class Closing { closes, staysOpen, noKeys };
    struct Case {
        const char* name;
        URL expected;
        int refusals;       // writes of the field's text refused before it takes one (-1: all)
        int droppedReturns; // Returns that do not load the typed address
        bool closeIfRefused;
        Outcome result;
        std::vector<AXKeyCommand> keys;
        int typings;
        bool toolbarSilent = false;
        int toolbarLater = 0;
        bool noField = false;
        Closing closing = Closing::closes;
        std::optional<bool> replaces = std::nullopt; // no keys: the browser's own program replaces the tab
    };
    const std::vector<Case> cases = {
        {"typed and confirmed", a, 0, 0, true, Outcome::sent, {ret}, 1},
        {"moved on: nothing typed", *URL::parse("https://a.example/x/"), 0, 0, true, Outcome::left, {}, 0},
        {"field refuses: tab closed", a, -1, 0, true, Outcome::sent, {close}, 0},
        // Keys sent are no tab closed: only a window that shows something else says so.
        {"field refuses, the tab stays after its close keys",
         a,
         -1,
         0,
         true,
         Outcome::failed,
         {close},
         0,
         false,
         0,
         false,
         Closing::staysOpen},
        {"field refuses, no keys can be sent",
         a,
         -1,
         0,
         true,
         Outcome::failed,
         {},
         0,
         false,
         0,
         false,
         Closing::noKeys},
        {"field refuses on the way back: left open", a, -1, 0, false, Outcome::failed, {}, 0},
        // A page still loading takes the field back, or drops the Return: the tab still shows the
        // address, so it is typed again, and never closed.
        {"field taken back once: typed again", a, 1, 0, true, Outcome::sent, {ret}, 1},
        {"field taken back twice: typed a third time", a, 2, 0, true, Outcome::sent, {ret}, 1},
        {"Return dropped once: typed again", a, 0, 1, true, Outcome::sent, {ret, ret}, 2},
        {"the page never moves: typed three times, a failure", a, 0, 3, true, Outcome::failed, {ret, ret, ret}, 3},
        // Not finding the field because the browser did not answer in time is no refusal.
        {"the toolbar does not answer: the tab left open", a, 0, 0, true, Outcome::left, {}, 0, true},
        // A browser just started shows its page before its toolbar.
        {"the field shows late: typed once it does", a, 0, 0, true, Outcome::sent, {ret}, 1, false, 4},
        {"no field ever: tab closed", a, 0, 0, true, Outcome::sent, {close}, 0, false, 0, true},
        // Without keys the block page opens in a tab of its own and the blocked one is closed.
        {"no keys: the tab replaced", a, 0, 0, true, Outcome::sent, {}, 0, false, 0, true, Closing::closes, true},
        {"no keys, the tab cannot be replaced",
         a,
         0,
         0,
         true,
         Outcome::failed,
         {},
         0,
         false,
         0,
         true,
         Closing::closes,
         false},
        {"no keys, moved on: nothing opened",
         *URL::parse("https://c.example/"),
         0,
         0,
         true,
         Outcome::left,
         {},
         0,
         false,
         0,
         true,
         Closing::closes,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::sim::SimWorld world;
        AXBrowser reader{world.accessibility, world.queues, world.runLoop, 0.05};
        Shape shape{AXURL{a.string()}, "a.example/x"};
        if (c.noField) shape.fieldText.reset();
        shape.toolbarSilent = c.toolbarSilent;
        shape.toolbarLater = c.toolbarLater;
        auto tree = build(world.accessibility, shape);
        if (c.refusals < 0 && tree.field) tree.field->readOnly.insert("AXValue");
        if (c.refusals > 0 && tree.field) tree.field->refuseNext["AXValue"] = c.refusals;
        world.accessibility.keysFail = c.closing == Closing::noKeys;
        // Return loads what the field holds, after the dropped ones; the close keys close the
        // window's only tab, and with it the window.
        int dropped = c.droppedReturns;
        world.accessibility.onKeys = [&](std::int32_t, AXKeyCommand command) {
            if (command == AXKeyCommand::closeTab) {
                if (c.closing == Closing::closes) tree.app->attributes.erase("AXFocusedWindow");
                return;
            }
            if (dropped-- > 0) return;
            const auto text = std::get<std::string>(tree.field->attributes.at("AXValue"));
            tree.area->attributes.insert_or_assign("AXURL", AXValue(AXURL{text}));
        };
        std::vector<std::string> replaced;
        if (c.replaces)
            world.accessibility.onReplaceFrontTab = [&](std::int32_t, const std::string& url) {
                replaced.push_back(url);
                if (*c.replaces) tree.area->attributes.insert_or_assign("AXURL", AXValue(AXURL{url}));
                return *c.replaces;
            };
        std::vector<Outcome> results;
        ASSERT_TRUE(reader.navigate(kPid, c.expected, to, c.closeIfRefused, [&](Outcome o) { results.push_back(o); }));
        world.settle();
        EXPECT_EQ(results, std::vector<Outcome>{c.result});
        std::vector<AXKeyCommand> keys;
        for (const auto& post : world.accessibility.keyPosts()) keys.push_back(post.command);
        EXPECT_EQ(keys, c.keys);
        const auto writes = world.accessibility.writes();
        const auto typings = std::count_if(writes.begin(), writes.end(), [&](const auto& write) {
            return write.attribute == "AXValue" && write.value == AXValue(to.string());
        });
        EXPECT_EQ(typings, c.typings);
        EXPECT_EQ(replaced.size(), c.replaces && c.result != Outcome::left ? 1u : 0u);
        EXPECT_FALSE(reader.isInFlight(kPid));
    }
}

} // namespace
} // namespace corve
