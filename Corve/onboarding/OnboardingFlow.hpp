#pragma once
// The root of the first-run onboarding: one fixed 980 × 680 canvas with the sky and the companion
// sun behind the current step's scene, the hint and the corner link along the bottom, the music
// switch at the top right and, on the cold open, the sign-in sheet. Around it: a click moves the
// conversation where the step allows, the keys of OnboardingKeys, the window held at the canvas's
// size while the flow shows, and the finish that marks the onboarding complete.

#include "Corve/onboarding/OnboardingModel.hpp"

#include "ui/motion/Transition.hpp"
#include "ui/view/HostingWindow.hpp"
#include "ui/view/View.hpp"

#include <functional>
#include <memory>
#include <string>

namespace corve {

namespace OnboardingFlowMetrics {
inline constexpr double kWidth = 980, kHeight = 680;
inline constexpr double kConversationInset = 52;
inline constexpr double kHintBottom = 28;
inline constexpr double kLinkLeading = 24, kLinkBottom = 22;
inline constexpr double kToggleTop = 13, kToggleTrailing = 16, kToggleSide = 28;
// The borderless window's close control: a round button where the window manager puts its own.
inline constexpr double kCloseSide = 24, kCloseInset = 15, kCloseGap = 8;
inline constexpr double kColdLinkFade = 0.9;
} // namespace OnboardingFlowMetrics

inline constexpr const char* kOnboardingHint = "Click anywhere or press Return";

struct OnboardingFlow {
    // The model the flow shows; none: the flow makes the application's own on first show.
    std::shared_ptr<OnboardingModel> model;

    // The step groups.
    static bool isConversationStep(const OnboardingStep& step);
    static bool isColdStep(const OnboardingStep& step);
    static bool isDayStep(const OnboardingStep& step);
    static std::string sceneID(const OnboardingStep& step);
    static ui::Transition sceneTransition(const OnboardingStep& step, bool reduceMotion);
    static double sceneInset(const OnboardingStep& step);
    static ui::ColorScheme colorScheme(const OnboardingStep& step);
    // The sky both sky layers draw: the step's sky with the step's progress.
    static SkyState skyState(const OnboardingModel& model);
    static bool speaking(const OnboardingModel& model);

    // Coming on screen: the finish, the browsers, the path, the first step.
    static void prepare(OnboardingModel& model, platform::Platform* platform);

    ui::View body(ui::Context& ctx) const;
};

// The music switch.
struct SoundToggle {
    bool muted = false;
    bool night = true;
    std::function<void()> action;
    ui::View body(ui::Context& ctx) const;
};

// The close control of the borderless window, drawn as the desktop's own title-bar button: a
// round button with a cross, at the side where the desktop's button layout puts close.
struct WindowCloseControl {
    bool night = true;
    std::function<void()> action;
    ui::View body(ui::Context& ctx) const;
};

// Sets the hosting window up for the flow once it is on screen (borderless, not resizable,
// movable by its background, 980 × 680, centred) and gives the frame and resizing back when it
// goes.
struct OnboardingWindow {
    ui::Binding<double> titleInset;

    class Coordinator {
    public:
        // The set-up; false when there is no window.
        bool configure(ui::HostingWindow* window, const ui::Binding<double>& titleInset);
        void resizeAndCenter();
        void restore();
        ui::HostingWindow* window() const { return window_; }
        bool wasResizable() const { return wasResizable_; }

    private:
        ui::HostingWindow* window_ = nullptr;
        bool wasResizable_ = true;
        bool wasDecorated_ = true;
    };

    ui::View body(ui::Context& ctx) const;
};

} // namespace corve
