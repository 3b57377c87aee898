#include "Corve/enforcement/AXBrowser.hpp"

#include "platform/sim/SimWorld.hpp"

#include <gtest/gtest.h>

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
        toolbarChildren.push_back(t.field);
    }
    auto toolbar = ax.node(kPid, {{"AXRole", std::string("AXToolbar")}, {"AXChildren", toolbarChildren}});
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
        {"field text holding :// but no scheme of its own", {std::nullopt, "b.example/://c.example/"},
         url("https://b.example/://c.example/")},
        {"page address without scheme: the field", {AXURL{"a.example/x"}, "c.example"}, url("https://c.example")},
        // A site that cannot be reached: the browser's own page stands in the tab, the field still
        // shows the address asked for.
        {"Chromium's error page: the field", {AXURL{"chrome-error://chromewebdata/"}, "127.0.0.1:9/"},
         url("https://127.0.0.1:9/")},
        {"Firefox's error page: the field",
         {AXURL{"about:neterror?e=connectionFailure&u=http%3A//f.example/"}, "http://f.example/"},
         url("http://f.example/")},
        {"Firefox's certificate error page: the field", {AXURL{"about:certerror?e=x"}, "g.example"},
         url("https://g.example")},
        {"other about pages are read as they are", {AXURL{"about:blank"}, "h.example"}, url("about:blank")},
        {"empty field", {std::nullopt, ""}, Read::empty()},
        {"label in capitals qualifies", {std::nullopt, "d.example", "ADDRESS"}, url("https://d.example")},
        {"a search box is no address field", {std::nullopt, "e.example", "Search"}, Read::unreadable()},
        {"no field anywhere", {std::nullopt, std::nullopt}, Read::unreadable()},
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

TEST(AXBrowser, NavigatesOnlyFromTheExpectedAddress) {
    const auto a = *URL::parse("https://a.example/x");
    const auto to = *URL::parse("file:///b/corve-blocked.html?url=x");
    struct Case {
        const char* name;
        URL expected;
        bool fieldRefuses;
        bool closeIfRefused;
        bool result;
        std::vector<AXKeyCommand> keys;
    };
    const std::vector<Case> cases = {
        {"typed and confirmed", a, false, true, true, {AXKeyCommand::pressReturn}},
        {"moved on: nothing typed", *URL::parse("https://a.example/x/"), false, true, false, {}},
        {"field refuses: tab closed", a, true, true, true, {AXKeyCommand::closeTab}},
        {"field refuses on the way back: left open", a, true, false, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AXWorld w;
        auto tree = build(w.world.accessibility, {AXURL{a.string()}, "a.example/x"});
        if (c.fieldRefuses) tree.field->readOnly.insert("AXValue");
        std::vector<bool> results;
        ASSERT_TRUE(w.reader.navigate(kPid, c.expected, to, c.closeIfRefused, [&](bool ok) { results.push_back(ok); }));
        w.world.settle();
        EXPECT_EQ(results, std::vector<bool>{c.result});
        std::vector<AXKeyCommand> keys;
        for (const auto& post : w.world.accessibility.keyPosts()) keys.push_back(post.command);
        EXPECT_EQ(keys, c.keys);
        const auto writes = w.world.accessibility.writes();
        const bool typed = std::any_of(writes.begin(), writes.end(), [&](const auto& write) {
            return write.attribute == "AXValue" && write.value == AXValue(to.string());
        });
        EXPECT_EQ(typed, c.keys == std::vector<AXKeyCommand>{AXKeyCommand::pressReturn});
        EXPECT_FALSE(w.reader.isInFlight(kPid));
    }
}

} // namespace
} // namespace corve
