// The rule editor's costs: a keystroke in the targets picker's search with 400 installed apps and
// the whole catalogue (rows, chips and the rows in view laid out and drawn), and opening the sheet
// (its first layout and paint).
#include "Corve/blocks/BlockTargetsPicker.hpp"
#include "Corve/blocks/RuleEditorSheet.hpp"
#include "Corve/blocks/tests/PickerFixture.hpp"
#include "kit/foundation/Calendar.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/ViewHarness.hpp"
#include "ui/view/ViewWindowContent.hpp"

#include <benchmark/benchmark.h>

namespace {

using corve::testing::PickerFixture;

// Made on first use and shared by both benchmarks, so the scan of 400 apps is paid once, before a
// timed loop starts. The fixture is never deleted and the calendar stays pinned for the rest of
// the process. Changes to it outlast a benchmark call.
PickerFixture& fixture() {
    static PickerFixture* made = [] {
        corve::Calendar::pinCurrent("Europe/Berlin", "en_US");
        auto* f = new PickerFixture(400);
        f->installKnownApps();
        f->scan();
        return f;
    }();
    return *made;
}

// Hands the view raw pointers to the library and platform. Both come from the shared fixture,
// which lives until the process ends, so they outlast any view made here.
ui::View withServices(ui::View view, PickerFixture& f) {
    corve::AppLibrary* library = f.library.get();
    platform::Platform* platform = &f.platformStorage();
    return view.environment([library, platform](ui::Environment& e) {
        e.set<corve::AppLibraryKey>(library);
        e.set<ui::PlatformKey>(platform);
    });
}

void BM_PickerKeystroke(benchmark::State& state) {
    PickerFixture& f = fixture();
    // The library may call this function several times while it settles the number of passes, and
    // the picker's bindings write into the shared fixture. Setting the targets again gives each
    // call the same selection.
    f.targets.apps = {corve::AppRule{"org.example.tool3", corve::AppRule::Level::block}};
    f.targets.sites = {corve::SiteRule::suggested("youtube.com")};
    const corve::BlockTargetsPicker picker{
        ui::Binding<corve::BlockTargets>([&f] { return f.targets; }, [&f](corve::BlockTargets t) { f.targets = t; }),
        ui::Binding<bool>([&f] { return f.allowOnly; }, [&f](bool v) { f.allowOnly = v; }),
        ui::Binding<bool>([&f] { return f.adult; }, [&f](bool v) { f.adult = v; }), false, 236};
    ui::ViewWindowContent content(withServices(ui::View(picker).id("picker"), f));
    const ui::Size size{400, 520};
    double time = 0;
    // The first draw has to come before the search: it lays out the tree, and the click below
    // needs the field's frame.
    content.draw(size, time);
    // Focus the search field.
    const ui::Element* search =
        content.host().root()->find([](const ui::Element& e) { return e.explicitId == ui::Identity("search"); });
    if (!search) {
        state.SkipWithError("no search field");
        return;
    }
    // A press and a release at the same point, the middle of the field, make the click that gives
    // it the focus.
    const ui::Point at{search->frame.midX(), search->frame.midY()};
    content.pointer(ui::PointerEvent{ui::PointerEvent::Kind::down, at, ui::PointerButton::primary, {}, time});
    content.pointer(ui::PointerEvent{ui::PointerEvent::Kind::up, at, ui::PointerButton::primary, {}, time});
    content.draw(size, time += 1);
    content.key(ui::KeyEvent::typed("t"));
    content.draw(size, time += 1);
    // A trial keystroke shows that typing reaches the field: the clear button must be there once
    // the field holds text. If it is missing, the error set here keeps the timed loop from running
    // a pass, so no return is needed.
    if (!content.host().root()->find([](const ui::Element& e) { return e.explicitId == ui::Identity("clear"); }))
        state.SkipWithError("the search took no typing");
    // Empties the field again, which is the state that typed = false stands for when the loop
    // starts.
    content.key(ui::KeyEvent::down(ui::Key::backspace));
    content.draw(size, time += 1);
    bool typed = false;
    for (auto _ : state) {
        // Passes take turns: the first types "t", the second deletes it, the third types it again.
        // The text never grows past one letter, and the reported time is the mean of filling and
        // clearing the search.
        content.key(typed ? ui::KeyEvent::down(ui::Key::backspace) : ui::KeyEvent::typed("t"));
        typed = !typed;
        benchmark::DoNotOptimize(content.draw(size, time += 1));
    }
}
BENCHMARK(BM_PickerKeystroke)->Unit(benchmark::kMillisecond);

// Each pass builds a new harness, so nothing laid out in an earlier pass is reused. The time
// covers making the sheet, its first render and taking it down again; only the fixture and the
// rule are prepared beforehand.
void BM_OpenSheet(benchmark::State& state) {
    PickerFixture& f = fixture();
    corve::Rule rule;
    rule.name = "Deep work";
    rule.schedule = corve::Schedule{{2, 3, 4, 5, 6}, {9, 0}, {12, 0}};
    rule.targets.apps = {corve::AppRule{"org.example.tool3", corve::AppRule::Level::block}};
    for (auto _ : state) {
        ui::ViewHarness harness(withServices(ui::View(corve::RuleEditorSheet{rule, [] {}}), f), {720, 800});
        benchmark::DoNotOptimize(harness.render(1));
    }
}
BENCHMARK(BM_OpenSheet)->Unit(benchmark::kMillisecond);

} // namespace
