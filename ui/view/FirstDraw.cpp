#include "ui/view/FirstDraw.hpp"

#include "ui/view/Views.hpp"

#include <memory>
#include <utility>

namespace ui {

namespace {

struct FirstDraw {
    View content;
    std::function<void()> action;

    View body(Context& ctx) const {
        // Whether this instance has been drawn; not state that rebuilds anything.
        const auto drawn = ctx.state<std::shared_ptr<bool>>(std::make_shared<bool>(false));
        std::shared_ptr<bool> flag = *drawn;
        // A canvas that draws nothing: its drawing is the moment the frame is made. It stays after
        // that, so that the content keeps its place in the tree (and with it its identity).
        return content.background(Canvas([flag, run = action](CanvasContext&) {
            if (std::exchange(*flag, true) || !run) return;
            run();
        }));
    }
};

} // namespace

View afterFirstDraw(View content, std::function<void()> action) {
    return View(FirstDraw{std::move(content), std::move(action)});
}

} // namespace ui
