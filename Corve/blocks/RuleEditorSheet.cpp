/*
 * Edits one block rule in a modal sheet and hands the result to the model on save. The sheet works
 * on a RuleEditorForm, a copy of the rule with the two clock times held as typed text, so
 * half-typed input can stay in the fields without touching the model. Controls write the form
 * through bindings, and each pass of the body derives the message, the summary and the visible
 * settings from it. Saving runs the form's validation first, then turns it into a rule with
 * finalRule, which relies on that check for its times.
 */
#include "Corve/blocks/RuleEditorSheet.hpp"

#include "Corve/blocks/BlockTargetsPicker.hpp"
#include "Corve/blocks/DayKeys.hpp"
#include "Corve/dashboard/DashboardTexts.hpp"
#include "Corve/dashboard/DifficultyNote.hpp"
#include "Corve/interface/ButtonStyles.hpp"
#include "Corve/interface/Controls.hpp"
#include "Corve/interface/Fields.hpp"
#include "Corve/interface/FlowLayout.hpp"
#include "Corve/interface/Kit.hpp"
#include "Corve/shell/MacModel.hpp"
#include "Corve/shell/ShellEnvironment.hpp"
#include "CorveDesign/CorveColors.hpp"
#include "CorveDesign/CorveTypography.hpp"
#include "kit/engine/StatusTexts.hpp"
#include "kit/foundation/Text.hpp"
#include "ui/view/HoverHelp.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/PopupMenu.hpp"
#include "ui/view/ViewThatFits.hpp"
#include "ui/view/Views.hpp"

#include <cstdio>
#include <limits>
#include <vector>

namespace corve {

namespace {

// Pads hour and minute to two digits, so 9 and 5 give "09:05", a text parseClockTime reads back to
// the same time.
std::string twoDigits(const TimeOfDay& time) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld", static_cast<long long>(time.hour),
                  static_cast<long long>(time.minute));
    return buffer;
}

std::string lowercasedASCII(std::string text) { return text::asciiLowercased(text); }

} // namespace

// Splits at the colons and keeps the pieces that are whole numbers; exactly two must remain. Empty
// pieces are passed over, so "9::30" reads as 09:30, while "9" and "9:30:00" give none.
std::optional<TimeOfDay> parseClockTime(std::string_view text) {
    std::vector<std::int64_t> numbers;
    std::size_t from = 0;
    // A colon at the very end leaves from equal to the size. That turn finds an empty piece and no
    // further colon, and leaves through the break.
    while (from <= text.size()) {
        const std::size_t colon = text.find(':', from);
        const std::string_view piece = text.substr(from, colon == std::string_view::npos ? text.npos : colon - from);
        if (!piece.empty())
            if (const auto n = wholeNumber(piece)) numbers.push_back(*n);
        if (colon == std::string_view::npos) break;
        from = colon + 1;
    }
    if (numbers.size() != 2) return std::nullopt;
    // The hour ends at 23, so "24:00" is refused and midnight has to be typed as 00:00.
    if (numbers[0] < 0 || numbers[0] > 23 || numbers[1] < 0 || numbers[1] > 59) return std::nullopt;
    return TimeOfDay{numbers[0], numbers[1]};
}

// Takes spaces and tabs off both ends and leaves those inside. A name of blanks alone becomes
// empty, which validationMessage reports.
std::string trimmedName(std::string_view name) {
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    while (!name.empty() && isBlank(name.front())) name.remove_prefix(1);
    while (!name.empty() && isBlank(name.back())) name.remove_suffix(1);
    return std::string(name);
}

bool isNewRule(const AppState& state, const UUID& id) { return !state.rule(id).has_value(); }

// MARK: - The form

RuleEditorForm RuleEditorForm::from(const Rule& rule) {
    RuleEditorForm form;
    form.rule = rule;
    // A rule without a schedule leaves start and end at the form's own initial texts.
    if (rule.schedule) {
        form.start = twoDigits(rule.schedule->start);
        form.end = twoDigits(rule.schedule->end);
    }
    return form;
}

// A missing schedule counts as every day, so the day keys and the validation see a full week and
// not an empty one.
std::set<std::int64_t> RuleEditorForm::days() const {
    return rule.schedule ? rule.schedule->days : Schedule::everyDay();
}

void RuleEditorForm::setDays(std::set<std::int64_t> weekdays) {
    // An existing schedule keeps its times and changes its days alone.
    if (rule.schedule) {
        rule.schedule->days = std::move(weekdays);
        return;
    }
    // The days need a schedule to live in. The 09:00 and 12:00 given here do not reach the saved
    // rule: finalRule takes a session's times from the typed texts and sets those of the other
    // kinds to 00:00.
    rule.schedule = Schedule{std::move(weekdays), TimeOfDay{9, 0}, TimeOfDay{12, 0}};
}

// Reads the times from the text fields, not from rule.schedule, whose times stay as they were
// loaded while the user types. None as long as either text is not a clock time.
std::optional<Schedule> RuleEditorForm::schedule() const {
    const auto from = parseClockTime(start), until = parseClockTime(end);
    if (!from || !until) return std::nullopt;
    return Schedule{days(), *from, *until};
}

// Changes the kind and moves the difficulty to one the new kind allows. Days, typed times and
// limits stay, so switching from a session to a time limit and back brings the same times up
// again; a difficulty that was changed on the way is not restored.
void RuleEditorForm::setKind(RuleKind kind) {
    if (kind == rule.kind) return;
    rule.kind = kind;
    rule.difficulty = allowedDifficulty(rule.difficulty, kind);
}

// Gives the first problem found, in the order below, or none when the form can be saved. The same
// result disables the save button, supplies its hover text and stops the save action.
std::optional<std::string> RuleEditorForm::validationMessage() const {
    if (trimmedName(rule.name).empty()) return "Give it a name.";
    // An empty choice is accepted when allowOnly or blockAdult is set.
    if (rule.targets.isEmpty() && !rule.allowOnly && !rule.blockAdult) return "Pick at least one app or site.";
    if (days().empty()) return "Pick at least one day.";
    // The other kinds show no time fields, so an unreadable time left from a session must not hold
    // up their saving.
    if (rule.kind == RuleKind::session && !schedule()) return "Times look like 09:00.";
    return std::nullopt;
}

// Has a value just while both times can be read and the span crosses midnight: 22:00 to 06:00
// gives "06:00". The end is formatted anew, so a typed "6:00" also shows as "06:00".
std::optional<std::string> RuleEditorForm::overnightEnd() const {
    const auto s = schedule();
    if (!s || !s->crossesMidnight()) return std::nullopt;
    return twoDigits(s->end);
}

// Counts apps and sites together: one gives "1 app or site, ", while none or several take the
// plural. The space at the end separates it from summaryTail, which the footer sets as a span of
// its own.
std::string RuleEditorForm::summaryPrefix() const {
    const auto count = rule.targets.apps.size() + rule.targets.sites.size();
    return std::to_string(count) + (count == 1 ? " app or site, " : " apps and sites, ") +
           lowercasedASCII(Weekdays::describe(days())) + " ";
}

std::string RuleEditorForm::summaryTail() const {
    switch (rule.kind) {
    // Shows the times as typed, even while they cannot be read yet, so the summary follows the
    // fields at each key.
    case RuleKind::session: return start + "\u2013" + end;
    case RuleKind::timeLimit: return "\u00b7 " + minutesText(rule.dailyMinutes) + " a day";
    case RuleKind::openLimit: return "\u00b7 " + std::to_string(rule.opensPerDay) + " opens a day";
    }
    return "";
}

// Builds the rule to store. Call it after validationMessage gave none: a session whose times
// cannot be read would otherwise come out without a schedule.
Rule RuleEditorForm::finalRule() const {
    Rule out = rule;
    out.name = trimmedName(rule.name);
    // The typed times replace those loaded with the rule. A limit has no clock times on the sheet,
    // so its schedule carries the chosen days with both times at 00:00.
    if (rule.kind == RuleKind::session)
        out.schedule = schedule();
    else
        out.schedule = Schedule{days(), TimeOfDay{0, 0}, TimeOfDay{0, 0}};
    return out;
}

// MARK: - The sheet

namespace {

constexpr double kSheetWidth = 720;
// The picker's list height when there is room. The sheet also tries 40 and 80 points less, which
// gives 196 and 156.
constexpr double kListHeight = 236;

ui::View sans(std::string text, double size, double lineHeight, CorveWeight weight, const CorveColorPair& color) {
    return corveText(ui::Text(std::move(text)), CorveTextSpec(CorveTypeface::sans, size, lineHeight, 0, weight))
        .foregroundStyle(color.color());
}

ui::View sectionLabel(std::string text) {
    return sans(std::move(text), 13, 18, CorveWeight::medium, CorvePalette::textMuted);
}

ui::View section(std::string label, ui::View controls) {
    return ui::VStack(ui::HorizontalAlignment::leading, 8, {sectionLabel(std::move(label)), std::move(controls)});
}

ui::Span monoSpan(std::string text) {
    return ui::Span::verbatim(std::move(text))
        .withFont(CorveTextSpec::mono(13, CorveWeight::medium).font())
        .withColor(CorvePalette::text.color());
}

ui::View fullWidth(ui::View v) {
    return v.frame(ui::FrameLimits{{}, {}, ui::infinity, {}, {}, {}, ui::Alignment::leading()});
}

} // namespace

ui::View RuleEditorSheet::body(ui::Context& ctx) const {
    const auto formState = ctx.state<RuleEditorForm>(RuleEditorForm::from(original));
    MacModel* model = ctx.env<ModelKey>();
    // A snapshot for drawing this pass. The actions and bindings below read formBinding instead,
    // so they work on the form as it is when they run.
    const RuleEditorForm form = *formState;
    auto formBinding = formState.binding();
    const auto dismissAction = dismiss;
    // Makes a binding to one member of the form. Its setter fetches the current form, changes that
    // member and writes the whole form back, so edits made through other controls are kept.
    // Binding and member pointer are captured by value because the controls use them after this
    // body has returned.
    auto field = [formBinding]<class T>(T RuleEditorForm::*member) {
        return ui::Binding<T>([formBinding, member] { return formBinding.get().*member; },
                              [formBinding, member](T v) {
                                  RuleEditorForm next = formBinding.get();
                                  next.*member = std::move(v);
                                  formBinding.set(std::move(next));
                              });
    };
    // The same one level down, for members of the rule. Kind and days do not go through here,
    // since they need setKind and setDays to keep the rest of the rule in step.
    auto ruleField = [formBinding]<class T>(T Rule::*member) {
        return ui::Binding<T>([formBinding, member] { return formBinding.get().rule.*member; },
                              [formBinding, member](T v) {
                                  RuleEditorForm next = formBinding.get();
                                  next.rule.*member = std::move(v);
                                  formBinding.set(std::move(next));
                              });
    };
    auto save = [formBinding, model, dismissAction] {
        // The button is disabled then; the check keeps an incomplete form from the model whatever
        // reaches the action.
        if (formBinding.get().validationMessage()) return;
        // Without a model there is nowhere to store the rule, and the sheet just closes.
        if (model) {
            model->save(formBinding.get().finalRule());
            // Not written: the sheet stays with the user's work and the alert says why; Save tries again.
            if (model->saveFailure()) {
                model->setErrorMessage(std::string(MacModel::kUnsavedTitle) + ". " +
                                       std::string(MacModel::kUnsavedBody));
                return;
            }
        }
        if (dismissAction) dismissAction();
    };
    auto cancel = [dismissAction] {
        if (dismissAction) dismissAction();
    };
    const auto message = form.validationMessage();
    // Save checks the form itself, so the text fields and the Return key can take the same action
    // without a check of their own.
    auto saveIfValid = save;

    // Header.
    const bool creating = !model || isNewRule(model->state(), original.id);
    ui::View kindPicker(Segmented<RuleKind>{ui::Binding<RuleKind>([formBinding] { return formBinding.get().rule.kind; },
                                                                  [formBinding](RuleKind k) {
                                                                      RuleEditorForm next = formBinding.get();
                                                                      // Goes through setKind so that the difficulty never
                                                                      // stays at one the new kind does not allow.
                                                                      next.setKind(k);
                                                                      formBinding.set(std::move(next));
                                                                  }),
                                            std::vector<RuleKind>(allRuleKinds.begin(), allRuleKinds.end()), 40, 13,
                                            [](const RuleKind& k) { return std::string(title(k)); }});
    ui::View header =
        ui::VStack(
            ui::HorizontalAlignment::leading, 16,
            {corveText(ui::Text(std::string(creating ? "New block" : "Edit block")),
                       CorveTextSpec(CorveTypeface::sans, 20, 26, 0, CorveWeight::bold))
                 .foregroundStyle(CorvePalette::text.color()),
             ui::HStack(
                 ui::VerticalAlignment::center, 12,
                 {ui::View(WellField{"Name it, like Deep work", ruleField(&Rule::name), 40, 15, false, saveIfValid})
                      .frame(ui::FrameLimits{{}, {}, ui::infinity, {}, {}, {}, ui::Alignment::leading()})
                      .id("name"),
                  kindPicker.frame(360, std::nullopt)})})
            .padding(ui::EdgeInsets{28, 32, 20, 32});

    // Body: the targets on the left, the settings on the right.
    const auto count = form.rule.targets.apps.size() + form.rule.targets.sites.size();
    // A function of the list height, because the sheet is laid out below in several heights and
    // each needs its own picker.
    auto targetsColumn = [&](double listHeight) {
        return ui::VStack(ui::HorizontalAlignment::leading, 8,
                          {ui::HStack(ui::VerticalAlignment::firstTextBaseline, 8,
                                      {sectionLabel("Apps and sites"), ui::Spacer(),
                                       sans(std::to_string(count) + " chosen", 13, 18, CorveWeight::regular,
                                            CorvePalette::textMuted)}),
                           ui::View(BlockTargetsPicker{ruleField(&Rule::targets), ruleField(&Rule::allowOnly),
                                                       ruleField(&Rule::blockAdult), false, listHeight})});
    };

    std::vector<ui::View> settings;
    settings.push_back(section("Which days", ui::View(DayKeys{ui::Binding<std::set<std::int64_t>>(
                                                 [formBinding] { return formBinding.get().days(); },
                                                 [formBinding](std::set<std::int64_t> d) {
                                                     RuleEditorForm next = formBinding.get();
                                                     // The first change on a rule without a schedule
                                                     // creates one here; until then days() shows every
                                                     // day.
                                                     next.setDays(std::move(d));
                                                     formBinding.set(std::move(next));
                                                 })})));
    // Shows the controls of the current kind. Values of the other kinds stay in the form unseen,
    // ready for a switch back.
    switch (form.rule.kind) {
    case RuleKind::session: {
        std::vector<ui::View> times{ui::HStack(
            ui::VerticalAlignment::center, 10,
            {ui::View(WellField{"09:00", field(&RuleEditorForm::start), 40, 15, true, saveIfValid}).id("start"),
             sans("to", 13, 18, CorveWeight::regular, CorvePalette::textMuted),
             ui::View(WellField{"12:00", field(&RuleEditorForm::end), 40, 15, true, saveIfValid}).id("end")})};
        // The note comes and goes while the user types: it needs two readable times that cross
        // midnight.
        if (const auto endText = form.overnightEnd())
            times.push_back(corveText(ui::Text({ui::Span::verbatim("Ends the next day at "), monoSpan(*endText),
                                                ui::Span::verbatim(". Runs overnight.")}),
                                      CorveTextSpec(CorveTypeface::sans, 13, 18, 0, CorveWeight::regular))
                                .foregroundStyle(CorvePalette::textMuted.color())
                                .id("overnight"));
        settings.push_back(
            section("From and until", ui::VStack(ui::HorizontalAlignment::leading, 8, std::move(times))));
        break;
    }
    case RuleKind::timeLimit:
        settings.push_back(
            section("Time a day", ui::View(FigureStepper{ruleField(&Rule::dailyMinutes), "min", 5, 480, 5})));
        break;
    case RuleKind::openLimit:
        // One above the other: side by side the two need 376 pt, and the sheet's column is about
        // 300 pt wide.
        settings.push_back(
            section("Opens a day, and how long each",
                    ui::VStack(ui::HorizontalAlignment::leading, 8,
                               {ui::View(FigureStepper{ruleField(&Rule::opensPerDay), "opens", 1, 20, 1}),
                                ui::View(FigureStepper{ruleField(&Rule::minutesPerOpen), "min", 1, 60, 1})})));
        break;
    }
    // The choices depend on the kind, which is why setKind adjusts the difficulty together with
    // it.
    const auto options = difficultyOptions(form.rule.kind);
    settings.push_back(
        section("How hard to leave",
                ui::VStack(ui::HorizontalAlignment::leading, 8,
                           {ui::View(Segmented<Difficulty>{ruleField(&Rule::difficulty), options, 40, 13,
                                                           [](const Difficulty& d) { return std::string(title(d)); }}),
                            ui::View(DifficultyNote{form.rule.difficulty})})));
    ui::View settingsColumn =
        ui::VStack(ui::HorizontalAlignment::leading, 22, std::move(settings))
            .frame(ui::FrameLimits{{}, {}, ui::infinity, {}, {}, {}, ui::Alignment::topLeading()});

    auto bodyWith = [&](double listHeight) {
        // The widths share what padding and gap leave: 720 less 64 less 28 is 628 points, split
        // 1.1 to 1.0 into about 329 for the targets and 299 for the settings.
        return ui::CustomLayout(FlexRow({1.1, 1.0}, 28, ui::VerticalAlignment::top),
                                {targetsColumn(listHeight), settingsColumn})
            .padding(ui::EdgeInsets{4, 32, 24, 32});
    };

    // Footer.
    std::vector<ui::Span> summary{ui::Span::verbatim(form.summaryPrefix())};
    // A session's tail is a pair of clock times and takes the mono font, as the overnight note
    // does; the limits read as plain words.
    if (form.rule.kind == RuleKind::session)
        summary.push_back(monoSpan(form.summaryTail()));
    else
        summary.push_back(ui::Span::verbatim(form.summaryTail()));
    // Disabled as long as there is a message. The footer wraps the button in hover help with that
    // message, so the user can learn what is still wanting; a valid form passes an empty text.
    ui::View saveButton =
        ui::Button(ui::Text(std::string("Save block")), save, KeyButtonStyle{KeyButtonStyle::Kind::ink, 36, 18, 15})
            .disabled(message.has_value())
            .id("save");
    ui::View footer =
        ui::HStack(ui::VerticalAlignment::center, 8,
                   {corveText(ui::Text(std::move(summary)),
                              CorveTextSpec(CorveTypeface::sans, 13, 18, 0, CorveWeight::regular))
                        .foregroundStyle(CorvePalette::textMuted.color())
                        .lineLimit(1)
                        .layoutPriority(1)
                        .id("summary"),
                    ui::Spacer(),
                    ui::HStack(ui::VerticalAlignment::center, 8,
                               {ui::Button(ui::Text(std::string("Cancel")), cancel,
                                           KeyButtonStyle{KeyButtonStyle::Kind::secondary, 36, 16, 15})
                                    .id("cancel"),
                                ui::hoverHelp(saveButton, message.value_or(""))})
                        .fixedSize()})
            .padding(ui::EdgeInsets{16, 32, 16, 32})
            .overlay(ui::Rectangle().fill(CorvePalette::line.color()).frame(std::nullopt, 1), ui::Alignment::top());

    // Escape cancels; Return saves a valid form (the default action), when no field used the key.
    auto keys = [saveIfValid, cancel](const ui::KeyEvent& k) {
        // Key releases and combinations with a modifier are left to others, so Shift with Return
        // does not save.
        if (k.phase != ui::KeyEvent::Phase::down || !k.modifiers.none()) return ui::KeyResult::ignored;
        if (k.key == ui::Key::escape) {
            cancel();
            return ui::KeyResult::handled;
        }
        if (k.key == ui::Key::returnKey || k.key == ui::Key::keypadEnter) {
            // With an incomplete form this does nothing, yet the key still counts as handled.
            saveIfValid();
            return ui::KeyResult::handled;
        }
        return ui::KeyResult::ignored;
    };
    // In a window too short for the whole sheet (the least window is 720 pt high) the picker's list
    // gives up some of its height, and where even that does not fit the body scrolls between the
    // header and the footer: the footer never lies over the picker.
    auto sheetWith = [&](ui::View body) {
        // Header and footer are captured by reference and copied into each candidate; the body is
        // built for one candidate and moved in.
        return ui::VStack(ui::HorizontalAlignment::leading, 0, {header, std::move(body), footer})
            .frame(kSheetWidth, std::nullopt)
            .background(lightDarkColor(0xFFFFFF, 0x16211C));
    };
    // Candidates from most to least wanted, the first that fits the height being used: lists of
    // 236, 196 and 156 points, then the scrolling body. The last has the full list again, since
    // scrolling makes shortening it needless.
    const ui::View sheet =
        ui::ViewThatFits({sheetWith(bodyWith(kListHeight)), sheetWith(bodyWith(kListHeight - 40)),
                          sheetWith(bodyWith(kListHeight - 80)), sheetWith(ui::ScrollView(bodyWith(kListHeight)))},
                         ui::Axis::vertical);
    return ui::popupMenuLayer(fullWidth(sheet).frame(kSheetWidth, std::nullopt)).modal(keys).id("ruleEditor");
}

} // namespace corve
