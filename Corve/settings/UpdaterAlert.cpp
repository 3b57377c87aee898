/*
 * Turns the updater's current prompt into an alert around a view, or into one that is not
 * presented when there is no prompt. Each button hands its UpdateChoice back through answerPrompt,
 * and isPresented reads the prompt afresh, so it turns false once the answer has cleared it.
 */
#include "Corve/settings/UpdaterAlert.hpp"

#include "Corve/settings/Updater.hpp"
#include "ui/view/Sheets.hpp"

namespace corve {

ui::View updatePromptAlert(ui::View base, Updater& updater) {
    const auto prompt = updater.prompt();
    // The closures keep this pointer beyond the call, so the updater must outlive the view.
    Updater* u = &updater;
    // The buttons answer; closing alone (which every button does first) changes nothing.
    ui::Binding<bool> isPresented([u] { return u->prompt().has_value(); }, [](bool) {});
    // Wrapped the same way with no prompt, so that nothing under it changes its place.
    if (!prompt) return ui::alert(std::move(base), isPresented, "", "", {});
    // Makes one button action per choice. The pointer and the choice are captured by value,
    // because answer itself is gone once the function returns.
    auto answer = [u](UpdateChoice choice) { return [u, choice] { u->answerPrompt(choice); }; };
    switch (prompt->kind) {
    case UpdatePrompt::Kind::available:
        return ui::alert(
            std::move(base), isPresented, "A new version of Stillwend is available",
            "Stillwend " + prompt->version + " (" + prompt->build + ") is ready to install. You have " +
                updater.version() + ".",
            {ui::AlertButton{"Later", ui::AlertButton::Role::cancel, answer(UpdateChoice::dismiss)},
             ui::AlertButton{"Install and Relaunch", ui::AlertButton::Role::normal, answer(UpdateChoice::install)}});
    case UpdatePrompt::Kind::upToDate:
        return ui::alert(std::move(base), isPresented, "You're up to date.",
                         "Stillwend " + updater.version() + " is the newest version.",
                         {ui::AlertButton{"OK", ui::AlertButton::Role::cancel, answer(UpdateChoice::dismiss)}});
    case UpdatePrompt::Kind::failed:
        return ui::alert(std::move(base), isPresented, "The update could not be completed", prompt->detail,
                         {ui::AlertButton{"OK", ui::AlertButton::Role::cancel, answer(UpdateChoice::dismiss)}});
    }
    return base;
}

} // namespace corve
