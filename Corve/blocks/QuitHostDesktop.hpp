#pragma once
// The quit flow's windows on the desktop: the waiting room in a window of the UI layer's host, and
// the application's own ways to bring its main window forward and to ask to quit.

#include "Corve/blocks/QuitFlow.hpp"
#include "platform/RunLoop.hpp"

#include <functional>
#include <memory>

namespace corve {

class QuitHostDesktop final : public QuitDesktop {
public:
    QuitHostDesktop(platform::RunLoop& runLoop, std::function<void()> activateMainWindow,
                    std::function<void()> terminate)
        : runLoop_(runLoop), activateMainWindow_(std::move(activateMainWindow)), terminate_(std::move(terminate)) {}

    void activateMainWindow() override {
        if (activateMainWindow_) activateMainWindow_();
    }
    std::unique_ptr<QuitPanel> makePanel(ui::Size contentSize, ui::View content,
                                         std::function<void()> onClose) override;
    void terminate() override {
        if (terminate_) terminate_();
    }

private:
    platform::RunLoop& runLoop_;
    std::function<void()> activateMainWindow_;
    std::function<void()> terminate_;
};

} // namespace corve
