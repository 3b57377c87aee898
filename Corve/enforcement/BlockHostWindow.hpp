#pragma once
// The block screen's window on the desktop: the UI layer's panel (borderless, above the others, on
// every virtual desktop) hosting the overlay, and the application and screens as the toolkit knows
// them. Where the desktop places and focuses windows itself (Wayland), the panel host does that for
// the shown panel: full screen on the output of its frame, focused while it is up.

#include "Corve/enforcement/BlockPanel.hpp"
#include "platform/PanelHost.hpp"
#include "platform/RunLoop.hpp"

#include <memory>
#include <string>
#include <vector>

namespace ui::qt {
class HostWindow;
}

namespace corve {

class SwappableContent;

class BlockHostWindow final : public BlockWindow {
public:
    BlockHostWindow(platform::RunLoop& runLoop, const platform::Rect& initial,
                    platform::PanelHost* panelHost = nullptr);
    ~BlockHostWindow() override;

    void setContent(ui::View root) override;
    void setTitle(const std::string& title) override;
    void setFrame(const platform::Rect& frame) override;
    platform::Rect frame() const override;
    void setAlpha(double alpha) override;
    void fade(double to, double duration, std::function<void()> done) override;
    void orderFront() override;
    void orderOut() override;
    bool isVisible() const override;
    void makeKey() override;
    bool isKey() const override;
    void announce(const std::string& text) override;
    void setKeyMonitor(std::function<bool(const ui::KeyEvent&)> monitor) override;
    ui::qt::HostWindow& host() { return *host_; }

private:
    void presentToHost();

    std::shared_ptr<SwappableContent> content_;
    std::unique_ptr<ui::qt::HostWindow> host_;
    platform::PanelHost* panelHost_;
    std::string title_;
    platform::Rect frame_;
};

// The toolkit's side of the panel: the application's activation and the screens Qt reports.
class BlockHostDesktop final : public BlockDesktop {
public:
    explicit BlockHostDesktop(platform::RunLoop& runLoop, platform::PanelHost* panelHost = nullptr)
        : runLoop_(runLoop), panelHost_(panelHost) {}

    std::unique_ptr<BlockWindow> makeWindow(const platform::Rect& initial) override;
    bool isApplicationActive() const override;
    bool placesPanel() const override { return panelHost_ != nullptr; }
    void activateApplication() override;
    platform::Subscription onApplicationActivated(std::function<void()> callback) override;
    std::vector<platform::ScreenInfo> screens() const override;
    bool reduceMotion() const override;

private:
    platform::RunLoop& runLoop_;
    platform::PanelHost* panelHost_;
    BlockHostWindow* window_ = nullptr;
};

} // namespace corve
