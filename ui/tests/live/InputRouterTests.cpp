#include "ui/input/InputRouter.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace ui;

namespace {

PointerEvent at(PointerEvent::Kind kind, double x, double y) {
    PointerEvent e;
    e.kind = kind;
    e.location = {x, y};
    return e;
}
using K = PointerEvent::Kind;

// A small screen: a card (hover) holding a key button, a switch track (tap) and a text field;
// a drag handle; a decoration on top that lets the pointer through.
struct Screen {
    std::map<std::string, int> count;
    std::vector<std::string> log;
    bool keyEnabled = true;

    std::vector<InteractionRegion> regions() {
        auto note = [this](std::string what) {
            return [this, what] {
                ++count[what];
                log.push_back(what);
            };
        };
        InteractionRegion card;
        card.identity = 1;
        card.shape = Path::rect({0, 0, 400, 200});
        card.onHover = [this](bool in) { log.push_back(in ? "card+" : "card-"); };
        card.onKey = [this](const KeyEvent& k) {
            if (k.key != Key::escape) return KeyResult::ignored;
            log.push_back("card escape");
            return KeyResult::handled;
        };

        InteractionRegion key;
        key.identity = 2;
        key.parent = 1;
        key.shape = Path::roundedRect({20, 20, 100, 40}, 10);
        key.enabled = keyEnabled;
        key.focusable = true;
        key.onHover = [this](bool in) { log.push_back(in ? "key+" : "key-"); };
        key.onPressedChange = [this](bool p) { log.push_back(p ? "pressed" : "released"); };
        key.onPressAction = note("key action");
        key.onFocusChange = [this](bool f) { log.push_back(f ? "key focus" : "key blur"); };

        InteractionRegion track;
        track.identity = 3;
        track.parent = 1;
        track.shape = Path::rect({200, 20, 40, 24});
        track.focusable = true;
        track.onTap = note("toggle");

        InteractionRegion field;
        field.identity = 4;
        field.parent = 1;
        field.shape = Path::rect({20, 100, 200, 30});
        field.focusable = true;
        field.focusOnPress = true;
        field.onFocusChange = [this](bool f) { log.push_back(f ? "field focus" : "field blur"); };
        field.onKey = [this](const KeyEvent& k) {
            if (k.key != Key::character) return KeyResult::ignored;
            log.push_back("typed " + k.text);
            return KeyResult::handled;
        };
        field.onSubmit = note("submit");

        InteractionRegion handle;
        handle.identity = 5;
        handle.shape = Path::rect({300, 0, 100, 100});
        handle.dragMinimumDistance = 10;
        handle.onDragChanged = [this](const DragValue& v) {
            log.push_back("drag " + std::to_string(int(v.translation().x)));
        };
        handle.onDragEnded = [this](const DragValue& v) {
            log.push_back("end " + std::to_string(int(v.translation().x)));
        };

        InteractionRegion glass;
        glass.identity = 6;
        glass.shape = Path::rect({0, 0, 400, 200});
        glass.hitTesting = false;
        glass.onTap = note("glass");
        return {card, key, track, field, handle, glass};
    }
};

TEST(InputRouting, PressHoverTapAndDragThroughSyntheticEvents) {
    Screen s;
    InputRouter router;
    router.setRegions(s.regions());

    router.pointer(at(K::move, 50, 40));
    router.pointer(at(K::down, 50, 40));
    router.pointer(at(K::move, 200, 150)); // dragged off the key: no longer pressed
    router.pointer(at(K::move, 60, 40));   // back on it
    router.pointer(at(K::up, 60, 40));
    EXPECT_EQ(s.log,
              (std::vector<std::string>{"card+", "key+", "pressed", "released", "pressed", "released", "key action"}));
    s.log.clear();

    // Released outside: no action; hover follows the pointer once it is let go.
    router.pointer(at(K::down, 50, 40));
    router.pointer(at(K::up, 250, 150));
    EXPECT_EQ(s.log, (std::vector<std::string>{"pressed", "released", "key-"}));
    EXPECT_EQ(s.count["key action"], 1);
    s.log.clear();

    // The track takes the tap; the glass above lets the pointer through.
    router.pointer(at(K::down, 210, 30));
    router.pointer(at(K::up, 212, 31));
    EXPECT_EQ(s.count["toggle"], 1);
    EXPECT_EQ(s.count["glass"], 0);

    // A drag begins past its minimum distance and ends where it is let go.
    s.log.clear();
    router.pointer(at(K::down, 310, 50));
    router.pointer(at(K::move, 315, 50));
    router.pointer(at(K::move, 330, 50));
    router.pointer(at(K::up, 340, 50));
    // Hover stays as it was while the pointer is held, and follows on release.
    EXPECT_EQ(s.log, (std::vector<std::string>{"drag 20", "end 30", "card-"}));

    // Leaving the window ends hover.
    router.pointer(at(K::move, 50, 40));
    s.log.clear();
    router.pointer(at(K::exit, 0, 0));
    EXPECT_EQ(s.log, (std::vector<std::string>{"key-", "card-"}));
}

TEST(InputRouting, FocusTraversalKeysBubbleAndSubmitOnReturn) {
    Screen s;
    InputRouter router;
    router.setRegions(s.regions());
    EXPECT_EQ(router.key(KeyEvent::down(Key::tab)), KeyResult::handled);
    EXPECT_EQ(router.focused(), 2u);
    router.key(KeyEvent::down(Key::tab));
    router.key(KeyEvent::down(Key::tab));
    EXPECT_EQ(router.focused(), 4u);
    router.key(KeyEvent::down(Key::tab));
    EXPECT_EQ(router.focused(), 2u); // wrapped
    router.key(KeyEvent::down(Key::tab, Modifiers::shift));
    EXPECT_EQ(router.focused(), 4u);

    s.log.clear();
    EXPECT_EQ(router.key(KeyEvent::typed("k")), KeyResult::handled);
    EXPECT_EQ(router.key(KeyEvent::down(Key::escape)), KeyResult::handled); // up to the card
    EXPECT_EQ(router.key(KeyEvent::down(Key::returnKey)), KeyResult::handled);
    EXPECT_EQ(router.key(KeyEvent::down(Key::returnKey, Modifiers::command)), KeyResult::ignored);
    EXPECT_EQ(router.key(KeyEvent::down(Key::pageDown)), KeyResult::ignored); // on to the window
    EXPECT_EQ(s.log, (std::vector<std::string>{"typed k", "card escape", "submit"}));

    // Space presses the focused button; a repeat does not press it again.
    router.focus(2);
    router.key(KeyEvent::down(Key::space));
    KeyEvent repeat = KeyEvent::down(Key::space);
    repeat.isRepeat = true;
    router.key(repeat);
    EXPECT_EQ(s.count["key action"], 1);

    // Clicking the field focuses it.
    s.log.clear();
    router.pointer(at(K::down, 30, 110));
    router.pointer(at(K::up, 30, 110));
    EXPECT_EQ(router.focused(), 4u);
    EXPECT_EQ(s.log, (std::vector<std::string>{"key blur", "field focus", "card+"}));
}

TEST(InputRouting, ADisabledSubtreeTakesNoInputOfAnyKind) {
    Screen s;
    InputRouter router;
    router.setRegions(s.regions());
    router.focus(2);
    router.pointer(at(K::move, 50, 40));
    router.pointer(at(K::down, 50, 40)); // held when it becomes disabled

    s.keyEnabled = false;
    s.log.clear();
    router.setRegions(s.regions());
    // It loses focus, hover and the press it had.
    EXPECT_FALSE(router.focused());
    EXPECT_EQ(s.log, (std::vector<std::string>{"key blur", "released", "key-"}));
    router.pointer(at(K::up, 50, 40));
    EXPECT_EQ(s.count["key action"], 0);

    s.log.clear();
    // Pointer: no hover, press, tap or action; and the click does not reach the card beneath.
    router.pointer(at(K::move, 51, 41));
    EXPECT_TRUE(router.pointer(at(K::down, 50, 40)));
    router.pointer(at(K::move, 52, 40));
    router.pointer(at(K::up, 50, 40));
    EXPECT_EQ(router.captured(), std::nullopt);
    // Keys: not focusable by Tab or by hand, Space and Return do nothing.
    EXPECT_FALSE(router.focus(2));
    router.key(KeyEvent::down(Key::tab));
    EXPECT_EQ(router.focused(), 3u);
    router.key(KeyEvent::down(Key::space));
    router.key(KeyEvent::down(Key::returnKey));
    EXPECT_EQ(s.count["key action"], 0);
    for (const auto& entry : s.log) {
        EXPECT_EQ(entry.find("key"), std::string::npos) << entry;
        EXPECT_NE(entry, "pressed");
    }

    // Enabled again, it works again.
    s.keyEnabled = true;
    router.setRegions(s.regions());
    router.pointer(at(K::down, 50, 40));
    router.pointer(at(K::up, 50, 40));
    EXPECT_EQ(s.count["key action"], 1);
}

} // namespace

namespace {

TEST(InputRouting, ASheetTakesTheInputWhileItIsShown) {
    Screen s;
    auto regions = s.regions();
    InteractionRegion sheet;
    sheet.identity = 50;
    sheet.shape = Path::rect({100, 50, 200, 100});
    InteractionRegion ok;
    ok.identity = 51;
    ok.parent = 50;
    ok.shape = Path::rect({120, 110, 60, 30});
    ok.focusable = true;
    int oks = 0;
    ok.onPressAction = [&] { ++oks; };
    regions.push_back(sheet);
    regions.push_back(ok);

    InputRouter router;
    router.setRegions(regions);
    router.focus(2);
    router.setModal(50);
    EXPECT_FALSE(router.focused()); // the key behind the sheet lost focus
    router.pointer(at(K::down, 50, 40));
    router.pointer(at(K::up, 50, 40));
    EXPECT_EQ(s.count["key action"], 0);
    router.key(KeyEvent::down(Key::tab));
    EXPECT_EQ(router.focused(), 51u); // Tab stays inside the sheet
    router.key(KeyEvent::down(Key::tab));
    EXPECT_EQ(router.focused(), 51u);
    router.pointer(at(K::down, 130, 120));
    router.pointer(at(K::up, 130, 120));
    EXPECT_EQ(oks, 1);

    router.setModal(std::nullopt);
    router.pointer(at(K::down, 50, 40));
    router.pointer(at(K::up, 50, 40));
    EXPECT_EQ(s.count["key action"], 1);
}

} // namespace
