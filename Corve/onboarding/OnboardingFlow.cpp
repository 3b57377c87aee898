/*
 * Draws the whole onboarding for the model's current step and sets up the window around it. The
 * body keeps the model and its observers in state; a change to an observed property bumps a
 * revision, and the rebuild picks scene, sky, corner link and controls again. The small step tests
 * feed all of these, so a step's scene, id, inset and colour scheme have to agree. Input goes the
 * other way: clicks and links call the model. An empty background view strips the window's frame
 * after the flow appears and gives it back when it disappears.
 */
#include "Corve/onboarding/OnboardingFlow.hpp"

#include "Corve/interface/Icons.hpp"
#include "Corve/onboarding/ColdOpen.hpp"
#include "Corve/onboarding/Conversation.hpp"
#include "Corve/onboarding/NightControls.hpp"
#include "Corve/onboarding/NightLooks.hpp"
#include "Corve/onboarding/OnboardingFlowScenes.hpp"
#include "Corve/onboarding/OnboardingKeys.hpp"
#include "Corve/onboarding/OnboardingPermissions.hpp"
#include "Corve/onboarding/OnboardingSky.hpp"
#include "Corve/shell/MacModel.hpp"

#include "CorveDesign/CorveMotion.hpp"
#include "CorveDesign/CorveTypography.hpp"
#include "platform/RunLoop.hpp"
#include "ui/view/DesktopSettings.hpp"
#include "ui/view/HoverHelp.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/Views.hpp"

#include <array>
#include <utility>
#include <vector>

namespace corve {

namespace {

using Case = OnboardingStep::Case;
using namespace OnboardingFlowMetrics;

ui::Animation settle(bool reduceMotion) { return CorveMotion(CorveMotion::settle).animation(reduceMotion, false); }

// What the flow keeps between rebuilds: the model, and its observation, which rebuilds the flow.
struct FlowState {
    std::shared_ptr<OnboardingModel> model;
    std::vector<platform::Subscription> subscriptions;
    // Without this flag each rebuild would register another full set of observers.
    bool observing = false;
};

ui::View scene(const std::shared_ptr<OnboardingModel>& model) {
    const OnboardingStep& step = model->currentStep();
    // Checked before the switch because one ConversationView serves all of these steps; the switch
    // below does not list them.
    if (OnboardingFlow::isConversationStep(step)) return ui::View(ConversationView{model});
    switch (step.kind()) {
    case Case::coldOpen:
    case Case::rise: return ui::View(ColdOpenView{static_cast<int>(model->coldStage()), step.is(Case::rise)});
    // The permission is dereferenced here and in sceneID, so a primer step must carry one.
    case Case::primer: return onboardingPrimerScene(model, *step.permission());
    case Case::hardNews: return onboardingHardNewsScene(model);
    case Case::roll: return onboardingRevealScene(model, false);
    case Case::goodNews: return onboardingRevealScene(model, true);
    case Case::plan:
    case Case::closed: return onboardingPlanScene(model);
    case Case::allSet: return onboardingAllSetScene(model);
    case Case::welcomeBack: return onboardingWelcomeBackScene(model);
    default: return ui::EmptyView();
    }
}

ui::View cornerLink(const std::shared_ptr<OnboardingModel>& model) {
    std::weak_ptr<OnboardingModel> weak = model;
    const OnboardingStep& step = model->currentStep();
    // Cold steps come first, so there the account link takes the corner even if going back is
    // possible. It is in the tree from stage 0 with opacity 0 and fades in once the cold stage
    // reaches 1.
    if (OnboardingFlow::isColdStep(step))
        return ui::View(NightQuietLink{"I already have Stillwend",
                                       [weak] {
                                           if (const auto m = weak.lock()) m->alreadyHaveAccount();
                                       }})
            .opacity(model->coldStage() < 1 ? 0 : 1)
            .animation(ui::Animation::easeInOut(kColdLinkFade), model->coldStage())
            .id("cold.link");
    if (model->canGoBack())
        return ui::View(NightQuietLink{"Back",
                                       [weak] {
                                           if (const auto m = weak.lock()) m->goBack();
                                       }})
            .transition(ui::Transition::opacity())
            .id("back.link");
    return ui::EmptyView();
}

// A hint that is not shown is not read either.
ui::AccessibilityInfo hiddenUnless(bool shown) {
    ui::AccessibilityInfo info;
    info.hidden = !shown;
    return info;
}

} // namespace

// Decides three things at once: the scene view, the shared id "conversation" and the top inset. A
// new step of the conversation has to be added here; left out, it would reach the default in scene
// and show nothing.
bool OnboardingFlow::isConversationStep(const OnboardingStep& step) {
    switch (step.kind()) {
    case Case::story:
    case Case::ask:
    case Case::react:
    case Case::planActive:
    case Case::name:
    case Case::hi:
    case Case::picker:
    case Case::pickerReact:
    case Case::goal:
    case Case::goalReact:
    case Case::reviewing:
    case Case::summary: return true;
    default: return false;
    }
}

bool OnboardingFlow::isColdStep(const OnboardingStep& step) { return step.is(Case::coldOpen) || step.is(Case::rise); }

// Day steps use the light colour scheme and the day look of the sound and close controls, and the
// sun does not speak during them.
bool OnboardingFlow::isDayStep(const OnboardingStep& step) {
    return step.is(Case::plan) || step.is(Case::closed) || step.is(Case::allSet) || step.is(Case::welcomeBack);
}

// Steps with the same id count as one scene: moving from ask to react keeps "conversation", so no
// scene transition runs. Primers add the permission's id, so primers for two different permissions
// in a row are two scenes with a transition between them. Steps not named here use their case
// name.
std::string OnboardingFlow::sceneID(const OnboardingStep& step) {
    if (isConversationStep(step)) return "conversation";
    if (isColdStep(step)) return "cold";
    if (step.is(Case::plan) || step.is(Case::closed)) return "plan";
    if (step.is(Case::primer)) return "primer." + std::string(step.permission()->id());
    return std::string(OnboardingStep::caseName(step.kind()));
}

ui::Transition OnboardingFlow::sceneTransition(const OnboardingStep& step, bool reduceMotion) {
    // With reduced motion scenes only fade. Otherwise primers move sideways by 40 and the others
    // vertically, by 8 on one side and 24 on the other, each with a fade.
    if (reduceMotion) return ui::Transition::opacity();
    if (step.is(Case::primer))
        return ui::Transition::asymmetric(ui::Transition::offset(40, 0).combined(ui::Transition::opacity()),
                                          ui::Transition::offset(-40, 0).combined(ui::Transition::opacity()));
    return ui::Transition::asymmetric(ui::Transition::offset(0, 8).combined(ui::Transition::opacity()),
                                      ui::Transition::offset(0, -24).combined(ui::Transition::opacity()));
}

double OnboardingFlow::sceneInset(const OnboardingStep& step) {
    // The body takes this off the scene's height and adds it back as top padding, so the total
    // stays kHeight.
    return isConversationStep(step) ? kConversationInset : 0;
}

ui::ColorScheme OnboardingFlow::colorScheme(const OnboardingStep& step) {
    return isDayStep(step) ? ui::ColorScheme::light : ui::ColorScheme::dark;
}

SkyState OnboardingFlow::skyState(const OnboardingModel& model) {
    SkyState sky = model.sky(model.currentStep());
    sky.progress = model.progress(model.currentStep());
    return sky;
}

bool OnboardingFlow::speaking(const OnboardingModel& model) {
    return model.pendingLineID().has_value() && !isDayStep(model.currentStep());
}

// Runs when the flow appears. The browsers and the path are in place before go(0), so the start is
// made on the final path.
void OnboardingFlow::prepare(OnboardingModel& model, platform::Platform* platform) {
    // The callback keeps a bare pointer, so the platform must outlive the model. Finishing records
    // the onboarding as done and clears the after-sign-out key; with no platform nothing is
    // stored.
    model.setOnFinish([platform] {
        if (!platform) return;
        platform->defaults.setBool(MacModel::kOnboardedKey, true);
        platform->defaults.remove(MacModel::kOnboardingAfterSignOutKey);
    });
    if (platform) model.setBrowsers(installedBrowsers(platform->catalogue));
    model.setPath(model.defaultPath());
    if (auto phase = model.phasePath()) model.setPath(std::move(*phase));
    model.go(0);
}

ui::View OnboardingFlow::body(ui::Context& ctx) const {
    platform::Platform* platform = ctx.env<ui::PlatformKey>();
    const bool reduceMotion = ctx.environment().reduceMotion;
    const auto held = ctx.state<std::shared_ptr<FlowState>>(std::make_shared<FlowState>());
    // Its number is never shown; setting it is what makes the view rebuild.
    const auto revision = ctx.state<std::uint64_t>(0);
    const auto titleInset = ctx.state<double>(0);
    FlowState& flow = **held;
    // Runs until a model exists: one passed in wins, else the application's model is made from the
    // platform. With neither, the flow stays empty and tries again on the next build.
    if (!flow.model) {
        if (model)
            flow.model = model;
        else if (platform)
            flow.model = std::make_shared<OnboardingModel>(OnboardingModel::application(*platform));
        else
            return ui::EmptyView();
    }
    const std::shared_ptr<OnboardingModel> m = flow.model;
    if (!flow.observing) {
        flow.observing = true;
        const auto bump = [revision] { revision.set(*revision + 1); };
        // Walks the property values from 0 up to count, so properties must stay contiguous with
        // count last; a new one is then observed without a change here.
        for (std::size_t p = 0; p < static_cast<std::size_t>(OnboardingModel::Property::count); ++p)
            flow.subscriptions.push_back(m->observe(static_cast<OnboardingModel::Property>(p), bump));
        flow.subscriptions.push_back(m->signIn().observe(SignInPresenter::Property::mode, bump));
    }
    std::weak_ptr<OnboardingModel> weak = m;

    const OnboardingStep& step = m->currentStep();
    const SkyState sky = skyState(*m);
    const ui::Animation skyMotion = reduceMotion ? CorveAnimations{}.reduced() : CorveAnimations{}.sunrise();
    const std::string id = sceneID(step);
    const bool sheet = m->signIn().mode().has_value();
    const bool clickAdvances = m->clickAdvances();

    // Later layers are drawn over earlier ones: sky and sun at the back, then the scene, hint and
    // links, the sign-in overlay, and the controls on top.
    std::vector<ui::View> layers;
    layers.push_back(ui::View(OnboardingSkyView{sky}).animation(skyMotion, sky));
    layers.push_back(ui::View(CompanionSun{sky, speaking(*m)}).animation(skyMotion, sky));
    layers.push_back(
        ui::ZStack(ui::Alignment::top(), {scene(m)
                                              .frame(kWidth, kHeight - sceneInset(step), ui::Alignment::top())
                                              .padding(ui::Edges(ui::Edge::top), sceneInset(step))
                                              .transition(sceneTransition(step, reduceMotion))
                                              .id(id)})
            .frame(kWidth, kHeight, ui::Alignment::top())
            .animation(settle(reduceMotion), id));
    // The hint stays in place at opacity 0 so that it can fade. It takes no hits, so a click on it
    // reaches the canvas and can advance the flow.
    const ui::View hint =
        corveText(ui::Text(std::string(kOnboardingHint)),
                  CorveTextSpec(CorveTypeface::sans, 13, 18, 0, CorveWeight::regular, DynamicTypeStyle::footnote))
            .foregroundStyle(OnboardingPalette::nightTextMuted())
            .opacity(clickAdvances ? 1 : 0)
            .animation(CorveAnimations{}.settle(), clickAdvances)
            .allowsHitTesting(false)
            .accessibility(hiddenUnless(clickAdvances))
            .padding(ui::Edges(ui::Edge::bottom), kHintBottom);
    const ui::View links = ui::HStack(ui::VerticalAlignment::center, 0, {cornerLink(m), ui::Spacer()})
                               .padding(ui::EdgeInsets{0, kLinkLeading, kLinkBottom, 0});
    layers.push_back(ui::ZStack(ui::Alignment::bottom(), {hint, links})
                         .frame(ui::FrameLimits{0, std::nullopt, ui::infinity, 0, std::nullopt, ui::infinity,
                                                ui::Alignment::bottom()}));
    if (step.is(Case::coldOpen))
        layers.push_back(onboardingSignInOverlay(m, [weak] {
            if (const auto owner = weak.lock()) owner->load();
        }));
    ui::HostingWindow* window = ctx.env<ui::HostingWindowKey>();
    // In a window the flow is borderless: it draws the close control the window manager would.
    const bool closeShown = window != nullptr;
    const bool closeLeading = ui::DesktopSettings::current().closeOnLeading;
    // When the close control sits in the same corner, the sound toggle moves inward by that
    // control's width and a gap so the two do not overlap.
    const double toggleTrailing =
        closeShown && !closeLeading ? kToggleTrailing + kCloseSide + kCloseGap : kToggleTrailing;
    layers.push_back(
        ui::ZStack(ui::Alignment::topTrailing(), {ui::View(SoundToggle{m->soundMuted(), !isDayStep(step),
                                                                       [weak] {
                                                                           if (const auto owner = weak.lock())
                                                                               owner->toggleSound();
                                                                       }})
                                                      .opacity(sheet ? 0 : 1)
                                                      .padding(ui::EdgeInsets{kToggleTop, 0, 0, toggleTrailing})})
            .frame(ui::FrameLimits{0, std::nullopt, ui::infinity, 0, std::nullopt, ui::infinity,
                                   ui::Alignment::topTrailing()}));
    if (closeShown) {
        const ui::Alignment corner = closeLeading ? ui::Alignment::topLeading() : ui::Alignment::topTrailing();
        const ui::EdgeInsets inset = closeLeading ? ui::EdgeInsets{kCloseInset, kCloseInset, 0, 0}
                                                  : ui::EdgeInsets{kCloseInset, 0, 0, kCloseInset};
        layers.push_back(
            ui::ZStack(
                corner,
                {ui::View(WindowCloseControl{!isDayStep(step), [window] { window->performClose(); }}).padding(inset)})
                .frame(ui::FrameLimits{0, std::nullopt, ui::infinity, 0, std::nullopt, ui::infinity, corner}));
    }

    // The rectangle as content shape makes empty areas clickable too, so a click that no control
    // takes can advance the flow. Dragging with a threshold of 4 moves the window, which has no
    // title bar to hold.
    const ui::View canvas = ui::ZStack(std::move(layers))
                                .frame(kWidth, kHeight)
                                .clipped()
                                .contentShape(ui::Shape::rectangle())
                                .onTapGesture([weak] {
                                    if (const auto owner = weak.lock()) owner->advanceOnClick();
                                })
                                .onDrag(4,
                                        [window](const ui::DragValue&) {
                                            if (window) window->beginMove();
                                        })
                                .colorScheme(colorScheme(step));

    // The outer height is shorter by the title bar that was removed, while the canvas inside keeps
    // kHeight and is aligned at the top: an inset of 30 takes 30 off. The maximum keeps the height
    // from going negative.
    return canvas.frame(kWidth, std::max(0.0, kHeight - *titleInset), ui::Alignment::top())
        .background(ui::View(OnboardingWindow{titleInset.binding()}))
        .background(ui::View(OnboardingKeys{m}))
        .onChange<bool>(sheet,
                        [weak](const bool&, const bool&) {
                            if (const auto owner = weak.lock()) owner->signInChanged();
                        })
        .onAppear([weak, platform] {
            // Each appearance prepares the model again and sends it to step 0, also a model passed
            // in from outside.
            if (const auto owner = weak.lock()) prepare(*owner, platform);
        })
        .onDisappear([weak] {
            if (const auto owner = weak.lock()) owner->soundtrack().stop();
        });
}

ui::View SoundToggle::body(ui::Context& ctx) const {
    const auto hovering = ctx.state<bool>(false);
    std::vector<GlyphLayer> glyph{{"M2.5 6h2.2L8 3.2v9.6L4.7 10H2.5z", GlyphLayer::Style::stroke(1.4)}};
    glyph.push_back(
        muted ? GlyphLayer{"M10.5 6l4 4M14.5 6l-4 4", GlyphLayer::Style::stroke(1.4)}
              : GlyphLayer{"M10.5 5.8a3 3 0 0 1 0 4.4M12.3 4a5.6 5.6 0 0 1 0 8", GlyphLayer::Style::stroke(1.4)});
    const ui::View label =
        ui::View(Glyph{std::move(glyph), 16, 14, ui::Color::clear()})
            .foregroundStyle(night ? OnboardingPalette::nightTextMuted() : OnboardingPalette::inkMuted())
            .opacity(*hovering ? 1 : 0.8)
            .animation(CorveAnimations{}.press(), *hovering)
            .frame(kToggleSide, kToggleSide)
            .contentShape(ui::Shape::rectangle());
    // The label names the present state, while the hover help names what a click will do.
    ui::AccessibilityInfo info;
    info.label = muted ? "Sound off" : "Sound on";
    info.hint = "Turns the music on or off";
    return ui::hoverHelp(
        ui::Button(label, action).accessibility(info).onHover([hovering](bool inside) { hovering.set(inside); }),
        muted ? "Turn sound on" : "Turn sound off");
}

ui::View WindowCloseControl::body(ui::Context& ctx) const {
    const auto hovering = ctx.state<bool>(false);
    const ui::Color ink = night ? OnboardingPalette::nightTextMuted() : OnboardingPalette::inkMuted();
    ui::StrokeStyle stroke;
    stroke.width = 1.5;
    stroke.cap = ui::LineCap::round;
    const auto cross = [](const ui::Rect& r) {
        ui::Path path;
        path.moveTo({r.minX(), r.minY()});
        path.lineTo({r.maxX(), r.maxY()});
        path.moveTo({r.maxX(), r.minY()});
        path.lineTo({r.minX(), r.maxY()});
        return path;
    };
    // The ellipse as content shape keeps the square's corners, outside the round button, from
    // reacting.
    const ui::View label = ui::ZStack({ui::Circle().fill(ink.withAlpha(*hovering ? 0.28 : 0.16)),
                                       ui::PathShape(cross).stroke(ink, stroke).frame(8, 8)})
                               .frame(kCloseSide, kCloseSide)
                               .animation(CorveAnimations{}.press(), *hovering)
                               .contentShape(ui::Shape::ellipse());
    ui::AccessibilityInfo info;
    info.label = "Close";
    return ui::Button(label, action).accessibility(info).onHover([hovering](bool inside) { hovering.set(inside); });
}

// Call it once for each restore: a second call would record the already changed window as its
// former state, and restore would then leave it fixed and without a frame. False means there was
// no window and nothing was changed.
bool OnboardingWindow::Coordinator::configure(ui::HostingWindow* window, const ui::Binding<double>& titleInset) {
    if (!window) return false;
    // Read while the frame is still on, since removing it below may change the height of the title
    // bar.
    titleInset.set(std::max(0.0, window->titleBarHeight()));
    window_ = window;
    wasResizable_ = window->isResizable();
    wasDecorated_ = window->isDecorated();
    // Fixed at the onboarding's size before the frame goes: a desktop that maps the window anew
    // without its frame (Wayland) sizes it then, and may answer a later resize with the old size.
    window->setResizable(false);
    window->setContentSize({OnboardingFlowMetrics::kWidth, OnboardingFlowMetrics::kHeight});
    window->setDecorated(false);
    window->setMovableByBackground(true);
    return true;
}

// Sets the size again now that the frame is gone, then centres, which needs the final size. After
// a restore window_ is null and this does nothing.
void OnboardingWindow::Coordinator::resizeAndCenter() {
    if (!window_) return;
    window_->setContentSize({OnboardingFlowMetrics::kWidth, OnboardingFlowMetrics::kHeight});
    window_->center();
}

void OnboardingWindow::Coordinator::restore() {
    if (!window_) return;
    // Gives back only what was there: a window that was fixed or frameless before stays so. The
    // size is left as it is, and clearing window_ makes a second call do nothing.
    if (wasResizable_) window_->setResizable(true);
    if (wasDecorated_) window_->setDecorated(true);
    window_->setMovableByBackground(false);
    window_ = nullptr;
}

ui::View OnboardingWindow::body(ui::Context& ctx) const {
    const auto coordinator = ctx.state<std::shared_ptr<Coordinator>>(std::make_shared<Coordinator>());
    ui::HostingWindow* window = ctx.env<ui::HostingWindowKey>();
    platform::Platform* platform = ctx.env<ui::PlatformKey>();
    const std::shared_ptr<Coordinator> c = *coordinator;
    const ui::Binding<double> inset = titleInset;
    // The window is set up on the next turn, and sized and centred on the turn after.
    return ui::EmptyView()
        .onAppear([c, window, platform, inset] {
            // Without a platform there is no run loop to post to, so both steps run at once.
            if (!platform) {
                if (c->configure(window, inset)) c->resizeAndCenter();
                return;
            }
            // The tasks share ownership of the coordinator, so it is still there when they run; if
            // the window is restored between the two, the second finds none and does nothing.
            platform->runLoop.post([c, window, platform, inset] {
                if (c->configure(window, inset)) platform->runLoop.post([c] { c->resizeAndCenter(); });
            });
        })
        .onDisappear([c] { c->restore(); });
}

} // namespace corve
