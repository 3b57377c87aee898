#pragma once
// A view of the shell in a window's content on the simulation: drawn, clicked and typed into as
// the Qt host would, with the model and a navigator of its own in the environment.

#include "Corve/shell/AppLibrary.hpp"
#include "Corve/shell/MacModel.hpp"
#include "Corve/shell/Navigator.hpp"
#include "Corve/shell/ShellEnvironment.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/ViewWindowContent.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace corve::testing {

class WindowHarness {
public:
    WindowHarness(platform::Platform platform, MacModel& model, ui::View root, ui::Size size = {1280, 800})
        : platform_(platform), library_(std::make_unique<AppLibrary>(platform_)), size_(size) {
        platform::Platform* p = &platform_;
        MacModel* m = &model;
        Navigator* n = &nav;
        // A library of this world's own: the process-wide one would outlive the world it was made on.
        AppLibrary* l = library_.get();
        content = std::make_shared<ui::ViewWindowContent>(root.environment([p, m, n, l](ui::Environment& e) {
            e.set<ui::PlatformKey>(p);
            e.set<ModelKey>(m);
            e.set<NavigatorKey>(n);
            e.set<AppLibraryKey>(l);
        }));
        draw();
    }

    // Rebuilds (as the window does on any change it observes) and lets the actions of the
    // rebuild settle.
    void draw() {
        for (int i = 0; i < 3; ++i) {
            content->host().invalidate();
            list = content->draw(size_, time_ += 0.01);
        }
    }
    // Time passes on the frame clock: animations move on.
    void advance(double seconds) {
        time_ += seconds;
        list = content->draw(size_, time_);
    }

    const ui::Element* find(std::string_view text) const {
        const ui::Element* root = content->host().root();
        if (!root) return nullptr;
        return root->find([text](const ui::Element& e) {
            return e.kind == ui::ViewKind::text && (e.text() == text || e.textAsSet() == text);
        });
    }
    bool shows(std::string_view text) const { return find(text) != nullptr; }
    // Every text of the tree, for failure messages.
    std::string texts() const {
        std::string all;
        if (const ui::Element* root = content->host().root())
            root->find([&all](const ui::Element& e) {
                if (e.kind == ui::ViewKind::text) all += "[" + e.textAsSet() + "] ";
                return false;
            });
        return all;
    }

    // Scrolls the scroll views around the text until its middle shows in each of them and in the
    // window, as a user scrolls to a control before clicking it (a click reaches only what is drawn).
    void reveal(std::string_view text) {
        for (int round = 0; round < 100; ++round) {
            const ui::Element* element = find(text);
            const ui::Element* root = content->host().root();
            if (!element || !root) return;
            const ui::Point mid{element->frame.midX(), element->frame.midY()};
            std::vector<const ui::Element*> around;
            scrollViewsAround(*root, element, around);
            const ui::Rect window(0, 0, size_.width, size_.height);
            const ui::Element* scroller = nullptr;
            ui::Rect seen;
            for (auto it = around.rbegin(); it != around.rend(); ++it) {
                const ui::Rect shown = (*it)->frame.intersection(window);
                if (!shown.contains(mid)) {
                    scroller = *it;
                    seen = shown;
                    break;
                }
            }
            if (!scroller || seen.isEmpty()) return;
            const auto by = [](double v, double lo, double hi) {
                return v < lo ? v - lo - (hi - lo) / 3 : v > hi ? v - hi + (hi - lo) / 3 : 0.0;
            };
            const ui::Point delta{by(mid.x, seen.minX(), seen.maxX()), by(mid.y, seen.minY(), seen.maxY())};
            if (!content->scroll(ui::ScrollEvent{{seen.midX(), seen.midY()}, delta, false, {}})) return;
            draw();
        }
    }

    void click(std::string_view text) {
        reveal(text);
        const ui::Element* element = find(text);
        ASSERT_NE(element, nullptr) << "no text " << text;
        const ui::Point at{element->frame.midX(), element->frame.midY()};
        content->pointer(ui::PointerEvent{ui::PointerEvent::Kind::down, at, ui::PointerButton::primary, {}, time_});
        content->pointer(ui::PointerEvent{ui::PointerEvent::Kind::up, at, ui::PointerButton::primary, {}, time_});
        draw();
    }
    void key(ui::Key key) {
        content->key(ui::KeyEvent::down(key));
        draw();
    }

    // The largest blur radius in the drawing (0: nothing blurred).
    double blurRadius() const {
        double most = 0;
        walk(list, most);
        return most;
    }

    Navigator nav;
    std::shared_ptr<ui::ViewWindowContent> content;
    ui::DisplayList list;

private:
    // The scroll views holding `target`, outermost first; false when `target` is not below `e`.
    static bool scrollViewsAround(const ui::Element& e, const ui::Element* target, std::vector<const ui::Element*>& out) {
        if (&e == target) return true;
        if (e.kind == ui::ViewKind::scroll) out.push_back(&e);
        for (const auto& c : e.children)
            if (scrollViewsAround(*c, target, out)) return true;
        if (e.kind == ui::ViewKind::scroll) out.pop_back();
        return false;
    }
    static void walk(const ui::DisplayList& l, double& most);
    static bool holdsText(const ui::DisplayList& l);
    platform::Platform platform_;
    std::unique_ptr<AppLibrary> library_;
    ui::Size size_;
    double time_ = 0;
};

// The window's blur is on a layer holding the window's text; the small shadows of surfaces within
// the content (a selected row's) blur only their shapes.
inline bool WindowHarness::holdsText(const ui::DisplayList& l) {
    for (const auto& command : l.commands) {
        if (std::holds_alternative<ui::TextRun>(command.variant())) return true;
        if (const auto* layer = std::get_if<ui::Layer>(&command.variant()); layer && holdsText(layer->content))
            return true;
    }
    return false;
}

inline void WindowHarness::walk(const ui::DisplayList& l, double& most) {
    for (const auto& command : l.commands)
        if (const auto* layer = std::get_if<ui::Layer>(&command.variant())) {
            if (layer->blurRadius > most && holdsText(layer->content)) most = layer->blurRadius;
            walk(layer->content, most);
        }
}

} // namespace corve::testing
