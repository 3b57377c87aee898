#pragma once
// What the screen benchmarks share: the calendar pinned to Berlin with the design faces loaded, an
// onboarded user's model started on the simulation, a screen in the environment the main window
// gives it, a change painted as a window's host paints it, and the figures reported.

#include "Corve/shell/AppLibrary.hpp"
#include "Corve/shell/MacModel.hpp"
#include "Corve/shell/Navigator.hpp"
#include "Corve/shell/ShellEnvironment.hpp"
#include "Corve/shell/Ticking.hpp"
#include "CorveDesign/CorveTypography.hpp"
#include "kit/foundation/Calendar.hpp"
#include "platform/sim/SimWorld.hpp"
#include "ui/draw/Damage.hpp"
#include "ui/draw/SurfaceRepaint.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/ViewWindowContent.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace corve::bench {

// Pinned while it lives; declared first, it is let go after everything built on it.
struct BerlinCalendar {
    BerlinCalendar() {
        Calendar::pinCurrent("Europe/Berlin", "en_US");
        CorveFonts::registerFonts();
    }
    ~BerlinCalendar() { Calendar::unpinCurrent(); }
    BerlinCalendar(const BerlinCalendar&) = delete;
    BerlinCalendar& operator=(const BerlinCalendar&) = delete;
};

// An onboarded user's model on `world`, started and evaluated, without the crash recorder.
inline std::unique_ptr<MacModel> startedModel(platform::sim::SimWorld& world, MacModel::Services services = {}) {
    world.defaults.setBool(MacModel::kOnboardedKey, true);
    services.installCrashRecorder = [](const std::filesystem::path&) { return corve::CrashLedger{}; };
    auto model = std::make_unique<MacModel>(world.platform(), services);
    model->markStarted();
    model->evaluate();
    return model;
}

// `view` with the platform, model, navigator, app library and (when given) clock readers.
inline ui::View inAppEnvironment(ui::View view, platform::Platform* platform, MacModel* model, Navigator* nav,
                                 AppLibrary* library, std::shared_ptr<ClockReaders> readers = nullptr) {
    return view.environment([platform, model, nav, library, readers](ui::Environment& e) {
        e.set<ui::PlatformKey>(platform);
        e.set<ModelKey>(model);
        e.set<NavigatorKey>(nav);
        e.set<AppLibraryKey>(library);
        if (readers) e.set<ClockReadersKey>(readers);
    });
}

// As a window's host paints after a change: the part of `surface` that `changed` (in points, at a
// scale of one) reaches, painted again from `shown`; nothing when nothing changed.
inline void paintChanged(ui::SurfaceRepaint& repaint, const ui::DisplayList& shown, ui::SurfaceRepaint::Surface surface,
                         ui::Size size, const std::optional<ui::Rect>& changed) {
    if (!changed) return;
    const ui::Rect area = changed->intersection(ui::Rect{0, 0, size.width, size.height}).integral();
    if (area.isEmpty()) return;
    repaint.paint(shown, surface, 1,
                  {static_cast<int>(area.minX()), static_cast<int>(area.minY()), static_cast<int>(area.width()),
                   static_cast<int>(area.height())});
}

// A frame as the window's host paints one: the drawing on screen is brought up to the one the
// content keeps where it differs, and only that part of the surface is painted again.
struct PaintedWindow {
    ui::SurfaceRepaint repaint;
    ui::DisplayList shown;
    bool kept = false; // `shown` is the drawing the content kept, as brought up to since

    void frame(ui::ViewWindowContent& content, ui::Size size, double time, ui::SurfaceRepaint::Surface surface) {
        ui::DisplayList fresh;
        const ui::DisplayList& list = content.drawing(size, time, fresh);
        std::optional<ui::Rect> changed;
        if (&list == &fresh) {
            changed = ui::changedBounds(shown, fresh);
            shown = std::move(fresh);
            kept = false;
        } else {
            const auto sites = kept ? content.keptChanges() : std::nullopt;
            changed = sites ? ui::takeChanges(shown, list, *sites) : ui::takeChanges(shown, list);
            kept = true;
        }
        paintChanged(repaint, shown, surface, size, changed);
    }
};

// The window's whole surface painted once from the content's first drawing, as it is first shown.
inline void showFirst(PaintedWindow& window, ui::ViewWindowContent& content, ui::Size size, double time,
                      ui::SurfaceRepaint::Surface surface) {
    window.shown = content.draw(size, time);
    window.repaint.paint(window.shown, surface, 1.0, {0, 0, surface.width, surface.height});
}

inline double microsecondsSince(std::chrono::steady_clock::time_point begin) {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count();
}

// The median and the 95th percentile of the measured steps, in microseconds.
inline void reportSteps(benchmark::State& bench, std::vector<double>& steps) {
    std::sort(steps.begin(), steps.end());
    if (steps.empty()) return;
    bench.counters["median_us"] = steps[steps.size() / 2];
    bench.counters["p95_us"] = steps[steps.size() * 95 / 100];
}

} // namespace corve::bench
