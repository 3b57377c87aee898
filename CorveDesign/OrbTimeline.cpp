#include "CorveDesign/OrbTimeline.hpp"

#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/Views.hpp"

#include <memory>

namespace corve {

void OrbClock::setPaused(bool paused, double now) {
    if (paused) {
        if (!pausedAt) pausedAt = now;
        return;
    }
    if (pausedAt) {
        start += now - *pausedAt;
        pausedAt.reset();
    }
}

double OrbClock::elapsed(double now) const { return pausedAt.value_or(now) - start; }

namespace {

// Kept with the reader's identity: the callback of the latest evaluation and the last report.
struct ReaderState : std::enable_shared_from_this<ReaderState> {
    std::function<void(bool)> onChange;
    std::optional<bool> reported;
    platform::RunLoop* loop = nullptr;

    void report(bool visible) {
        if (reported == visible) return;
        reported = visible;
        if (!loop) return;
        // Always a later turn; the callback is the one current when the report goes out.
        loop->post([self = shared_from_this(), visible] {
            if (self->onChange) self->onChange(visible);
        });
    }
};

} // namespace

ui::View WindowOcclusionReader::body(ui::Context& ctx) const {
    std::shared_ptr<ReaderState> state = *ctx.state(std::make_shared<ReaderState>());
    state->onChange = onChange;
    platform::Platform* services = ctx.env<ui::PlatformKey>();
    state->loop = services ? &services->runLoop : nullptr;
    state->report(ctx.environment().isVisible);
    // Out of the window: report false once; the state then goes with the identity.
    return ui::Canvas([](ui::CanvasContext&) {}).onDisappear([state] { state->report(false); });
}

} // namespace corve
