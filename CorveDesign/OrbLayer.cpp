#include "CorveDesign/OrbLayer.hpp"

#include "CorveDesign/CorveLight.hpp"
#include "CorveDesign/resource_bundle_accessor.hpp"

#include "platform/Clocks.hpp"
#include "ui/draw/ShaderService.hpp"
#include "ui/view/AnimatableCanvas.hpp"
#include "ui/view/FrameRedraw.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/PlatformEnvironment.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <span>
#include <sstream>
#include <vector>

namespace corve {

// ---- renderer

const char* OrbRenderer::fragmentName(OrbKind kind) {
    return kind == OrbKind::canopy ? "canopyLightFragment" : "emberSunFragment";
}

double OrbRenderer::resolution(OrbKind kind, int pixelWidth, int pixelHeight) {
    if (kind != OrbKind::canopy) return 1;
    // The canopy is three wide glows over a vertical fade, each a good part of the light across:
    // what its smooth scale-up needs is pixels enough along the light, whatever its size. Some 32
    // along its shorter side keep it within a level or two of the full drawing; a window's light
    // takes an eighth per side (a sixty-fourth of the shader's work), a small card's up to a quarter.
    const int shorter = std::min(pixelWidth, pixelHeight);
    return shorter > 0 ? std::clamp(32.0 / shorter, 0.125, 0.25) : 0.25;
}

OrbUniforms OrbRenderer::reducedCanopy(const OrbUniforms& full, double share, int width, int height) {
    OrbUniforms u = full;
    u.scale = static_cast<float>(static_cast<double>(full.scale) * share);
    if (!(u.scale > 0) || width <= 0 || height <= 0) return u;
    u.params[2] = static_cast<float>(width);
    u.params[3] = static_cast<float>(height);
    return u;
}

std::optional<std::string> OrbRenderer::bundleSource(const std::string& name) {
    const DesignBundle* bundle = designResourceBundle();
    if (!bundle) return std::nullopt;
    auto path = bundle->url(name, "glsl", "Shaders");
    if (!path) return std::nullopt;
    std::ifstream in(*path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

OrbRenderer* OrbRenderer::shared() {
    static OrbRenderer* renderer = []() -> OrbRenderer* {
        ui::ShaderService* service = ui::ShaderService::shared();
        if (!service || !designResourceBundle()) return nullptr;
        return new OrbRenderer(*service, &OrbRenderer::bundleSource); // lives as long as the process
    }();
    return renderer;
}

OrbRenderer::OrbRenderer(ui::ShaderService& service, SourceLoader load) : service_(service), load_(std::move(load)) {}

std::shared_ptr<const ui::ShaderProgram> OrbRenderer::pipeline(const std::string& name) {
    if (auto found = pipelines_.find(name); found != pipelines_.end()) return found->second;
    auto vertex = load_ ? load_("orbVertex") : std::nullopt;
    auto fragment = load_ ? load_(name) : std::nullopt;
    if (!vertex || !fragment) return nullptr;
    auto program = service_.build(*vertex, *fragment);
    if (program) pipelines_.emplace(name, program);
    return program;
}

std::optional<ui::Bitmap> OrbRenderer::drawFrame(OrbKind kind, const OrbUniforms& uniforms, int pixelWidth,
                                                 int pixelHeight) {
    auto program = pipeline(fragmentName(kind));
    if (!program) return std::nullopt;
    return service_.draw(*program, std::as_bytes(std::span(&uniforms, 1)), pixelWidth, pixelHeight);
}

bool OrbRenderer::render(OrbKind kind, const OrbUniforms& uniforms, int pixelWidth, int pixelHeight,
                         platform::RunLoop& loop, std::function<void(ui::Image)> presented) {
    auto bitmap = drawFrame(kind, uniforms, pixelWidth, pixelHeight);
    if (!bitmap) return false;
    // Read back already: "presented" still goes through the run loop, never inline.
    loop.post([image = ui::Image(std::move(*bitmap)), presented = std::move(presented)] {
        if (presented) presented(image);
    });
    return true;
}

std::optional<ui::Image> OrbRenderer::renderNow(OrbKind kind, const OrbUniforms& uniforms, int pixelWidth,
                                                int pixelHeight) {
    auto bitmap = drawFrame(kind, uniforms, pixelWidth, pixelHeight);
    if (!bitmap) return std::nullopt;
    return ui::Image(std::move(*bitmap));
}

// ---- pacing

OrbLayerView::OrbLayerView(OrbKind kind, Services services)
    : kind_(kind), services_(std::move(services)), clock_(now()) {}

void OrbLayerView::update(const std::array<float, 4>& params, bool still, bool appActive) {
    if (params != params_) {
        params_ = params;
        drawFrame();
    }
    if (still != still_) {
        still_ = still;
        updateRunning();
        drawFrame();
    }
    if (appActive != appActive_) {
        appActive_ = appActive;
        updateRunning();
    }
}

void OrbLayerView::setWindow(bool inWindow, bool visible) {
    if (inWindow == inWindow_ && visible == visible_) return;
    inWindow_ = inWindow;
    visible_ = inWindow && visible;
    updateRunning();
}

void OrbLayerView::setBounds(ui::Size points, double scale) {
    bounds_ = points;
    scale_ = scale > 0 ? scale : 2;
    // Whole pixels, halves away from zero; a change draws at once, even while hidden.
    const double w = std::round(points.width * scale_), h = std::round(points.height * scale_);
    if (!(w > 0) || !(h > 0) || w > 1e6 || h > 1e6) return;
    const int width = static_cast<int>(w), height = static_cast<int>(h);
    if (width == drawnWidth_ && height == drawnHeight_) return;
    drawnWidth_ = width;
    drawnHeight_ = height;
    hasFrame_ = false;
    drawFrame();
}

double OrbLayerView::step(double frameTime, bool showsNow) {
    // A frame asked for at the due time may come a hair before it: a little slack, less than a
    // frame of the window's clock, keeps it from waiting one more frame. A clock that went back
    // starts over.
    constexpr double kSlack = 0.004;
    if (!steppedAt_ || frameTime >= *steppedAt_ + kOrbFrameInterval - kSlack || frameTime < *steppedAt_) {
        steppedAt_ = frameTime;
        drawFrame(showsNow);
    }
    return *steppedAt_ + kOrbFrameInterval;
}

ui::DrawImage OrbLayerView::drawing(ui::Rect rect) const { return ui::DrawImage{image_, rect, 1, true, scaledTo_}; }

void OrbLayerView::updateRunning() {
    running_ = inWindow_ && visible_ && appActive_ && !still_;
    clock_.setPaused(!running_, now());
    if (inWindow_ && visible_ && pendingFrame_) drawFrame();
}

void OrbLayerView::drawFrame(bool atOnce) {
    if (!(bounds_.width > 0) || !(bounds_.height > 0)) return;
    if (drawnWidth_ == 0 || drawnHeight_ == 0) return;
    if (!(inWindow_ && visible_) && hasFrame_) {
        pendingFrame_ = true;
        return;
    }
    const double t = now();
    if (inFlightSince_ && t - *inFlightSince_ < kOrbInFlightEscape) {
        pendingFrame_ = true;
        return;
    }
    pendingFrame_ = false;
    hasFrame_ = true;
    const double share = OrbRenderer::resolution(kind_, drawnWidth_, drawnHeight_);
    const int width = std::max(1, static_cast<int>(std::lround(drawnWidth_ * share)));
    const int height = std::max(1, static_cast<int>(std::lround(drawnHeight_ * share)));
    OrbUniforms u;
    u.size[0] = static_cast<float>(bounds_.width);
    u.size[1] = static_cast<float>(bounds_.height);
    u.scale = static_cast<float>(scale_);
    u.time = still_ ? kOrbStillTime : static_cast<float>(clock_.elapsed(t));
    for (size_t i = 0; i < 4; ++i) u.params[i] = params_[i];
    if (share < 1) u = OrbRenderer::reducedCanopy(u, share, width, height);
    // Shown on the frame it is drawn on: one turn of the loop, not two (drawn, then shown).
    if (atOnce && services_.renderer)
        if (auto image = services_.renderer->renderNow(kind_, u, width, height)) {
            inFlightSince_.reset();
            framePresented(std::move(*image));
            return;
        }
    bool sent = false;
    if (services_.renderer && services_.loop)
        sent = services_.renderer->render(kind_, u, width, height, *services_.loop,
                                          [weak = weak_from_this()](ui::Image image) {
                                              if (auto self = weak.lock()) self->framePresented(std::move(image));
                                          });
    inFlightSince_ = sent ? std::optional<double>(t) : std::nullopt;
}

void OrbLayerView::framePresented(ui::Image image) {
    // A frame drawn at a reduced size is handed on as it is, with the light's pixels to bring it
    // to: the window scales it up as it lays it on, and no picture of the full size is kept.
    const ui::Bitmap* bitmap = image.bitmap();
    scaledTo_.reset();
    if (bitmap && drawnWidth_ > 0 && drawnHeight_ > 0 &&
        (bitmap->width() != drawnWidth_ || bitmap->height() != drawnHeight_))
        scaledTo_ = ui::PixelSize{drawnWidth_, drawnHeight_};
    image_ = std::move(image);
    inFlightSince_.reset();
    if (onFrame) onFrame();
    if (pendingFrame_ && inWindow_ && visible_) drawFrame();
}

// ---- views

namespace {

ui::AccessibilityInfo hiddenFromAccessibility() {
    ui::AccessibilityInfo info;
    info.hidden = true;
    return info;
}

// A step of a running light on the window's frame clock. It asks for the next one itself, so that
// while only the light changes its frames go on without the window's views being drawn again.
struct OrbStep {
    std::weak_ptr<OrbLayerView> view;
    void operator()(double time) const {
        auto v = view.lock();
        if (!v || !v->isRunning()) return;
        ui::FrameRedraw::tickAfter(v->step(time, true) - time, *this);
    }
};

struct OrbLayer {
    OrbKind kind;
    std::array<float, 4> params;
    bool still;

    ui::View body(ui::Context& ctx) const {
        platform::Platform* services = ctx.env<ui::PlatformKey>();
        OrbLayerView::Services wiring;
        if (services) {
            wiring.loop = &services->runLoop;
            platform::Clocks* clocks = &services->clocks;
            wiring.uptime = [clocks] { return clocks->awakeUptime(); };
            wiring.renderer = OrbRenderer::shared();
        }
        std::shared_ptr<OrbLayerView> view = *ctx.state(std::make_shared<OrbLayerView>(kind, wiring));
        const ui::Environment& env = ctx.environment();
        const bool effectiveStill = still || env.reduceMotion;
        const bool active = env.isActive;
        const bool visible = env.isVisible;
        std::vector<double> values(params.begin(), params.end());
        // The parameters reach the drawing as on screen, so an animation of them redraws the
        // light on every step.
        return ui::AnimatableCanvas<std::vector<double>>(
                   std::move(values),
                   [view, effectiveStill, active, visible](ui::CanvasContext& c, const std::vector<double>& shown) {
                       std::array<float, 4> p{};
                       for (size_t i = 0; i < p.size() && i < shown.size(); ++i) p[i] = static_cast<float>(shown[i]);
                       const ui::Rect rect{0, 0, c.size.width, c.size.height};
                       view->onFrame = [weak = std::weak_ptr<OrbLayerView>(view),
                                        request = ui::FrameRedraw::requester(),
                                        replace = ui::FrameRedraw::liveReplacer(), rect] {
                           auto v = weak.lock();
                           if (!v) return;
                           // Only the light's own layer changes: the window lays the new frame in.
                           if (replace && !v->shownFrame.image.isNull() && !v->frame().isNull()) {
                               ui::DisplayList before, after;
                               before.add(v->shownFrame);
                               v->shownFrame = v->drawing(rect);
                               after.add(v->shownFrame);
                               replace(std::move(before), std::move(after));
                           } else if (request) {
                               request();
                           }
                       };
                       view->setWindow(ui::FrameRedraw::isDrawing(), visible);
                       view->update(p, effectiveStill, active);
                       view->setBounds(c.size, c.environment.displayScale);
                       if (view->isRunning()) {
                           // The next step draws a frame of the light and needs no drawing of
                           // the window: the frame asks for one when it arrives.
                           const double time = ui::FrameRedraw::frameTime();
                           ui::FrameRedraw::tickAfter(view->step(time) - time, OrbStep{view});
                       }
                       if (!view->frame().isNull()) {
                           // Marked as moving on its own, so that the window keeps what lies
                           // under and over it and draws only the light again.
                           ui::Layer moving;
                           moving.animates = true;
                           view->shownFrame = view->drawing(rect);
                           moving.content.add(view->shownFrame);
                           c.list.add(std::move(moving));
                       } else {
                           view->shownFrame = {};
                           // No frame yet, or no GL: the light's own gradient, never a clear card.
                           if (view->kind() == OrbKind::canopy)
                               drawLight(c.list, c.size, CorveLightSpec::canopy(), std::nullopt);
                       }
                   })
            .onDisappear([view] { view->setWindow(false, false); })
            .allowsHitTesting(false)
            .accessibility(hiddenFromAccessibility());
    }
};

} // namespace

ui::View orbLayer(OrbKind kind, const std::array<float, 4>& params, bool still) {
    return OrbLayer{kind, params, still};
}

ui::View CanopyLight::body(ui::Context&) const {
    return orbLayer(OrbKind::canopy, {static_cast<float>(intensity), static_cast<float>(speed), 0, 0}, still);
}

ui::View EmberSun::body(ui::Context&) const {
    return orbLayer(
        OrbKind::ember,
        {static_cast<float>(rise), static_cast<float>(intensity), static_cast<float>(size), horizon ? 1.f : 0.f},
        false);
}

const ui::Animation& EmberSun::sunrise() {
    static const ui::Animation curve = ui::Animation::timingCurve(0.45, 0, 0.2, 1, 1.2);
    return curve;
}

} // namespace corve
