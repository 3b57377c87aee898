#include "Corve/enforcement/BlockHostWindow.hpp"

#include "ui/qt/host/Desktop.hpp"
#include "ui/qt/host/HostWindow.hpp"
#include "ui/view/DesktopSettings.hpp"
#include "ui/view/ViewWindowContent.hpp"

#include <utility>

namespace corve {

// A window's content that a new view tree can replace while the window stays.
class SwappableContent final : public ui::WindowContent {
public:
    void replace(ui::View root) {
        current_ = std::make_shared<ui::ViewWindowContent>(std::move(root));
        current_->setNeedsDisplay = [this] { setNeedsDisplay(); };
        current_->environmentChanged(environment_);
        setNeedsDisplay();
    }

    ui::DisplayList draw(ui::Size size, double time) override {
        return current_ ? current_->draw(size, time) : ui::DisplayList();
    }
    bool isAnimating(double time) const override { return current_ && current_->isAnimating(time); }
    bool pointer(const ui::PointerEvent& event) override { return current_ && current_->pointer(event); }
    ui::KeyResult key(const ui::KeyEvent& event) override {
        return current_ ? current_->key(event) : ui::KeyResult::ignored;
    }
    void composing(const std::string& text) override {
        if (current_) current_->composing(text);
    }
    void commitText(const std::string& text) override {
        if (current_) current_->commitText(text);
    }
    void environmentChanged(const ui::WindowEnvironment& environment) override {
        environment_ = environment;
        if (current_) current_->environmentChanged(environment);
    }
    ui::AccessibilityElement accessibility() const override {
        return current_ ? current_->accessibility() : ui::AccessibilityElement();
    }

private:
    std::shared_ptr<ui::ViewWindowContent> current_;
    ui::WindowEnvironment environment_;
};

namespace {
ui::Rect toUI(const platform::Rect& r) { return {r.x, r.y, r.width, r.height}; }
platform::Rect fromUI(const ui::Rect& r) { return {r.minX(), r.minY(), r.width(), r.height()}; }
} // namespace

BlockHostWindow::BlockHostWindow(platform::RunLoop& runLoop, const platform::Rect& initial,
                                 platform::PanelHost* panelHost)
    : content_(std::make_shared<SwappableContent>()), panelHost_(panelHost), title_("Stillwend"), frame_(initial) {
    ui::qt::WindowOptions options;
    options.kind = ui::qt::WindowKind::panel;
    options.title = "Stillwend";
    host_ = std::make_unique<ui::qt::HostWindow>(runLoop, options, content_);
    host_->setFrame(toUI(initial));
}

BlockHostWindow::~BlockHostWindow() = default;

void BlockHostWindow::setContent(ui::View root) { content_->replace(std::move(root)); }
void BlockHostWindow::setTitle(const std::string& title) {
    host_->setTitle(title);
    title_ = title;
    if (isVisible()) presentToHost();
}
void BlockHostWindow::setFrame(const platform::Rect& frame) {
    frame_ = frame;
    // Where the desktop places the panel, the frame only chooses the output: a size asked of the
    // toolkit while the panel is up reaches the desktop as the window's own resize and fights the
    // full screen (sway then dropped it at times, leaving a floating panel).
    if (!panelHost_ || !isVisible()) host_->setFrame(toUI(frame));
    if (isVisible()) presentToHost();
}
platform::Rect BlockHostWindow::frame() const { return panelHost_ ? frame_ : fromUI(host_->frame()); }
void BlockHostWindow::setAlpha(double alpha) { host_->setOpacity(alpha); }
void BlockHostWindow::fade(double to, double duration, std::function<void()> done) {
    host_->fade(to, duration, std::move(done));
}
void BlockHostWindow::orderFront() {
    // The toolkit's show asks for the normal state: on a panel the desktop holds full screen, that
    // is a request to leave the full screen, which the desktop carries out whenever it comes after
    // the hold was applied. Once up, the desktop keeps the panel in front.
    if (!panelHost_ || !host_->isShown()) host_->show();
    host_->setNeedsDisplay();
    presentToHost();
}
void BlockHostWindow::orderOut() {
    if (panelHost_) panelHost_->withdraw();
    host_->hide();
}
bool BlockHostWindow::isVisible() const { return host_->isShown(); }
void BlockHostWindow::makeKey() {
    host_->makeKey();
    presentToHost();
}
// The desktop finds the window by this process and its title, and waits for it if it is not up yet.
void BlockHostWindow::presentToHost() {
    if (panelHost_) panelHost_->present(title_, frame_);
}
bool BlockHostWindow::isKey() const { return host_->isKey(); }
// High priority: it interrupts what the reader is saying.
void BlockHostWindow::announce(const std::string& text) { host_->announce(text, true); }
void BlockHostWindow::setKeyMonitor(std::function<bool(const ui::KeyEvent&)> monitor) {
    host_->setKeyMonitor(std::move(monitor));
}

std::unique_ptr<BlockWindow> BlockHostDesktop::makeWindow(const platform::Rect& initial) {
    auto window = std::make_unique<BlockHostWindow>(runLoop_, initial, panelHost_);
    window_ = window.get();
    return window;
}

bool BlockHostDesktop::isApplicationActive() const { return ui::qt::applicationIsActive(); }

void BlockHostDesktop::activateApplication() {
    // An application is active on X11 when one of its windows is: the panel asks for it.
    if (window_) window_->makeKey();
}

platform::Subscription BlockHostDesktop::onApplicationActivated(std::function<void()> callback) {
    return ui::qt::onApplicationActivated(std::move(callback));
}

std::vector<platform::ScreenInfo> BlockHostDesktop::screens() const {
    std::vector<platform::ScreenInfo> out;
    for (const auto& s : ui::qt::screens()) out.push_back({fromUI(s.frame), fromUI(s.available)});
    return out;
}

bool BlockHostDesktop::reduceMotion() const { return ui::DesktopSettings::current().reduceMotion; }

} // namespace corve
