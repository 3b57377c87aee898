#pragma once
// The two animated orb lights drawn by shaders (CanopyLight, EmberSun), the view state that
// paces their frames, and the shared renderer that draws one frame offscreen.
//
// Pacing: a light animates only while its window is visible, the window is active and the
// light is not still (reduce motion makes it still); otherwise its clock pauses and it draws
// only when its parameters, stillness or pixel size change. At most one frame is in flight;
// one whose presentation never comes stops blocking after a second. 15 frames a second, on the
// times of the window's frames (never the wall clock, so that stepped frames step it): the
// lights drift slowly enough that each frame moves them by less than a level of colour. Each
// frame that arrives has its window drawn again at once; a step of the window's frame clock hands
// its frame over within the step, so that the frame it steps on shows it. A light that is all soft glow is drawn
// at an eighth of its pixels per side and handed to the window so, to be scaled up as it is laid
// on, which looks the same; the sun, whose rim is sharp, at all of them. Until its first frame,
// and without GL, the canopy light shows its own still gradient.

#include "CorveDesign/OrbTimeline.hpp"

#include "platform/RunLoop.hpp"
#include "ui/draw/DisplayList.hpp"
#include "ui/draw/Paint.hpp"
#include "ui/motion/Animation.hpp"
#include "ui/view/View.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace ui {
class ShaderService;
class ShaderProgram;
} // namespace ui

namespace corve {

enum class OrbKind : std::uint8_t { canopy, ember };

// The shaders' uniform block, std140: size at 0, scale at 8, time at 12, params at 16.
struct OrbUniforms {
    float size[2] = {0, 0}; // points
    float scale = 1;        // pixels per point
    float time = 0;         // seconds of animation
    float params[4] = {0, 0, 0, 0};
};
static_assert(sizeof(OrbUniforms) == 32);
static_assert(offsetof(OrbUniforms, scale) == 8 && offsetof(OrbUniforms, time) == 12 &&
              offsetof(OrbUniforms, params) == 16);

inline constexpr double kOrbFrameInterval = 1.0 / 15; // frames a second while running: 15
inline constexpr double kOrbInFlightEscape = 1;       // a frame never presented stops blocking after this
inline constexpr float kOrbStillTime = 12;            // the time a still light is drawn at

// Draws one frame of `pixelWidth` × `pixelHeight`; true when a frame went out, and then
// `presented` runs once with it on a later turn of `loop` (never inside the call).
class OrbDrawing {
public:
    virtual ~OrbDrawing() = default;
    virtual bool render(OrbKind kind, const OrbUniforms& uniforms, int pixelWidth, int pixelHeight,
                        platform::RunLoop& loop, std::function<void(ui::Image)> presented) = 0;
    // The same frame handed back at once, for a caller that shows it on the frame it is drawn in;
    // none when this drawing cannot (then render()).
    virtual std::optional<ui::Image> renderNow(OrbKind /*kind*/, const OrbUniforms& /*uniforms*/, int /*pixelWidth*/,
                                               int /*pixelHeight*/) {
        return std::nullopt;
    }
};

// The shared renderer: the shader service and one program per fragment file of the design
// bundle's Shaders/ ("orbVertex", "canopyLightFragment", "emberSunFragment"), built on first use
// and kept; a build that fails is not kept, so the next frame tries again.
class OrbRenderer : public OrbDrawing {
public:
    // The GLSL source of a shader by name; none when missing.
    using SourceLoader = std::function<std::optional<std::string>(const std::string& name)>;

    // The process's renderer; none when the GPU service cannot start (then no orb is drawn).
    static OrbRenderer* shared();
    OrbRenderer(ui::ShaderService& service, SourceLoader load);

    static const char* fragmentName(OrbKind kind);
    // The share of the light's pixels per side that its frames are drawn at; below 1 the window
    // scales them up softly (`ui::SoftScaleUp`).
    static double resolution(OrbKind kind, int pixelWidth, int pixelHeight);
    // The canopy's `full` for a frame of `width` × `height` pixels drawn at `share` of the light's
    // pixels per side: its scale times the share, and the frame's pixels as the last two params,
    // so that the frame spans the whole light also where the light's pixels do not divide evenly
    // (else it would be stretched by up to half a pixel of the frame when scaled up).
    static OrbUniforms reducedCanopy(const OrbUniforms& full, double share, int width, int height);
    // Sources from the design bundle's Shaders/ folder.
    static std::optional<std::string> bundleSource(const std::string& name);

    ui::ShaderService& service() { return service_; }
    std::shared_ptr<const ui::ShaderProgram> pipeline(const std::string& fragmentName);
    std::size_t pipelineCount() const { return pipelines_.size(); }

    // One frame now, read back (none when the program or the size is unusable).
    std::optional<ui::Bitmap> drawFrame(OrbKind kind, const OrbUniforms& uniforms, int pixelWidth, int pixelHeight);
    bool render(OrbKind kind, const OrbUniforms& uniforms, int pixelWidth, int pixelHeight, platform::RunLoop& loop,
                std::function<void(ui::Image)> presented) override;
    std::optional<ui::Image> renderNow(OrbKind kind, const OrbUniforms& uniforms, int pixelWidth,
                                       int pixelHeight) override;

private:
    ui::ShaderService& service_;
    SourceLoader load_;
    std::unordered_map<std::string, std::shared_ptr<const ui::ShaderProgram>> pipelines_;
};

// The state behind one light on screen: its clock, its frame state and its latest frame.
class OrbLayerView : public std::enable_shared_from_this<OrbLayerView> {
public:
    struct Services {
        platform::RunLoop* loop = nullptr;
        std::function<double()> uptime; // seconds, monotonic (the awake uptime)
        OrbDrawing* renderer = nullptr; // none: the light stays clear
    };
    OrbLayerView(OrbKind kind, Services services);

    // The light's values: a change of parameters draws; a change of stillness or of the
    // window's active state starts or pauses the animation.
    void update(const std::array<float, 4>& params, bool still, bool appActive);
    // Into a window (visible or not) or out of one.
    void setWindow(bool inWindow, bool visible);
    // The view's size in points and its window's pixels per point.
    void setBounds(ui::Size points, double scale);
    // A frame of the window drawn at `frameTime` (the window's frame clock) while running: a new
    // light frame once `kOrbFrameInterval` has passed since the last one so drawn. Returns when
    // the next one is due. `showsNow`: the window shows a frame drawn on this step on this same
    // frame (a step of the window's frame clock, outside its drawing), so the frame is handed over
    // at once where the renderer can, not on a later turn of the loop.
    double step(double frameTime, bool showsNow = false);

    OrbKind kind() const { return kind_; }
    bool isRunning() const { return running_; }
    // The latest frame as drawn: at a share of the light's pixels, or at all of them.
    const ui::Image& frame() const { return image_; }
    // The latest frame as laid into a drawing of the window over `rect`: scaled up to the light's
    // pixels when it was drawn at fewer.
    ui::DrawImage drawing(ui::Rect rect) const;
    const OrbClock& clock() const { return clock_; }
    bool pendingFrame() const { return pendingFrame_; }
    // Called when a new frame has arrived (to draw the window again).
    std::function<void()> onFrame;
    // The frame last laid into a drawing of the window (no image while the light showed none).
    ui::DrawImage shownFrame;

private:
    void drawFrame(bool atOnce = false);
    void updateRunning();
    void framePresented(ui::Image image);
    double now() const { return services_.uptime ? services_.uptime() : 0; }

    OrbKind kind_;
    Services services_;
    std::array<float, 4> params_{0, 0, 0, 0};
    bool still_ = false;
    bool appActive_ = true;
    bool inWindow_ = false;
    bool visible_ = false;
    bool running_ = false;
    OrbClock clock_;
    bool pendingFrame_ = false;
    int drawnWidth_ = 0, drawnHeight_ = 0;
    ui::Size bounds_;
    double scale_ = 2;
    bool hasFrame_ = false;
    std::optional<double> inFlightSince_;
    std::optional<double> steppedAt_; // frame time of the last step that drew
    ui::Image image_;
    std::optional<ui::PixelSize> scaledTo_; // the light's pixels, when image_ has fewer
};

// The moving canopy light behind the windows. Animating `intensity` redraws on every step.
struct CanopyLight {
    double intensity = 1;
    double speed = 1;
    bool still = false;
    ui::View body(ui::Context& ctx) const;
};

// A sun whose rise, intensity and size the screens animate together.
struct EmberSun {
    double rise = 0;
    double intensity = 1;
    double size = 1;
    bool horizon = false;
    ui::View body(ui::Context& ctx) const;
    // The curve screens drive it with: control points (0.45, 0), (0.2, 1) over 1.2 s.
    static const ui::Animation& sunrise();
};

// The light of `kind` with `params` as a view (what both lights' bodies give).
ui::View orbLayer(OrbKind kind, const std::array<float, 4>& params, bool still);

} // namespace corve
