/*
 * Draws the what's-new sheet and the update alert into window contents and checks them through
 * accessibility labels and key events. Each root view lays one of them over a plain rectangle. The
 * tests change the state behind the view, draw a frame, look for texts, press Return or Escape,
 * and then read what arrived in the shared item or in the fake framework.
 */
#include "Corve/settings/Updater.hpp"
#include "Corve/settings/UpdaterAlert.hpp"
#include "Corve/settings/WhatsNew.hpp"
#include "Corve/settings/tests/UpdaterFake.hpp"
#include "Corve/shell/BundleInfo.hpp"

#include "platform/sim/SimWorld.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/ViewWindowContent.hpp"
#include "ui/view/Views.hpp"

#include <gtest/gtest.h>

namespace corve::testing {
namespace {

// The texts a laid-out tree shows, depth first.
void collectTexts(const ui::AccessibilityNode& node, std::vector<std::string>& out) {
    // A node without a label adds nothing, but its children are still visited.
    if (!node.label.empty()) out.push_back(node.label);
    for (const auto& child : node.nodes) collectTexts(child, out);
}

// Compares whole labels, so "Continue" is not found inside a longer text. The tests draw a frame
// before asking.
bool shows(ui::ViewWindowContent& content, const std::string& text) {
    std::vector<std::string> texts;
    collectTexts(ui::accessibilityNodes(*content.host().root()), texts);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

struct SheetRoot {
    // The outer pointer is a slot shared by the test, the view and the binding; the inner one is
    // the item, null once the sheet is closed.
    std::shared_ptr<std::shared_ptr<const WhatsNewItem>> item;
    ui::View body(ui::Context&) const {
        // The binding's two functions keep their own copy of the slot, so they stay valid after
        // this view value is gone.
        auto held = item;
        return whatsNewSheet(ui::Rectangle().frame(600, 400),
                             ui::Binding<std::shared_ptr<const WhatsNewItem>>([held] { return *held; },
                                                                              [held](auto value) { *held = value; }));
    }
};

TEST(WhatsNewSheet, ShowsTitleAndPlainHighlightsAndReturnContinues) {
    auto item = std::make_shared<std::shared_ptr<const WhatsNewItem>>(
        std::make_shared<const WhatsNewItem>(WhatsNewItem{"1.10", {"Faster <b>blocks</b>", "Quiet nights"}}));
    ui::ViewWindowContent content(SheetRoot{item});
    double t = 0;
    content.draw({800, 600}, t += 1);
    EXPECT_TRUE(shows(content, "What's new in Stillwend 1.10"));
    EXPECT_TRUE(shows(content, "Faster <b>blocks</b>")) << "markup stays text";
    EXPECT_TRUE(shows(content, "Quiet nights"));
    EXPECT_TRUE(shows(content, "Continue"));
    content.key(ui::KeyEvent::down(ui::Key::returnKey));
    EXPECT_EQ(*item, nullptr) << "Return is Continue, which closes the sheet";
    // The slot is a plain pointer that reports no change, so the test requests the new frame
    // itself.
    content.host().invalidate();
    content.draw({800, 600}, t += 1);
    EXPECT_FALSE(shows(content, "Continue"));
}

struct AlertRoot {
    // Not owned: the updater must outlive the content, which the test ensures by declaring it
    // first.
    Updater* updater;
    ui::View body(ui::Context&) const { return updatePromptAlert(ui::Rectangle().frame(600, 400), *updater); }
};

TEST(UpdatePromptAlert, OffersInstallAndRelaunchOrLaterAndSaysWhenUpToDate) {
    platform::sim::SimWorld world;
    auto owned = std::make_unique<ScriptedUpdateFramework>(true, true);
    auto* fake = owned.get();
    Updater updater(world.clocks, BundleInfo::fromJSON(R"({"CFBundleShortVersionString":"1.4.0"})"), std::move(owned));
    ui::ViewWindowContent content(AlertRoot{&updater});
    double t = 0;
    // Each frame is one second later than the last, and invalidating first makes the draw take up
    // a prompt set since then.
    auto frame = [&] {
        content.host().invalidate();
        content.draw({800, 600}, t += 1);
    };
    frame();
    EXPECT_FALSE(shows(content, "Later"));

    fake->showPrompt(UpdatePrompt{UpdatePrompt::Kind::available, "1.5.0", "77", {}});
    frame();
    EXPECT_TRUE(shows(content, "Install and Relaunch"));
    EXPECT_TRUE(shows(content, "Later"));
    content.key(ui::KeyEvent::down(ui::Key::returnKey));
    // Comparing the whole list also proves that Return gave a single answer.
    EXPECT_EQ(fake->answers, std::vector<UpdateChoice>{UpdateChoice::install});

    fake->showPrompt(UpdatePrompt{UpdatePrompt::Kind::available, "1.5.0", "77", {}});
    frame();
    content.key(ui::KeyEvent::down(ui::Key::escape));
    // The install answer from the first prompt is still in the list, so only the newest entry is
    // compared.
    EXPECT_EQ(fake->answers.back(), UpdateChoice::dismiss) << "Escape is Later";

    fake->showPrompt(UpdatePrompt{UpdatePrompt::Kind::upToDate, {}, {}, {}});
    frame();
    EXPECT_TRUE(shows(content, "You're up to date."));
}

} // namespace
} // namespace corve::testing
