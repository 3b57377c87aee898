#include "Corve/shell/Ticking.hpp"

#include "Corve/shell/MacModel.hpp"
#include "Corve/shell/ShellEnvironment.hpp"
#include "ui/view/Views.hpp"

#include <vector>

namespace corve {

std::uint64_t ClockReaders::add(std::function<void()> onTick) {
    const std::uint64_t key = ++next_;
    readers_.emplace(key, std::move(onTick));
    if (readers_.size() == 1 && onChange_) onChange_(true);
    return key;
}

void ClockReaders::remove(std::uint64_t key) {
    if (readers_.erase(key) == 0) return;
    if (readers_.empty() && onChange_) onChange_(false);
}

void ClockReaders::tick() {
    // A reader may come or go while the others hear the tick.
    std::vector<std::function<void()>> told;
    told.reserve(readers_.size());
    for (const auto& [key, onTick] : readers_)
        if (onTick) told.push_back(onTick);
    for (const auto& onTick : told) onTick();
}

ui::View Ticking::body(ui::Context& ctx) const {
    MacModel* model = ctx.env<ModelKey>();
    // The second last heard: a new one marks this view alone for evaluation.
    const ui::State<Date> heard = ctx.state(Date{});
    const ui::State<std::shared_ptr<std::uint64_t>> key = ctx.state(std::make_shared<std::uint64_t>(0));
    if (!model || !content) return ui::EmptyView();
    const bool onScreen = ctx.environment().isVisible;
    ui::View view = content(onScreen ? model->clock() : model->now());
    const std::shared_ptr<ClockReaders> readers = ctx.env<ClockReadersKey>();
    if (!readers) return view;
    // Shown in a visible window: one reader of the clock until it goes or the window hides.
    const std::shared_ptr<std::uint64_t> reading = *key;
    ui::View mark = onScreen ? ui::EmptyView()
                                   .onAppear([readers, reading, heard, model] {
                                       *reading = readers->add([heard, model] { heard.set(model->clock()); });
                                   })
                                   .onDisappear([readers, reading] { readers->remove(*reading); })
                                   .id("clock")
                             : ui::EmptyView().id("now");
    return view.background(mark);
}

} // namespace corve
