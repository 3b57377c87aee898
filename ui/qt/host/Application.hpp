#pragma once
// The process's application object on Qt: made once in main, before any window; runs the event
// loop. Closing the last window does not end it: the app lives on in its status item.

#include <memory>
#include <optional>
#include <string>

namespace ui::qt {

// Why no display can be reached, or none when one can (an X display that answers, a Wayland
// socket, or Qt's offscreen platform). Creating the application without one would abort.
std::optional<std::string> displayProblem();

class Application {
public:
    // `argc` and `argv` must outlive the application.
    Application(int& argc, char** argv, const std::string& name, const std::string& desktopId);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Runs the event loop until quit(); returns the code given to quit().
    int run();
    void quit(int code = 0);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace ui::qt
