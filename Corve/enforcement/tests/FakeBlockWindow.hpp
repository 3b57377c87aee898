/*
 * Lets the block panel run without a real window system. The desktop hands out windows that write
 * into its one log and read its grantsKey switch, so a test can steer and inspect them from the
 * desktop alone. Requests are counted even when the switches refuse them, which separates what the
 * panel asked for from what it got. Nothing happens by itself: the test finishes fades, presses
 * keys, draws and reports activation.
 */
#pragma once
// The block panel's window and desktop as plain records: what the panel set, and switches for
// what the system grants (the keyboard, activation). Fades complete when the test says so.

#include "Corve/enforcement/BlockPanel.hpp"
#include "ui/view/ViewWindowContent.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace corve::testing {

// Belongs to the desktop, so the counts outlive a window and add up over all windows it has made.
struct FakeWindowLog {
    int contents = 0;
    int makeKeys = 0;
    int orderFronts = 0;
    int orderOuts = 0;
    std::vector<platform::Rect> frames;
    std::vector<std::string> titles;
    std::vector<std::string> announcements;
    struct Fade {
        double to;
        double duration;
        std::function<void()> done;
    };
    std::vector<Fade> fades;
};

// Keeps references to the log and the switch, so the desktop must outlive its windows, and
// flipping grantsKey also changes windows that already exist.
class FakeBlockWindow : public BlockWindow {
public:
    FakeBlockWindow(FakeWindowLog& log, const platform::Rect& initial, const bool& grantsKey)
        : log_(log), frame_(initial), grantsKey_(grantsKey) {}

    void setContent(ui::View root) override {
        ++log_.contents;
        content = std::make_shared<ui::ViewWindowContent>(std::move(root), environment);
    }
    void setTitle(const std::string& title) override { log_.titles.push_back(title); }
    void setFrame(const platform::Rect& frame) override {
        frame_ = frame;
        // Only later changes are logged; the frame given at construction is not in the list.
        log_.frames.push_back(frame);
    }
    platform::Rect frame() const override { return frame_; }
    void setAlpha(double a) override { alpha = a; }
    void fade(double to, double duration, std::function<void()> done) override {
        // Stores the request without touching alpha or calling done. A test finishes the fade by
        // calling the stored function.
        log_.fades.push_back({to, duration, std::move(done)});
    }
    void orderFront() override {
        ++log_.orderFronts;
        visible = true;
    }
    void orderOut() override {
        ++log_.orderOuts;
        visible = false;
        // A window taken off the screen also loses the keyboard, so showing it again does not
        // bring the key state back.
        key = false;
    }
    bool isVisible() const override { return visible; }
    void makeKey() override {
        ++log_.makeKeys;
        // A refused request has been counted above but leaves the key state as it was.
        if (grantsKey_) key = true;
    }
    bool isKey() const override { return key; }
    void announce(const std::string& text) override { log_.announcements.push_back(text); }
    void setKeyMonitor(std::function<bool(const ui::KeyEvent&)> m) override { monitor = std::move(m); }

    // A key as the window receives it: the monitor first, then the content.
    bool press(const ui::KeyEvent& event) {
        // A monitor that returns true consumes the key, and the content never sees it.
        if (monitor && monitor(event)) return true;
        if (content) return content->key(event) == ui::KeyResult::handled;
        return false;
    }
    // Lays out and draws the content at the window's size.
    void draw() {
        // Each draw moves time on by a sixtieth of a second, so animations advance by the number
        // of draws and not by real time.
        if (content) content->draw({frame_.width, frame_.height}, time += 1.0 / 60);
    }

    ui::Environment environment;
    std::shared_ptr<ui::ViewWindowContent> content;
    std::function<bool(const ui::KeyEvent&)> monitor;
    double alpha = 1;
    bool visible = false;
    bool key = false;
    double time = 0;

private:
    FakeWindowLog& log_;
    platform::Rect frame_;
    const bool& grantsKey_;
};

class FakeBlockDesktop : public BlockDesktop {
public:
    std::unique_ptr<BlockWindow> makeWindow(const platform::Rect& initial) override {
        auto window = std::make_unique<FakeBlockWindow>(log, initial, grantsKey);
        // A plain pointer for the test to reach the window; the caller owns it, so this dangles
        // once the panel destroys the window.
        last = window.get();
        return window;
    }
    bool isApplicationActive() const override { return active; }
    bool placesPanel() const override { return placing; }
    void activateApplication() override {
        ++activations;
        // A granted request changes the state silently. The callback runs only from
        // becomeActive(), which lets a test look at the time between request and activation.
        if (grantsActivation) active = true;
    }
    platform::Subscription onApplicationActivated(std::function<void()> callback) override {
        // Holds one callback, so a second registration replaces the first.
        onActivated = std::move(callback);
        return platform::Subscription([this] { onActivated = nullptr; });
    }
    std::vector<platform::ScreenInfo> screens() const override { return toolkitScreens; }
    bool reduceMotion() const override { return reduce; }

    // The application becomes active (the user clicked it, or the system granted the request).
    void becomeActive() {
        // Set before the callback runs, so that code asking isApplicationActive() from inside it
        // gets true.
        active = true;
        if (onActivated) onActivated();
    }

    FakeWindowLog log;
    FakeBlockWindow* last = nullptr;
    bool grantsKey = true;
    bool grantsActivation = true;
    bool active = true;
    bool placing = false;
    bool reduce = false;
    int activations = 0;
    std::vector<platform::ScreenInfo> toolkitScreens;
    std::function<void()> onActivated;
};

} // namespace corve::testing
