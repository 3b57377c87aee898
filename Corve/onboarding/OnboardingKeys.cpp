/*
 * Turns key events into actions on the onboarding model. While the view is on screen its monitor
 * passes each event through Press::from to the coordinator's handle, which picks a function by key
 * and by the current step. Arrows, Tab and digits work on the model's focus, an optional option
 * index that Return then reads. The boolean results tell whether the key was used here.
 */
#include "Corve/onboarding/OnboardingKeys.hpp"

#include "ui/input/KeyMonitors.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/Views.hpp"

#include <algorithm>
#include <cctype>
#include <limits>

namespace corve {

namespace {

using Case = OnboardingStep::Case;
using namespace OnboardingKeyCode;

// The question of the current ask step while the step is ready; null otherwise.
const OnboardingQuestion* focusQuestion(const OnboardingModel& model) {
    // Arrows, Tab and digits all pass through this check, so none of them can touch the focus
    // before the step is ready.
    const OnboardingStep& step = model.currentStep();
    if (!model.ready() || !step.is(Case::ask)) return nullptr;
    return OnboardingQuestion::find(step.questionID());
}

void alignment(platform::Haptics* haptics) {
    // There may be no haptics, as when the environment has no platform; the focus then moves
    // without the tick.
    if (haptics) haptics->perform(platform::HapticPattern::alignment);
}

std::uint16_t codeOf(ui::Key key) {
    switch (key) {
    case ui::Key::returnKey: return kReturn;
    case ui::Key::keypadEnter: return kKeypadEnter;
    case ui::Key::space: return kSpace;
    case ui::Key::tab: return kTab;
    case ui::Key::escape: return kEscape;
    case ui::Key::left: return kLeft;
    case ui::Key::right: return kRight;
    case ui::Key::down: return kDown;
    case ui::Key::up: return kUp;
    default: return kOther;
    }
}

} // namespace

// Returns true when the key belongs to the step, even if nothing changes, as on a single-answer
// question with no option in focus.
bool pressReturn(OnboardingModel& model) {
    const OnboardingStep& step = model.currentStep();
    switch (step.kind()) {
    case Case::story:
    case Case::planActive:
    case Case::hardNews: model.advanceOnClick(); return true;
    case Case::ask: {
        const OnboardingQuestion* question = model.ready() ? OnboardingQuestion::find(step.questionID()) : nullptr;
        if (!question) return false;
        const auto& focus = model.focus();
        // An option in focus wins over continuing, so a question of several answers continues only
        // without a focus. The index is checked against this question's options before it is used.
        if (focus && *focus >= 0 && static_cast<std::size_t>(*focus) < question->options.size()) {
            const OnboardingQuestion q = *question;
            model.choose(q.options[static_cast<std::size_t>(*focus)], q);
        } else if (question->takesSeveral()) {
            const OnboardingQuestion q = *question;
            model.continueMulti(q);
        }
        return true;
    }
    case Case::primer: model.primerAction(); return true;
    case Case::picker:
        // "Looks right" from the keyboard, once the list holds something to block.
        if (!model.ready() || (model.targets().isEmpty() && !model.blockAdult())) return false;
        model.advance();
        return true;
    case Case::summary:
        if (!model.ready()) return false;
        model.advance();
        return true;
    default: return false;
    }
}

bool moveFocus(OnboardingModel& model, int dx, int dy, platform::Haptics* haptics) {
    const OnboardingQuestion* question = focusQuestion(model);
    if (!question) return false;
    const auto count = static_cast<std::int64_t>(question->options.size());
    const std::int64_t columns = question->kind == OnboardingQuestion::Kind::range ? 3 : 2;
    // Without a focus the start lies just outside the list, on the side the move comes from. With
    // five options, right goes from -1 to 0 and left from 5 to 4.
    const std::int64_t start = model.focus() ? *model.focus() : (dx + dy <= 0 ? count : -1);
    // A vertical move steps by a whole row, and the clamp stops at the ends instead of wrapping.
    // In two columns of five options, down from 3 gives 5, which becomes 4. The upper bound is
    // kept at 0 or more because std::clamp needs its bounds in order.
    const std::int64_t next =
        std::clamp<std::int64_t>(start + dx + dy * columns, 0, std::max<std::int64_t>(0, count - 1));
    model.setFocus(next);
    alignment(haptics);
    return true;
}

bool cycleFocus(OnboardingModel& model, bool backward, platform::Haptics* haptics) {
    const OnboardingQuestion* question = focusQuestion(model);
    if (!question) return false;
    const auto count = static_cast<std::int64_t>(question->options.size());
    const auto& focus = model.focus();
    // No focus is one stop of the cycle, between the last option and the first. With three options
    // Tab goes 0, 1, 2, none and 0 again, so the keyboard can always get back to the state in
    // which Return continues.
    if (!focus)
        model.setFocus(backward ? count - 1 : 0);
    else if (backward)
        model.setFocus(*focus == 0 ? std::nullopt : std::optional<std::int64_t>(*focus - 1));
    else
        model.setFocus(*focus + 1 >= count ? std::nullopt : std::optional<std::int64_t>(*focus + 1));
    alignment(haptics);
    return true;
}

bool chooseNumber(OnboardingModel& model, std::int64_t number) {
    const OnboardingQuestion* question = focusQuestion(model);
    if (!question) return false;
    const auto count = static_cast<std::int64_t>(question->options.size());
    if (number < 1 || number > count) return false;
    // Copied so that what choose receives does not depend on the looked-up pointer while the model
    // changes.
    const OnboardingQuestion q = *question;
    // On a question of several answers the digit ticks without taking the focus, so that Return
    // then continues instead of unticking the answer just picked.
    model.setFocus(q.takesSeveral() ? std::nullopt : std::optional<std::int64_t>(number - 1));
    model.choose(q.options[static_cast<std::size_t>(number - 1)], q);
    return true;
}

// The whole text has to be a number with an optional sign: "7" and "+7" give 7, while an empty
// text, a lone sign or "7a" gives none.
std::optional<std::int64_t> OnboardingKeys::Press::readNumber(const std::string& characters) {
    if (characters.empty()) return std::nullopt;
    std::size_t i = 0;
    bool negative = false;
    if (characters[0] == '+' || characters[0] == '-') {
        negative = characters[0] == '-';
        i = 1;
    }
    if (i >= characters.size()) return std::nullopt;
    std::int64_t value = 0;
    for (; i < characters.size(); ++i) {
        const char c = characters[i];
        if (c < '0' || c > '9') return std::nullopt;
        // Tests before multiplying, since signed overflow is undefined. At 922337203685477580 a
        // further 7 still fits, and an 8 is refused.
        if (value > (std::numeric_limits<std::int64_t>::max() - (c - '0')) / 10) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

OnboardingKeys::Press OnboardingKeys::Press::from(const ui::KeyEvent& event) {
    Press p;
    p.isDown = event.phase == ui::KeyEvent::Phase::down;
    p.keyCode = codeOf(event.key);
    // Under key repeat a held key arrives as repeated releases and presses, both marked.
    p.isRepeat = event.isRepeat;
    // Shift stays out of this flag because Tab needs it for going backward, and a press marked as
    // modified is turned away in handle.
    p.modified = event.modifiers.has(ui::Modifiers::control) || event.modifiers.has(ui::Modifiers::option) ||
                 event.modifiers.has(ui::Modifiers::command);
    p.shift = event.modifiers.has(ui::Modifiers::shift);
    p.number = readNumber(event.text);
    return p;
}

bool OnboardingKeys::Coordinator::handle(const Press& press, bool textFieldEditing) {
    OnboardingModel& model = *model_;
    // While the list is being edited every key is left alone, including the ones that hold on the
    // plan step.
    if (model.editingList()) return false;
    const bool holdKey = press.keyCode == kSpace || press.keyCode == kReturn || press.keyCode == kKeypadEnter;
    // Has to come before the isDown test below, because the hold needs the release as well as the
    // press.
    if (model.currentStep().is(Case::plan) && holdKey && !textFieldEditing) {
        // Only a real release ends the hold; a repeat's release comes with the key still down.
        if (!press.isRepeat) model.setSpaceHeld(press.isDown);
        return true;
    }
    if (!press.isDown || textFieldEditing) return false;
    if (press.modified) return false;
    switch (press.keyCode) {
    case kReturn:
    case kSpace:
    // A repeat counts as used but does nothing, so a key kept down cannot run through several
    // steps.
    case kKeypadEnter: return press.isRepeat ? true : pressReturn(model);
    case kTab: return cycleFocus(model, press.shift, haptics_);
    case kEscape:
        if (model.canGoBack()) model.goBack();
        return model.canGoBack();
    case kLeft: return moveFocus(model, -1, 0, haptics_);
    case kRight: return moveFocus(model, 1, 0, haptics_);
    case kDown: return moveFocus(model, 0, 1, haptics_);
    case kUp: return moveFocus(model, 0, -1, haptics_);
    default:
        // Digits are read from the typed text, not the key code. Zero and longer numbers stop
        // here, and chooseNumber then checks against the number of options.
        if (press.number && *press.number >= 1 && *press.number <= 9) return chooseNumber(model, *press.number);
        return false;
    }
}

ui::View OnboardingKeys::body(ui::Context& ctx) const {
    // The monitor lives while this view is on screen; it holds the coordinator weakly.
    const auto coordinator = ctx.state<std::shared_ptr<Coordinator>>(nullptr);
    const auto token = ctx.state<std::shared_ptr<ui::KeyMonitors::Token>>(std::make_shared<ui::KeyMonitors::Token>());
    platform::Platform* platform = ctx.env<ui::PlatformKey>();
    // Made once and kept in the view's state, so later body runs go on using the model and haptics
    // it was first given.
    if (!*coordinator || coordinator->get() == nullptr)
        coordinator.set(std::make_shared<Coordinator>(model, platform ? &platform->haptics : nullptr));
    const std::weak_ptr<Coordinator> weak = *coordinator;
    // Both handlers share this slot, so disappearing resets the same token that appearing stored.
    const std::shared_ptr<ui::KeyMonitors::Token> slot = *token;
    return ui::EmptyView()
        .onAppear([weak, slot] {
            *slot = ui::KeyMonitors::shared().add([weak](const ui::KeyEvent& event, const ui::KeyContext& context) {
                const auto c = weak.lock();
                return c && c->handle(Press::from(event), context.textFieldEditing);
            });
        })
        .onDisappear([slot] { slot->reset(); });
}

} // namespace corve
