#pragma once
// corve-render's `onboarding` screen: the onboarding flow over a model put on the fixture's step,
// with its answers, targets and typed lines. The model's own timed moves run on a loop and clocks
// nobody advances (but the fixture's `coldStage`), so the step stays while the views run.

#include "kit/foundation/Json.hpp"
#include "platform/sim/SimWorld.hpp"
#include "ui/view/View.hpp"

#include <memory>
#include <optional>
#include <stdexcept>

namespace corve {
class AppLibrary;
class AuthService;
class OnboardingModel;
} // namespace corve

namespace corve::render {

// The fixture's "onboarding" object names a key that is unknown or of the wrong form.
struct OnboardingFixtureError : std::runtime_error {
    using std::runtime_error::runtime_error; // the key path
};

class OnboardingScreen {
public:
    // Reads `fixture` (the "onboarding" object, or none) strictly. Signs in through `auth` (none: sign-in
    // is not configured).
    OnboardingScreen(platform::sim::SimWorld& world, AppLibrary* library, AuthService* auth,
                     const std::optional<json::Json>& fixture);
    ~OnboardingScreen();

    ui::View root() const;
    // Once the flow is on screen (it builds its path then): the fixture's step and what it shows.
    void settle();
    OnboardingModel& model() { return *model_; }

private:
    void apply(const json::Json& fixture, bool beforeShow);

    platform::sim::SimTimeline heldTimeline_;
    platform::sim::SimRunLoop held_{heldTimeline_};
    // The clocks that time those moves: they move only with the held loop.
    platform::sim::SimClocks heldClocks_{heldTimeline_};
    std::shared_ptr<OnboardingModel> model_;
    std::optional<json::Json> fixture_;
};

} // namespace corve::render
