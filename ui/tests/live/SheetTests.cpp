/*
 * Drives a window's view tree with synthetic clicks and keys to check that an alert holds the
 * input while it is up, and which button action runs on Space, Escape and Return. The view and the
 * test share one Model: button actions bump its counters, and the alert's binding reads and writes
 * showAlert. The Model is a plain struct, so after setting showAlert the test must invalidate the
 * host and draw a frame before it sends input meant for the alert.
 */
#include "ui/view/Interaction.hpp"
#include "ui/view/Sheets.hpp"
#include "ui/view/ViewWindowContent.hpp"
#include "ui/view/Views.hpp"

#include <gtest/gtest.h>

using namespace ui;

namespace {

struct Model {
    bool showAlert = false;
    int behind = 0;
    int oks = 0;
    int cancels = 0;
};

struct Window {
    std::shared_ptr<Model> model;
    View body(Context&) const {
        auto m = model;
        // The closures hold their own shared_ptr copy, so they stay valid after body returns.
        Binding<bool> shown([m] { return m->showAlert; }, [m](bool v) { m->showAlert = v; });
        View base = Button(Rectangle().frame(100, 40), [m] { ++m->behind; });
        return alert(base, shown, "Stillwend", "The block could not start.",
                     {{"Cancel", AlertButton::Role::cancel, [m] { ++m->cancels; }},
                      {"OK", AlertButton::Role::normal, [m] { ++m->oks; }}});
    }
};

void click(ViewWindowContent& w, Point p) {
    for (auto kind : {PointerEvent::Kind::down, PointerEvent::Kind::up}) {
        PointerEvent e;
        e.kind = kind;
        e.location = p;
        w.pointer(e);
    }
}

TEST(Sheets, AnAlertHoldsTheInputAndClosesByItsButtonsEscapeAndReturn) {
    auto model = std::make_shared<Model>();
    ViewWindowContent content(Window{model});
    double t = 0;
    auto frame = [&] { content.draw({400, 300}, t += 1); };
    frame();
    // Taken before the alert exists, so region 0 is the base button; the same point is clicked
    // again once it is covered.
    const Point behind = interactionRegions(*content.host().root())[0].shape.bounds().center();
    click(content, behind);
    EXPECT_EQ(model->behind, 1);

    model->showAlert = true;
    content.host().invalidate();
    frame();
    click(content, behind); // covered: the button behind takes nothing
    content.key(KeyEvent::down(Key::tab));
    content.key(KeyEvent::down(Key::space));
    EXPECT_EQ(model->behind, 1);
    ASSERT_TRUE(content.router().focused());   // Tab went to a button of the alert
    // Only the sum is checked, so either button may be the one Tab reaches first.
    EXPECT_EQ(model->cancels + model->oks, 1); // Space pressed that button, which closed it
    EXPECT_FALSE(model->showAlert);

    // Escape: the cancel button's way out.
    model->showAlert = true;
    content.host().invalidate();
    frame();
    const int cancels = model->cancels;
    EXPECT_EQ(content.key(KeyEvent::down(Key::escape)), KeyResult::handled);
    EXPECT_FALSE(model->showAlert);
    EXPECT_EQ(model->cancels, cancels + 1);

    // Return: the last (default) button.
    model->showAlert = true;
    content.host().invalidate();
    frame();
    const int oks = model->oks;
    content.key(KeyEvent::down(Key::returnKey));
    EXPECT_FALSE(model->showAlert);
    EXPECT_EQ(model->oks, oks + 1);

    // Closed: the window behind works again (the model here is plain, so say it changed).
    content.host().invalidate();
    frame();
    frame();
    click(content, behind);
    EXPECT_EQ(model->behind, 2);
}

} // namespace
