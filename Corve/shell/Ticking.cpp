#include "Corve/shell/Ticking.hpp"

#include "Corve/shell/MacModel.hpp"
#include "Corve/shell/ShellEnvironment.hpp"
#include "ui/view/Views.hpp"

namespace corve {

void ClockReaders::add() {
    if (++count_ == 1 && onChange_) onChange_(true);
}

void ClockReaders::remove() {
    if (count_ == 0) return;
    if (--count_ == 0 && onChange_) onChange_(false);
}

ui::View Ticking::body(ui::Context& ctx) const {
    MacModel* model = ctx.env<ModelKey>();
    if (!model || !content) return ui::EmptyView();
    const bool onScreen = ctx.environment().isVisible;
    ui::View view = content(onScreen ? model->clock() : model->now());
    const std::shared_ptr<ClockReaders> readers = ctx.env<ClockReadersKey>();
    if (!readers) return view;
    // Shown in a visible window: one reader of the clock until it goes or the window hides.
    ui::View mark = onScreen ? ui::EmptyView()
                                   .onAppear([readers] { readers->add(); })
                                   .onDisappear([readers] { readers->remove(); })
                                   .id("clock")
                             : ui::EmptyView().id("now");
    return view.background(mark);
}

} // namespace corve
