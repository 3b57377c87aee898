/*
 * Feeds the status item and builds the popover under it. The label functions work out the icon
 * variant and the countdown from the model, and the updater compares them with what it handed over
 * last before it calls its sink. The popover's body chooses one state block, adds the statistics
 * while the model is running and closes with the footer. Clicks leave through the navigator and
 * the supplied actions, both borrowed as raw pointers. The observation reports model changes
 * through one callback and holds a separate clock subscription, which its readers switch on and
 * off.
 */
#include "Corve/shell/MenuBar.hpp"

#include "Corve/dashboard/DashboardTexts.hpp"
#include "Corve/interface/ButtonStyles.hpp"
#include "Corve/interface/PathData.hpp"
#include "Corve/shell/MacModel.hpp"
#include "Corve/shell/MenuBarBlocks.hpp"
#include "Corve/shell/ShellEnvironment.hpp"
#include "CorveDesign/CorveColors.hpp"
#include "CorveDesign/CorveTypography.hpp"
#include "kit/engine/StatusTexts.hpp"
#include "platform/Platform.hpp"
#include "ui/qt/host/HostWindow.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/Views.hpp"

namespace corve {

namespace {

CorveTextSpec spec(double size, double lineHeight, CorveWeight weight) {
    return CorveTextSpec(CorveTypeface::sans, size, lineHeight, 0, weight);
}

// A design colour pair at another opacity on both sides.
ui::Style faded(const CorveColorPair& pair, double opacity) {
    // Works on a copy, so the shared palette entry keeps its own opacity. The alpha is replaced,
    // not multiplied: 0.08 gives exactly 0.08 whatever the pair had before.
    CorveColorPair out = pair;
    out.light.alpha = opacity;
    out.dark.alpha = opacity;
    return out.color();
}

// The 1-point line across the top of the statistics and the footer.
ui::View withHairline(ui::View content) {
    // An overlay lies over the content, so the line adds no height to the block. Its width is left
    // open to follow the content.
    return content.overlay(ui::Rectangle().fill(faded(CorvePalette::text, 0.08)).frame(std::nullopt, 1),
                           ui::Alignment::top());
}

ui::View footerButton(const std::string& title, CorveWeight weight, ui::Style color, std::function<void()> action) {
    return ui::Button(corveText(ui::Text(title), spec(13, 18, weight))
                          .foregroundStyle(std::move(color))
                          .padding(ui::Edges::horizontal(), 10)
                          .frame(std::nullopt, 30),
                      std::move(action), QuietButtonStyle{});
}

// The day's statistics: the same figures make the same rows.
struct PopoverStats {
    // These are finished texts, not durations. If usage grows but its formatted text stays the
    // same, two values still compare equal.
    std::vector<MenuBarPopover::Stat> rows;
    ui::View body(ui::Context&) const {
        const CorveColors colors;
        std::vector<ui::View> shown;
        for (const MenuBarPopover::Stat& stat : rows)
            shown.push_back(MenuBarPopover::statRow(
                stat.label, ui::Text(stat.value).foregroundStyle(stat.ember ? colors.ember() : colors.text())));
        return withHairline(ui::VStack(ui::HorizontalAlignment::center, 10.0, std::move(shown))
                                .padding(ui::Edges::vertical(), 14)
                                .padding(ui::Edges::horizontal(), 16));
    }
    friend bool operator==(const PopoverStats&, const PopoverStats&) = default;
};

// "Open Stillwend" and "Quit": what they do depends on the navigator and the actions alone.
struct PopoverFooter {
    // Both pointers are borrowed and must outlive the footer and its buttons. Equality compares
    // addresses, so new functions put into the same actions object do not make two footers differ.
    Navigator* navigator = nullptr;
    const MenuBarActions* actions = nullptr;
    ui::View body(ui::Context&) const {
        const CorveColors colors;
        // The closures run on a later click, when this value may be gone, so they capture copies
        // of the pointers rather than `this`.
        Navigator* nav = navigator;
        const MenuBarActions* acts = actions;
        ui::View openButton = footerButton("Open Stillwend", CorveWeight::bold, colors.text(),
                                           [nav, acts] { MenuBarPopover::openMain(nav, acts, std::nullopt); });
        ui::View quitButton = footerButton("Quit", CorveWeight::regular, colors.textMuted(), [acts] {
            // Looked up at the click, so a quit function set after the view was built still
            // counts. Without one the button does nothing.
            if (acts && acts->quit) acts->quit();
        });
        return withHairline(ui::HStack({openButton, ui::Spacer(), quitButton}).padding(8));
    }
    friend bool operator==(const PopoverFooter&, const PopoverFooter&) = default;
};

} // namespace

// MARK: - Label

bool MenuBarLabel::onBreak(const MacModel& model) {
    // Without a current session there is no break, so the result is false and the whole arch is
    // shown.
    const auto session = model.currentSession();
    return session && model.status(*session).kind == RuleStatus::Kind::onBreak;
}

const ui::Path& MenuBarLabel::icon(bool onBreak) { return cachedSVGPath(iconPath(onBreak)); }

std::optional<std::string> MenuBarLabel::countdown(const MacModel& model, bool switchedOn) {
    if (!switchedOn) return std::nullopt;
    const auto session = model.currentSession();
    if (!session) return std::nullopt;
    // A status without a time of change has nothing to count down to. It gives no text, just as a
    // switched-off countdown or a missing session does.
    const auto end = model.status(*session).changesAt();
    if (!end) return std::nullopt;
    return Countdown::textUntil(*end, model.clock());
}

bool MenuBarLabel::countdownSwitchedOn(const platform::Platform& platform) {
    return platform.defaults.boolValue(kCountdownKey).value_or(true);
}

void MenuBarLabelUpdater::update(const MacModel& model, bool countdownOn, ui::Appearance appearance) {
    const bool variant = MenuBarLabel::onBreak(model);
    // Both remembered values start empty, so the first update hands over an icon in any case.
    // After that a break that begins sends the broken arch once, and further updates during it
    // send nothing unless the appearance changes.
    if (variant_ != variant || appearance_ != appearance) {
        variant_ = variant;
        appearance_ = appearance;
        if (sink_.setIcon) sink_.setIcon(MenuBarLabel::icon(variant), appearance);
    }
    std::string text = MenuBarLabel::countdown(model, countdownOn).value_or(std::string());
    // Having no value yet differs from holding an empty text, so the first update sets the tooltip
    // even without a countdown. When a session ends, the empty text replaces the last countdown.
    if (toolTip_ != text) {
        toolTip_ = text;
        if (sink_.setToolTip) sink_.setToolTip(*toolTip_);
    }
}

// MARK: - Popover

void MenuBarPopover::openMain(Navigator* navigator, const MenuBarActions* actions, std::optional<Screen> screen) {
    // Without a screen the navigator keeps its present selection. A missing navigator or action
    // skips that step alone.
    if (screen && navigator) navigator->setScreen(*screen);
    if (actions && actions->openMain) actions->openMain();
}

ui::View MenuBarPopover::statRow(const std::string& label, ui::View value) {
    // The two texts differ in size, 13 and 15 points, so they are aligned on their baselines. The
    // label can contain the user's goal and is therefore held to one line.
    return ui::HStack(ui::VerticalAlignment::firstTextBaseline, std::nullopt,
                      {corveText(ui::Text(label), spec(13, 18, CorveWeight::regular))
                           .foregroundStyle(CorveColors().textMuted())
                           .lineLimit(1),
                       ui::Spacer(), corveText(std::move(value), spec(15, 20, CorveWeight::bold))});
}

std::vector<MenuBarPopover::Stat> MenuBarPopover::stats(const MacModel& model) {
    std::vector<Stat> rows;
    rows.push_back({"Screen time today", durationText(model.usage().total()), false});
    // The comparison is strict: 30 seconds leave the row out, 31 show it. A missing value is ruled
    // out before it is read.
    if (const auto back = model.givenBackToday(); back && *back > kGivenBackThreshold)
        rows.push_back({"Given back vs your usual", durationText(*back), true});
    const auto goal = model.goal();
    // The goal, when there is one, goes into the label: "Thesis" becomes "Thesis, this week".
    rows.push_back({goal ? *goal + ", this week" : "Focus this week", durationText(model.focusThisWeek()), false});
    return rows;
}

ui::View MenuBarPopover::background() {
    const auto shape = [] { return ui::RoundedRectangle(kCornerRadius); };
    const CorveColorPair fill{CorveRGBA(0xFFFFFF, 0.74), CorveRGBA(0x16211C, 0.74)};
    const CorveColorPair line{CorveRGBA(0xD8DFD7, 0.6), CorveRGBA(0x25322C, 0.6)};
    ui::StrokeStyle hairline;
    hairline.width = 0.5;
    return shape().fill(fill.color()).overlay(shape().strokeBorder(line.color(), hairline));
}

bool MenuBarPopover::isQuitShortcut(const ui::KeyEvent& event) {
    // Repeats are ignored, so holding the keys down asks once. Both letter cases count because
    // Caps Lock changes the text, while the modifiers must match exactly: with Shift held as well
    // it is not the shortcut.
    return event.phase == ui::KeyEvent::Phase::down && !event.isRepeat && event.key == ui::Key::character &&
           (event.text == "q" || event.text == "Q") && event.modifiers == ui::Modifiers(ui::Modifiers::command);
}

ui::View MenuBarPopover::body(ui::Context& ctx) const {
    MacModel* model = ctx.env<ModelKey>();
    platform::Platform* platform = ctx.env<ui::PlatformKey>();
    Navigator* navigator = ctx.env<NavigatorKey>();
    // From here on the navigator is not null. The model, the platform and the actions may still
    // be.
    if (!navigator) navigator = &Navigator::shared();
    const MenuBarActions* actions = ctx.env<MenuBarActionsKey>();
    const OpenMain open = [navigator, actions](std::optional<Screen> screen) {
        MenuBarPopover::openMain(navigator, actions, screen);
    };

    // 1. The state block.
    ui::View block;
    // A missing model counts as not running. This flag therefore guards the places below that
    // dereference the model, the statistics included.
    const bool running = model && model->isRunning();
    const auto session = running ? model->currentSession() : std::nullopt;
    if (!running) {
        // Without a platform the user counts as not onboarded, and the block offers to finish the
        // setup.
        const bool onboarded = platform && platform->defaults.boolValue(MacModel::kOnboardedKey).value_or(false);
        block = OffBlock{open, onboarded};
    } else if (!session) {
        block = IdleBlock{open};
    } else if (const RuleStatus status = model->status(*session);
               status.kind == RuleStatus::Kind::onBreak && status.changesAt()) {
        // Reached only with an end time, which the break block needs for its countdown, its bar
        // and its closing sentence.
        block = BreakBlock{*session, *status.changesAt()};
    } else {
        // Also takes a break that has no end time, since the condition above asks for both.
        block = StillwendBlock{*session, open};
    }
    std::vector<ui::View> parts{block};

    // 2. The statistics, while enforcement runs.
    if (running) parts.push_back(PopoverStats{stats(*model)});

    // 3. The footer.
    parts.push_back(PopoverFooter{navigator, actions});

    // Clipped to the panel's rounded shape, as the popover window masks its content.
    return ui::VStack(ui::HorizontalAlignment::center, 0.0, std::move(parts))
        .frame(kWidth, std::nullopt)
        .clipShape(ui::Shape::roundedRectangle(kCornerRadius))
        .background(background())
        .background(PopoverWindow{});
}

ui::View PopoverWindow::body(ui::Context&) const {
    return ui::RoundedRectangle(MenuBarPopover::kCornerRadius).fill(CorveColors().bg());
}

void PopoverWindow::configure(ui::qt::HostWindow* window) {
    if (!window) return;
    window->setCornerRadius(MenuBarPopover::kCornerRadius);
    // Opaque without a compositing manager: the corners' rim blends with the panel's own ground.
    const CorveColorPair ground = CorvePalette::bg;
    // Just red, green and blue are passed on, so any alpha in the palette pair is left out.
    window->setGround(ui::Color::rgb(ground.light.red, ground.light.green, ground.light.blue),
                      ui::Color::rgb(ground.dark.red, ground.dark.green, ground.dark.blue));
    window->setTitle(std::string(MenuBarLabel::kAccessibilityName));
}

// MARK: - Observation

MenuBarObservation::MenuBarObservation(MacModel& model, const platform::Platform& platform,
                                       std::function<void()> onChange)
    : model_(model), onChange_(std::move(onChange)) {
    // The callbacks hold `this`, which is why the class cannot be copied and keeps the
    // subscriptions as members that end with it.
    auto changed = [this] {
        if (onChange_) onChange_();
    };
    using P = MacModel::Property;
    for (auto property : {P::state, P::history, P::isRunning, P::now, P::usage})
        subscriptions_.push_back(model_.observe(property, changed));
    subscriptions_.push_back(platform.defaults.observe(MacModel::kOnboardedKey, changed));
    readers_->setOnChange([this](bool reading) { setTicking(reading); });
}

// The popover's views may outlive the observation and still report going away.
MenuBarObservation::~MenuBarObservation() { readers_->setOnChange(nullptr); }

void MenuBarObservation::setTicking(bool ticking) {
    // A repeated report changes nothing, so there is at most one clock subscription at a time.
    if (ticking == isTicking()) return;
    if (!ticking) {
        // Assigning an empty subscription lets go of the held one, and `isTicking` then reads
        // false.
        clock_ = platform::Subscription();
        return;
    }
    // A new second is the `Ticking` views' alone: they evaluate again, the popover does not.
    clock_ = model_.observe(MacModel::Property::clock, [this] { readers_->tick(); });
}

} // namespace corve
