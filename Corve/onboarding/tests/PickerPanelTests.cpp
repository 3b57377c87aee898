// The first-block picker: its three rows of chips, how many chips a row shows beside "+N more", the
// summary sentence, "Looks right", and the edit sheet over the onboarding window.
#include "Corve/onboarding/OnboardingFlow.hpp"
#include "Corve/onboarding/PickerPanel.hpp"

#include "OnboardingSceneFixture.hpp"

#include "Corve/shell/AppLibrary.hpp"
#include "CorveDesign/CorveColors.hpp"
#include "CorveDesign/CorveTypography.hpp"
#include "ui/draw/RasterRenderer.hpp"
#include "ui/tests/Golden.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/ViewWindowContent.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace corve;
using Step = OnboardingStep;

namespace {

// Blocks unless a level is given, so the tests below name only the levels that differ.
AppRule app(std::string id, AppRule::Level level = AppRule::Level::block) { return AppRule{std::move(id), level}; }
// Host and preset are passed separately because two hosts can share one preset, which the feed row
// has to handle.
SiteRule feed(std::string host, std::string preset) { return SiteRule(host, SiteRule::Level::feed(std::move(preset))); }

BlockTargets targets(std::vector<AppRule> apps, std::vector<SiteRule> sites = {}) {
    BlockTargets t;
    t.apps = std::move(apps);
    t.sites = std::move(sites);
    return t;
}

// Ten points per character, whatever the weight.
const ChipMeasurer kFixed{[](const std::string& text, CorveWeight) { return 10.0 * static_cast<double>(text.size()); }};

// Reduces chips to their ids, for checks that are about which chips appear and in what order.
std::vector<std::string> ids(const std::vector<ReviewChip>& chips) {
    std::vector<std::string> out;
    for (const auto& c : chips) out.push_back(c.id);
    return out;
}

TEST(PickerRows, chipsOfEachRowInTheTargetsOrder) {
    platform::sim::SimWorld world;
    // The app must be in the catalogue before load(), and settle() then lets the scan finish, so
    // that the library can name it.
    world.catalogue.apps.push_back({"com.spotify.client", "Spotify", std::nullopt, "/apps/spotify.desktop"});
    AppLibrary library(world.platform());
    library.load();
    world.settle();

    // Only Spotify is in the library. The site rules mix whole sites, feeds and a page, so each
    // row has to pick out its own kind and keep the order.
    const BlockTargets t = targets(
        {app("com.spotify.client", AppRule::Level::limit), app("org.unknown.Thing"),
         app("com.discord", AppRule::Level::linksOnly)},
        {SiteRule::wholeSite("news.example.com"), feed("youtube.com", "youtube"), feed("reddit.com", "reddit"),
         feed("youtube.com/shorts", "youtube"), feed("made.up", "nosuchpreset"), SiteRule::page("example.com/watch")});

    const auto apps = PickerPanel::appChips(t, &library);
    ASSERT_EQ(apps.size(), 3u);
    EXPECT_EQ(apps[0], (ReviewChip{"app.com.spotify.client", "Spotify", "Limit", std::nullopt}));
    // An app the library does not list keeps its chip, named by what the library gives for it.
    EXPECT_EQ(apps[1], (ReviewChip{"app.org.unknown.Thing", library.displayName("org.unknown.Thing"), "Block", {}}));
    EXPECT_EQ(apps[2].tag, "Links only");
    // Without a library the bundle id itself becomes the title.
    EXPECT_EQ(PickerPanel::appChips(t, nullptr)[0].title, "com.spotify.client");

    // The first rule of each known preset only; the unknown preset gives no chip anywhere.
    const auto feeds = PickerPanel::feedChips(t);
    // The chip id is built from the preset and not the host, so a second chip for
    // youtube.com/shorts would repeat the id "feed.youtube".
    EXPECT_EQ(ids(feeds), (std::vector<std::string>{"feed.youtube", "feed.reddit"}));
    EXPECT_EQ(feeds[0], (ReviewChip{"feed.youtube", "YouTube", "feed only", std::nullopt}));

    // Whole sites and pages, titled by their pattern.
    const auto sites = PickerPanel::siteChips(t);
    // Six rules go in. The four feed rules are left out, the one with the unknown preset included,
    // which leaves the whole site and the page.
    ASSERT_EQ(sites.size(), 2u);
    EXPECT_EQ(sites[0], (ReviewChip{"site." + t.sites[0].id(), "news.example.com", std::nullopt, std::nullopt}));
    EXPECT_EQ(sites[1].title, t.sites[5].pattern);
    // The id carries the kind of rule before the pattern, which keeps a page apart from a whole
    // site with the same pattern.
    EXPECT_EQ(sites[1].id, "site.page|" + t.sites[5].pattern);
}

TEST(PickerRows, chipWidthsFromMeasuredText) {
    ReviewChip plain{"site.x", "abc", std::nullopt, std::nullopt};
    // Three characters give 30 points, with 9 on each side and one extra point: 49 in all.
    EXPECT_EQ(plain.estimatedWidth(kFixed), 30 + 9 + 9 + 1);
    ReviewChip tagged{"app.x", "abc", "Limit", std::nullopt};
    // The separator is measured together with the tag. The measurer counts bytes and the middle
    // dot takes two in UTF-8, so " · Limit" is 9 bytes, or 90 points.
    EXPECT_EQ(ReviewChip::tagWidth(tagged.tag, kFixed), 10.0 * std::string(" · Limit").size());
    tagged.icon = ui::Image(ui::Bitmap(4, 4));
    // With an icon the leading 9 points become 28: 30 + 28 + 90 + 9 + 1 = 158.
    EXPECT_EQ(tagged.estimatedWidth(kFixed), 30 + 28 + 10.0 * std::string(" · Limit").size() + 9 + 1);
    // Fractions round up before the one point is added.
    const ChipMeasurer fractional{[](const std::string&, CorveWeight) { return 10.2; }};
    EXPECT_EQ(plain.estimatedWidth(fractional), 29 + 1);            // 10.2 + 9 + 9 = 28.2
    // Seven characters give 70 points, and with 18 for both sides and one extra point the label is
    // 89 wide.
    EXPECT_EQ(PickerPanel::moreLabelWidth(4, kFixed), 70 + 18 + 1); // "+4 more"
    EXPECT_EQ(PickerPanel::moreLabel(12), "+12 more");
}

TEST(PickerRows, visibleChipsInTwoLines) {
    // Makes a label of fixed width that ignores how many chips are hidden, so these cases depend
    // on the chip widths alone.
    const auto label = [](double w) { return [w](std::size_t) { return w; }; };
    struct Case {
        const char* what;
        std::vector<double> widths;
        double labelWidth;
        std::size_t visible;
    };
    // Lines are 620 points wide with 6 between chips, so two chips of 307 fill a line exactly: 307
    // + 6 + 307 = 620. When every chip fits, no label is needed and its width plays no part. In
    // the last case 610 + 6 + 100 is over 620, so the label cannot share a line with a chip and
    // takes the second line itself.
    const Case cases[] = {
        {"no chips", {}, 50, 0},
        {"all in one line", {100, 100, 100}, 50, 3},
        {"exactly two full lines", {307, 307, 307, 307}, 50, 4},
        // 5 x 300: three lines; the label after four (300 300 | 300 300 + 6 + 50 > 620) still makes
        // three; after three (300 300 | 300 + 6 + 50) two.
        {"the largest count that fits with the label", {300, 300, 300, 300, 300}, 50, 3},
        {"a chip wider than a line takes a line of its own", {700, 100, 100}, 50, 3},
        {"the label alone on the second line", {610, 610, 610}, 100, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PickerPanel::visibleChipCount(c.widths, 2, 620, label(c.labelWidth)), c.visible) << c.what;
    // In two lines one chip and the label always fit; in one line a wide first chip leaves only the label.
    EXPECT_EQ(PickerPanel::visibleChipCount({700, 700, 700}, 2, 620, label(700)), 1u);
    // Both chips need 580 + 6 + 100 = 686 points, and the first with the label needs 580 + 6 + 50
    // = 636. Neither fits in 620, so no chip is shown.
    EXPECT_EQ(PickerPanel::visibleChipCount({580, 100}, 1, 620, label(50)), 0u);
    // Here the first chip and the label need 500 + 6 + 50 = 556 points, which fits, while both
    // chips would need 706.
    EXPECT_EQ(PickerPanel::visibleChipCount({500, 200}, 1, 620, label(50)), 1u);

    // The label is measured for each hidden count: "+10 more" may not fit where "+9 more" would.
    std::vector<double> widths{300, 300, 300, 254};
    // Ten narrow chips are added to make 14 in all, so showing four hides ten and showing three
    // hides eleven. The label therefore has two digits in both cases.
    widths.resize(14, 40);
    const auto byDigits = [](std::size_t hidden) { return hidden >= 10 ? 60.0 : 50.0; };
    // Four chips leave 60 points on the second line (300 + 6 + 254): room for 50, not for 6 + 60.
    EXPECT_EQ(PickerPanel::visibleChipCount(widths, 2, 620, label(50)), 4u);
    // With four chips shown the second line would need 560 + 6 + 60 = 626 points, so the count
    // drops to three, where 300 + 6 + 60 fits easily.
    EXPECT_EQ(PickerPanel::visibleChipCount(widths, 2, 620, byDigits), 3u);
    // The first line holds 300 + 6 + 300. The second has 560 points taken, so a last item of 50
    // ends at 616 and stays, while one of 60 would end at 626 and starts a third line.
    EXPECT_EQ(PickerPanel::lineCount({300, 300, 300, 254, 50}, 620), 2);
    EXPECT_EQ(PickerPanel::lineCount({300, 300, 300, 254, 60}, 620), 3);
}

TEST(PickerRows, visibleChipsMeasuredOncePerChip) {
    std::vector<ReviewChip> chips;
    for (int i = 0; i < 60; ++i)
        chips.push_back(
            {"site." + std::to_string(i), "site-" + std::to_string(i) + ".com", std::nullopt, std::nullopt});
    // Counts every call to the measurer, so the test sees the cost of the layout as well as its
    // result.
    int measured = 0;
    const ChipMeasurer counting{[&measured](const std::string& text, CorveWeight) {
        ++measured;
        return 10.0 * static_cast<double>(text.size());
    }};
    // The first ten titles have ten characters, so their chips are 119 wide and five of them with
    // four gaps take 619 of 620 points. With nine shown the second line holds 494 points, and "+51
    // more" adds 6 + 99 to make 599.
    const std::size_t shown = PickerPanel::visibleChipCount(chips, 2, 620, counting);
    // "site-N.com" is 100-110 points + 19 + 1: five to a line; the label takes the tenth's place.
    EXPECT_EQ(shown, 9u);
    // Sixty chips leave room for two label measurements. Measuring the chips again for each count
    // tried would go far past this limit.
    EXPECT_LE(measured, 60 + 2) << "each chip once, the label only where it can decide";
}

TEST(PickerSummary, sentences) {
    // Makes n apps with distinct ids, all at the limit level, to check the second sentence and its
    // singular and plural.
    const auto limited = [](int n) {
        std::vector<AppRule> apps;
        for (int i = 0; i < n; ++i) apps.push_back(app("l" + std::to_string(i), AppRule::Level::limit));
        return apps;
    };
    struct Case {
        BlockTargets targets;
        bool adult;
        const char* sentence;
    };
    // Blocked apps, feeds and sites share the first sentence, with adult sites last; limited apps
    // get a sentence of their own. Either sentence is left out when it has nothing to count. Whole
    // sites and pages are added together, so one of each reads "2 sites".
    const Case cases[] = {
        {{}, false, "Nothing picked yet."},
        {{}, true, "Keeping out adult sites."},
        {targets({app("a"), app("b")}, {feed("youtube.com", "youtube")}), true,
         "Keeping out 2 apps, 1 feed and adult sites."},
        {targets(limited(2), {SiteRule::wholeSite("a.com")}), false, "Keeping out 1 site. Limiting 2 apps."},
        {targets(limited(1)), false, "Limiting 1 app."},
        {targets(limited(3)), false, "Limiting 3 apps."},
        {targets({app("a")}, {SiteRule::wholeSite("a.com"), SiteRule::page("b.com/x")}), false,
         "Keeping out 1 app and 2 sites."},
        // Links-only apps count neither as kept out nor as limited.
        {targets({app("k", AppRule::Level::linksOnly)}), false, "Nothing picked yet."},
    };
    for (const Case& c : cases) EXPECT_EQ(PickerPanel::summaryText(c.targets, c.adult), c.sentence);

    // Only the numbers are bold.
    const auto runs = PickerPanel::summary(targets({app("a"), app("b"), app("c", AppRule::Level::limit)}), false);
    // The sentence comes as runs of text with a bold flag. Here 2 apps are kept out and 1 is
    // limited, so exactly those two numbers may be bold, each in a run of its own.
    std::vector<std::string> bold;
    for (const SummaryRun& r : runs)
        if (r.bold) bold.push_back(r.text);
    EXPECT_EQ(bold, (std::vector<std::string>{"2", "1"}));
}

// The panel alone over a model that suggests from the same library.
TEST(PickerSeeding, aScanEndingWhileShownReseedsUntouchedTargets) {
    corve::testing::OnboardingWorld w;
    w.world.catalogue.apps.push_back({"com.valvesoftware.steam", "Steam", std::nullopt, "/apps/steam.desktop"});
    AppLibrary library(w.world.platform());
    // The model and the panel must be given the same library; otherwise the scan seen by one would
    // say nothing about the suggestions of the other.
    OnboardingModel::Environment environment = w.environment();
    environment.library = &library;
    const auto model = std::make_shared<OnboardingModel>(environment);
    OnboardingAnswers answers;
    // Picking games is the answer that should make Steam a suggestion once the scan has found it.
    answers.multi["pulls"] = {"games"};
    model->setAnswers(answers);
    model->seedPickerIfNeeded(); // the scan has started, nothing found yet
    // Reads the model's targets again at each call, so the same check serves before and after the
    // scan.
    const auto steam = [&] {
        for (const AppRule& a : model->targets().apps)
            if (a.bundleID == "com.valvesoftware.steam") return true;
        return false;
    };
    // Steam has to be missing here, or finding it later would not show that the suggestion was
    // made again.
    ASSERT_FALSE(steam());

    // The view's environment holds a pointer to this object. It is declared before the content so
    // that it is destroyed after it.
    platform::Platform services = w.world.platform();
    ui::ViewWindowContent content(ui::View(PickerPanel{model, &library}).environment<ui::PlatformKey>(&services));
    // The panel has to be on screen before the scan ends, since the new suggestion is expected
    // while it is shown.
    content.draw({980, 680}, 0);
    w.world.settle(); // the scan ends and publishes
    EXPECT_TRUE(library.isLoaded());
    EXPECT_TRUE(steam()) << "the suggestion is made again over the apps found";
    // Asks for a fresh pass, so that the tree searched next comes from the new targets and not
    // from the first drawing.
    content.host().invalidate();
    content.draw({980, 680}, 0.1);
    EXPECT_NE(content.accessibility().find("Steam · Block"), nullptr);
}

// The onboarding window on the picker step, with the model's own timed moves held.
class PickerScene : public corve::testing::OnboardingScene {
protected:
    PickerScene() {
        // The library must exist before open(), because the environment given to the view takes
        // its raw pointer.
        library = std::make_unique<AppLibrary>(w.world.platform());
        open(ui::View(OnboardingFlow{model}).environment([this](ui::Environment& e) {
            e.set<ui::PlatformKey>(&services);
            e.set<AppLibraryKey>(library.get());
        }));
        const auto at = indexOf(Step::picker());
        // A constructor cannot use the ASSERT macros, so a missing step is reported as a failure
        // and the set-up stops here, with the flow not on the picker.
        if (!at) {
            ADD_FAILURE() << "no picker step";
            return;
        }
        model->go(*at);
        // Marks every line as typed instead of waiting for the typing, then lets the step run on,
        // so each test starts from a picker at rest.
        for (const auto& line : model->lines(model->currentStep())) model->markTyped(line.id);
        run(2);
    }
    // The window goes before the library its environment points at.
    ~PickerScene() override { content.reset(); }
    int count(std::string_view label) const {
        // all() hands out pointers to elements, so the tree is kept in a variable that outlives
        // the loop.
        const ui::AccessibilityElement tree = content->accessibility();
        int n = 0;
        for (const auto* e : tree.all()) n += e->label == label ? 1 : 0;
        return n;
    }
    // A text shown, read without the breaks of its lines.
    bool shows(std::string_view label) const {
        const ui::AccessibilityElement tree = content->accessibility();
        for (const auto* e : tree.all()) {
            std::string read = e->label;
            // Line breaks are removed and not replaced by spaces, so a wrapped sentence matches
            // only if its label keeps the space at each break.
            std::erase(read, '\n');
            if (read == label) return true;
        }
        return false;
    }
    // Lists every label that is not empty, as the message of a failed check.
    std::string labels() const {
        std::string out;
        const ui::AccessibilityElement tree = content->accessibility();
        for (const auto* e : tree.all())
            if (!e->label.empty()) out += "[" + e->label + "] ";
        return out;
    }
    // Sends a press and a release at the same point through the window's pointer handling, then
    // runs on so that the result is drawn before the next check.
    void click(ui::Point at) {
        ui::PointerEvent event;
        event.location = at;
        event.kind = ui::PointerEvent::Kind::down;
        content->pointer(event);
        event.kind = ui::PointerEvent::Kind::up;
        content->pointer(event);
        run(0.5);
    }

    // Members of this class are destroyed before those of the base, which holds the window's
    // content. That is why the destructor resets the content by hand.
    std::unique_ptr<AppLibrary> library;
};

TEST_F(PickerScene, looksRightTakesAdultSitesAlone) {
    // The adult switch is kept apart from the targets, so both have to be cleared to reach the
    // state with nothing picked.
    model->setTargets({});
    model->setBlockAdult(false);
    run(0.5);
    EXPECT_TRUE(shows("Nothing picked yet."));
    EXPECT_EQ(count("None"), 3) << "each empty row";
    {
        const auto tree = content->accessibility();
        const auto* key = tree.find("Looks right");
        ASSERT_NE(key, nullptr);
        key->perform(); // disabled with nothing picked
    }
    // Performing the disabled key must leave the flow on this step.
    EXPECT_EQ(model->currentStep(), Step::picker());

    model->setBlockAdult(true);
    run(0.5);
    EXPECT_TRUE(shows("Keeping out adult sites."));
    // Taken again after the change, because the earlier tree describes the key while it was
    // disabled.
    const auto tree = content->accessibility();
    const auto* key = tree.find("Looks right");
    ASSERT_NE(key, nullptr);
    // Haptics may have been recorded before this point, so the key is checked by the difference:
    // exactly one more.
    const std::size_t hapticsBefore = w.world.haptics.performed.size();
    key->perform();
    // The step changes during perform() itself; no time is run in between.
    EXPECT_EQ(model->currentStep(), Step::pickerReact());
    ASSERT_EQ(w.world.haptics.performed.size(), hapticsBefore + 1);
    EXPECT_EQ(w.world.haptics.performed.back(), platform::HapticPattern::generic);
}

TEST_F(PickerScene, editSheetOpensOverTheWindowAndEscapeClosesIt) {
    model->setTargets(targets({app("com.spotify.client")}));
    run(0.5);
    {
        const auto tree = content->accessibility();
        const auto* link = tree.find("Edit the list");
        ASSERT_NE(link, nullptr);
        link->perform();
    }
    // The flag is set at once by the link, but the sheet is looked for only after time has run and
    // the window has been drawn again.
    EXPECT_TRUE(model->editingList());
    run(0.5);
    ASSERT_TRUE(shows("Your first block"));
    // The sheet is 720 points wide, centred in the 980-point window, whatever the panel's place.
    const auto tree = content->accessibility();
    const auto* done = tree.find("Done");
    ASSERT_NE(done, nullptr);
    // The sheet's right edge is at 490 + 360 = 850, and the button ends 24 points inside it, at
    // 826.
    EXPECT_NEAR(done->frame.maxX(), 980 / 2.0 + 720 / 2.0 - 24, 1);

    // Edits go straight into the model: the chooser's adult switch is the model's.
    const auto* adult = tree.find("Adult");
    ASSERT_NE(adult, nullptr) << labels();
    // Uses a real click in the middle of the switch, so the sheet must also receive the pointer
    // above the panel it covers.
    click({adult->frame.midX(), adult->frame.midY()});
    EXPECT_TRUE(model->blockAdult()) << labels();

    // The sheet has to report Escape as handled, which tells the window that the key was used.
    EXPECT_EQ(content->key(ui::KeyEvent::down(ui::Key::escape)), ui::KeyResult::handled);
    run(0.5);
    EXPECT_FALSE(model->editingList());
    EXPECT_FALSE(shows("Your first block"));
    EXPECT_EQ(model->currentStep(), Step::picker()) << "closing the sheet does not leave the step";
}

TEST_F(PickerScene, doneTakesAClickWhereItIsDrawn) {
    // Opens the sheet through the model, so this test does not depend on the link in the panel.
    model->setEditingList(true);
    run(0.5);
    const auto tree = content->accessibility();
    const auto* done = tree.find("Done");
    ASSERT_NE(done, nullptr);
    const ui::Rect f = done->frame;
    // perform() would run the action wherever the button lies. A click in the middle of its
    // reported frame also checks that the frame and the area that takes the pointer agree.
    click({f.midX(), f.midY()});
    EXPECT_FALSE(model->editingList());
    EXPECT_FALSE(shows("Your first block"));
}

TEST_F(PickerScene, referencePictureWithMoreLabel) {
    // Chip widths depend on the fonts, and so does the number in the "+N more" label, so they are
    // registered before the picture is made.
    CorveFonts::registerFonts();
    const std::filesystem::path icon = w.world.files.root() / "spotify.png";
    {
        // The icon is a plain square written to the simulation's folder, so the picture needs no
        // file from outside the test.
        ui::Bitmap square(32, 32);
        square.fill(ui::Color::rgb(0.12, 0.84, 0.38));
        ASSERT_TRUE(square.savePng(icon.string()));
    }
    // Spotify is the one limited app and the 13 names that follow are blocked, which gives the
    // sentence checked below its "13 apps" and "Limiting 1 app".
    std::vector<AppRule> apps{app("com.spotify.client", AppRule::Level::limit)};
    const char* names[] = {"Discord",  "Steam",  "Netflix",    "TikTok",     "Twitch",    "Slack", "Telegram",
                           "WhatsApp", "Signal", "Epic Games", "Battle.net", "Minecraft", "Roblox"};
    for (const char* name : names) {
        const std::string id = std::string("com.example.") + name;
        // Each app goes into both the catalogue and the targets: the first gives the chip its
        // name, the second makes it appear.
        w.world.catalogue.apps.push_back({id, name, std::nullopt, "/apps/" + id + ".desktop"});
        apps.push_back(app(id));
    }
    w.world.catalogue.apps.push_back({"com.spotify.client", "Spotify", std::nullopt, "/apps/spotify.desktop"});
    w.world.catalogue.icons["com.spotify.client"] = icon;
    // The scan runs only after every app and the icon are in the catalogue, and settle() lets it
    // finish before the targets are set.
    library->load();
    w.world.settle();
    model->setTargets(targets(apps, {feed("youtube.com", "youtube"), feed("instagram.com", "instagram"),
                                     SiteRule::wholeSite("news.ycombinator.com")}));
    model->setBlockAdult(true);
    run(2);
    EXPECT_TRUE(shows("Keeping out 13 apps, 2 feeds, 1 site and adult sites. Limiting 1 app.")) << labels();
    ui::Bitmap bitmap(980, 680);
    // The scene is drawn over the dark background colour, so places it leaves unpainted still have
    // a fixed colour in the comparison.
    bitmap.fill(CorvePalette::bg.resolve(ui::ColorScheme::dark).color());
    ui::RasterRenderer().render(list, bitmap, 1);
    EXPECT_TRUE(ui::testing::matchesGolden(bitmap, "onboarding-picker-more", 8, 0.01));
}

// A new count rolls in from below over the old one leaving upward, counting up, while the words
// around it stay.
TEST_F(PickerScene, referencePictureOfARollingCount) {
    CorveFonts::registerFonts();
    // Both sets of targets use the same feed, so only the app count changes, from 2 to 3.
    const std::vector<SiteRule> sites{feed("youtube.com", "youtube")};
    model->setTargets(targets({app("a"), app("b")}, sites));
    // Lets the first sentence come to rest, so that the picture holds only the roll from 2 to 3.
    run(1);
    model->setTargets(targets({app("a"), app("b"), app("c")}, sites));
    draw(); // the first frame that shows the change
    // A short step stops the roll part of the way, with both numbers in view.
    advance(0.05);
    // The text read from the window already has the new count while the digits are still moving.
    EXPECT_TRUE(shows("Keeping out 3 apps and 1 feed.")) << labels();
    // The footer's sentence, cut from the window.
    const ui::Bitmap window = picture();
    // The cut covers x from 110 to 529 and y from 596 to 639, which lies inside the 980 by 680
    // window. Changes elsewhere in the window do not affect this picture, but moving the footer
    // does.
    ui::Bitmap footer(420, 44);
    for (int y = 0; y < footer.height(); ++y)
        for (int x = 0; x < footer.width(); ++x) footer.setPixel(x, y, window.pixel(x + 110, y + 596));
    EXPECT_TRUE(ui::testing::matchesGolden(footer, "onboarding-picker-rolling", 8, 0.01));
}

} // namespace
