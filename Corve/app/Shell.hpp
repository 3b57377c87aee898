#pragma once

#include <memory>
#include <string>
#include <vector>

namespace ui::qt {
class Application;
}

namespace corve {

// The running application: the platform's backends, the delegate with its model, the main window,
// the status item with its popover, the hand-over socket and the termination signals.
class Shell {
public:
    explicit Shell(ui::qt::Application& application);
    ~Shell();
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    // False when another copy runs for the same state folder and now has the arguments.
    bool claimInstance(const std::vector<std::string>& arguments);
    // The delegate's launch order, the windows, and the links among the arguments.
    void launch(const std::vector<std::string>& arguments);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace corve
