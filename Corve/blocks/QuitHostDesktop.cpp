/*
 * Puts the quit flow's waiting room into a host window of one size. QuitFlow asks for a panel,
 * centres it, shows it and later hides it, while the panel hands the user's close request back
 * through the callback it was built with. Window and content belong to the panel and go when
 * QuitFlow lets the retired panel go.
 */
#include "Corve/blocks/QuitHostDesktop.hpp"

#include "ui/qt/host/Desktop.hpp"
#include "ui/qt/host/HostWindow.hpp"
#include "ui/view/ViewWindowContent.hpp"

#include <algorithm>
#include <utility>

namespace corve {

namespace {

// An ordinary window with its own close button over the content and no title text.
class QuitHostPanel final : public QuitPanel {
public:
    QuitHostPanel(platform::RunLoop& runLoop, ui::Size size, ui::View content, std::function<void()> onClose)
        : size_(size) {
        content_ = std::make_shared<ui::ViewWindowContent>(std::move(content));
        ui::qt::WindowOptions options;
        options.kind = ui::qt::WindowKind::main;
        options.title = "";
        options.minimumSize = size;
        window_ = std::make_unique<ui::qt::HostWindow>(runLoop, options, content_);
        // Of one size, as a dialog: a tiling compositor floats it at that size instead of tiling it.
        window_->setFrame({0, 0, size.width, size.height});
        window_->setResizable(false);
        window_->setEnvironment(ui::Appearance::light, false);
        // QuitFlow's callback hides this panel and keeps it until a later turn of the run loop, so
        // the window still exists when this handler returns.
        window_->setOnCloseRequest([close = std::move(onClose)] {
            if (close) close();
            return true;
        });
    }
    ~QuitHostPanel() override {
        window_.reset();
        content_.reset();
    }

    void center() override {
        const auto screens = ui::qt::screens();
        ui::Rect available{0, 0, size_.width, size_.height};
        if (!screens.empty()) available = screens.front().available;
        // Without a screen the area is the panel's own size, which puts it at 0, 0. The clamp
        // keeps a panel larger than the area at its minimum corner. In an area of 1920 by 1040 at
        // the origin, 520 by 560 lands at 700, 240.
        window_->setFrame({available.minX() + std::max(0.0, (available.width() - size_.width) / 2),
                           available.minY() + std::max(0.0, (available.height() - size_.height) / 2), size_.width,
                           size_.height});
    }
    void makeKeyAndOrderFront() override {
        window_->show();
        window_->makeKey();
    }
    void orderOut() override { window_->hide(); }

private:
    ui::Size size_;
    std::shared_ptr<ui::ViewWindowContent> content_;
    std::unique_ptr<ui::qt::HostWindow> window_;
};

} // namespace

std::unique_ptr<QuitPanel> QuitHostDesktop::makePanel(ui::Size contentSize, ui::View content,
                                                      std::function<void()> onClose) {
    return std::make_unique<QuitHostPanel>(runLoop_, contentSize, std::move(content), std::move(onClose));
}

} // namespace corve
