#include "Corve/account/AccountSettingsSection.hpp"
#include "Corve/account/DeleteAccountSheet.hpp"
#include "Corve/account/tests/AccountViewWorld.hpp"

#include "kit/model/Store.hpp"
#include "ui/tests/Golden.hpp"
#include "ui/view/Views.hpp"

#include <gtest/gtest.h>

using namespace corve;
using namespace corve::testing;

namespace {

struct SectionWorld : AccountViewWorld {
    // The first element (depth first) showing `text`.
    const ui::Element* text(const std::string& t) const {
        return content->host().root()->find([&](const ui::Element& e) { return e.textAsSet() == t; });
    }
    std::string noteText() const {
        const ui::Element* note = byId("account.note");
        const ui::Element* t =
            note ? note->find([](const ui::Element& e) { return e.kind == ui::ViewKind::text; }) : nullptr;
        return t ? t->text() : "";
    }
    // A Hardcore session from now until `hours` later in state.json.
    void holdHardcore(double hours) {
        const Date now = world.clocks.now();
        Rule rule = Rule::blockNow("Focus", 60, Difficulty::hardcore, BlockTargets{}, std::nullopt, now);
        rule.endsAt = now.adding(hours * 3600);
        AppState state;
        state.rules.push_back(rule);
        ASSERT_TRUE(Store(folder / "state.json").save(state));
    }
    void showSection(std::optional<std::string> reason = std::nullopt) {
        show(accountSheetLayer(
                 ui::View(AccountSettingsSection{std::move(reason), store.get()}).padding(20).frame(560, std::nullopt)),
             {600, 520});
    }
};

} // namespace

TEST(DeleteAccountConfirmation, MatchesTheWordInAnyCaseBetweenSpaces) {
    struct Case {
        const char* typed;
        bool matches;
    };
    const Case cases[] = {
        {"delete", true},
        {"DELETE", true},
        {"DeLeTe", true},
        {" delete\t", true},
        {"\u00A0Delete\u2003", true}, // any horizontal space
        {"delete.", false},
        {"de lete", false},
        {"", false},
        {"   ", false},
        {"delete\n", false},                             // line breaks are not trimmed
        {"\uFF24\uFF25\uFF2C\uFF25\uFF34\uFF25", false}, // full-width capitals lower-case to full-width letters
        {"D\u00C9LETE", false},
    };
    for (const auto& c : cases) EXPECT_EQ(DeleteAccountSheet::confirmationMatches(c.typed), c.matches) << c.typed;
}

TEST(DeleteAccountSheetView, OneDeletionAtATimeAndFailuresKeepTheWord) {
    SectionWorld w;
    int dismissed = 0;
    bool online = false;
    w.http.handler = [&](const platform::HttpRequest& r) -> platform::HttpResult {
        if (r.method == "DELETE") return online ? reply(204, "") : offline();
        if (r.method == "GET" && r.url.ends_with("/api/me")) return reply(200, w.meReply);
        return reply(200, R"({"profile":null})");
    };
    w.show(ui::View(DeleteAccountSheet{[&] { ++dismissed; }, w.store.get()}), {520, 400});
    w.frame();
    EXPECT_FALSE(w.isEnabled("delete.confirm"));

    // Return with a word that does not match does nothing; focus is in the field from the start.
    w.type("delet");
    w.key(ui::Key::returnKey);
    EXPECT_EQ(w.http.count("DELETE", "/api/me"), 0u);
    w.type("e");
    EXPECT_TRUE(w.isEnabled("delete.confirm"));

    // Return starts the deletion; Return and the key while it runs start no second one.
    w.key(ui::Key::returnKey);
    EXPECT_TRUE(w.text("Deleting\u2026"));
    EXPECT_FALSE(w.isEnabled("delete.confirm"));
    w.key(ui::Key::returnKey);
    w.click("delete.confirm");
    w.settle(0.1);
    EXPECT_EQ(w.http.count("DELETE", "/api/me"), 1u);

    // Offline: the sheet stays with the word and the error's text, the key usable again.
    w.settle(3);
    EXPECT_EQ(dismissed, 0);
    EXPECT_TRUE(w.has("delete.message"));
    EXPECT_TRUE(w.text(std::string(AccountError::offline().what())));
    EXPECT_TRUE(w.text("Delete account"));
    EXPECT_TRUE(w.isEnabled("delete.confirm"));
    EXPECT_EQ(w.store->phase(), AccountPhase::active);

    // Success closes the sheet and signs the store out.
    online = true;
    w.click("delete.confirm");
    w.settle(3);
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(w.store->phase(), AccountPhase::signedOut);
}

TEST(AccountSettingsSectionView, RowsByProviderAndEmail) {
    struct Case {
        const char* name;
        std::optional<SignInProvider> provider;
        std::string me;
        std::string line;
        bool email;
    };
    const Case cases[] = {
        {"google with e-mail", SignInProvider::google, R"({"user":{"id":"u1","email":"ann@example.org"}})",
         "Signed in with Google", true},
        {"apple without e-mail", SignInProvider::apple, R"({"user":{"id":"u1"}})", "Signed in with Apple", false},
        {"no provider", std::nullopt, R"({"user":{"id":"u1"}})", "Signed in", false},
    };
    for (const auto& c : cases) {
        SectionWorld w;
        w.meReply = c.me;
        if (c.provider) {
            w.store->didSignIn(*c.provider);
        } else {
            w.store->refresh(true);
        }
        w.settle(3);
        w.showSection();
        ASSERT_TRUE(w.has("account.signedIn")) << c.name;
        EXPECT_TRUE(w.text(c.line)) << c.name;
        EXPECT_EQ(w.has("account.email"), c.email) << c.name;
        EXPECT_TRUE(w.has("account.delete")) << c.name;
        EXPECT_FALSE(w.has("account.note")) << c.name;
    }
}

TEST(AccountSettingsSectionView, TheReasonDisablesTheActionsAndReplacesAFailure) {
    SectionWorld w;
    w.showSection();
    ASSERT_TRUE(w.isEnabled("account.signOut"));

    // A Hardcore block begins after the section was drawn: the sign-out fails with the reason, which
    // then also disables both actions.
    w.holdHardcore(2);
    w.click("account.signOut");
    EXPECT_EQ(w.store->phase(), AccountPhase::active);
    const auto reason = w.store->signOutBlockedReason();
    ASSERT_TRUE(reason);
    EXPECT_EQ(w.noteText(), *reason);
    EXPECT_FALSE(w.isEnabled("account.signOut"));
    EXPECT_FALSE(w.isEnabled("account.delete"));
    // A screen reader hears it as a button that cannot be pressed now.
    const auto tree = w.content->accessibility();
    ASSERT_TRUE(tree.find("Sign out"));
    EXPECT_FALSE(tree.find("Sign out")->enabled);

    // A reason given by the pane wins over the store's and over the failure.
    w.showSection("You can do this when this block ends at 21:30.");
    EXPECT_EQ(w.noteText(), "You can do this when this block ends at 21:30.");

    // Once nothing holds, signing out works and the card says so; no delete link then.
    ASSERT_TRUE(Store(w.folder / "state.json").save(AppState{}));
    w.showSection();
    w.click("account.signOut");
    EXPECT_EQ(w.store->phase(), AccountPhase::signedOut);
    EXPECT_TRUE(w.text("You're not signed in."));
    EXPECT_FALSE(w.has("account.delete"));
    EXPECT_FALSE(w.has("account.note"));

    // The note does not depend on the phase.
    w.holdHardcore(2);
    w.showSection();
    EXPECT_EQ(w.noteText(), *w.store->signOutBlockedReason());
}

TEST(AccountSettingsSectionView, TheDeleteLinkOpensTheSheetOverTheWindow) {
    SectionWorld w;
    w.showSection();
    w.click("account.delete");
    w.frame(1);
    const ui::Element* field = w.byId("delete.field");
    ASSERT_TRUE(field);
    EXPECT_TRUE(w.text("Delete your account?"));
    w.key(ui::Key::escape);
    w.frame(1);
    EXPECT_FALSE(w.has("delete.field"));
}

TEST(AccountSettingsSectionView, QuietKeyTint) {
    struct Case {
        bool pressed, hovering, enabled;
        double tint;
    };
    const Case cases[] = {{true, true, true, 0.08},
                          {true, false, false, 0.08},
                          {false, true, true, 0.05},
                          {false, true, false, 0.0},
                          {false, false, true, 0.0}};
    for (const auto& c : cases)
        EXPECT_EQ(CompactButtonBody::quietTint(c.pressed, c.hovering, c.enabled), c.tint)
            << c.pressed << c.hovering << c.enabled;
}

TEST(AccountSettingsSectionView, Picture) {
    SectionWorld w;
    w.store->didSignIn(SignInProvider::google);
    w.settle(3);
    w.showSection("You can do this when this block ends at 21:30.");
    EXPECT_TRUE(
        ui::testing::matchesGolden(w.render(CorvePalette::surface.light.color()), "account-section-google-blocked"));
}
