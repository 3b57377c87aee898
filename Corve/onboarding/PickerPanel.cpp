/*
 * Shows the suggested block list as rows of chips with a summary sentence, and lets the user
 * accept it or open a sheet to edit it. The model holds all the picks: chips and sentence are
 * worked out from its targets at each draw, and the sheet's bindings write back to it. Its change
 * notices raise a version number in the panel's state, which brings the next draw. Chip widths are
 * estimated with real font measurements before layout, so that a row which would run too long ends
 * in a count of the chips left out.
 */
#include "Corve/onboarding/PickerPanel.hpp"

#include "Corve/blocks/BlockTargetsPicker.hpp"
#include "Corve/interface/ButtonStyles.hpp"
#include "Corve/interface/CSSShadow.hpp"
#include "Corve/interface/FlowLayout.hpp"
#include "Corve/onboarding/NightControls.hpp"
#include "Corve/onboarding/NightLooks.hpp"
#include "Corve/onboarding/OnboardingCatalogue.hpp"
#include "Corve/onboarding/OnboardingFlow.hpp"
#include "Corve/shell/AppLibrary.hpp"

#include "CorveDesign/CorveColors.hpp"
#include "kit/model/FeedPresets.hpp"
#include "platform/Platform.hpp"
#include "ui/text/TextLayout.hpp"
#include "ui/view/AnimatedText.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/Sheets.hpp"
#include "ui/view/Views.hpp"

#include <array>
#include <cmath>
#include <set>
#include <utility>

namespace corve {

namespace {

using namespace PickerMetrics;

CorveTextSpec sans(double size, double lineHeight, CorveWeight weight) {
    return CorveTextSpec(CorveTypeface::sans, size, lineHeight, 0, weight);
}

// Takes the colour as 0xRRGGBB and ignores higher bits: 0x1B2822 gives the channels 27, 40 and 34,
// each divided by 255.
ui::Color hex(std::uint32_t rgb) {
    return srgbColor(static_cast<double>((rgb >> 16) & 0xFFu) / 255.0, static_cast<double>((rgb >> 8) & 0xFFu) / 255.0,
                     static_cast<double>(rgb & 0xFFu) / 255.0);
}

ui::View hairline() { return ui::Rectangle().fill(OnboardingPalette::nightLine()).frame(std::nullopt, 1); }

// Shared by the panel's change of targets and the rolling number in the summary, so that the two
// move in step.
ui::Animation targetsMotion() { return ui::Animation::spring(0.22, 1); }

std::string_view levelTag(AppRule::Level level) {
    switch (level) {
    case AppRule::Level::block: return "Block";
    case AppRule::Level::limit: return "Limit";
    case AppRule::Level::linksOnly: return "Links only";
    }
    return "";
}

// The face a chip's text is set in: the design face of that weight, else the system font.
const std::shared_ptr<const ui::FontFace>& chipFace(CorveWeight weight) {
    // Built once, on first use, and indexed by the weight's enum value, so the three weights must
    // keep the values 0 to 2.
    static const std::array<std::shared_ptr<const ui::FontFace>, 3> faces = [] {
        // Registration has to come before the lookups below, or the design faces would not be
        // found and each weight would fall back to the system font.
        CorveFonts::registerFonts();
        std::array<std::shared_ptr<const ui::FontFace>, 3> out;
        for (const CorveWeight w : allCorveWeights) {
            auto face = ui::FontRegistry::shared().face(postScriptName(CorveTypeface::sans, w));
            if (!face) {
                const ui::FontWeight system = w == CorveWeight::bold     ? ui::FontWeight::bold
                                              : w == CorveWeight::medium ? ui::FontWeight::medium
                                                                         : ui::FontWeight::regular;
                face = ui::Font::system(kTextSize, system).resolve();
            }
            out[static_cast<std::size_t>(w)] = std::move(face);
        }
        return out;
    }();
    return faces[static_cast<std::size_t>(weight)];
}

// The summary sentence's parts joined as a list: ", " between them, " and " before the last.
void appendJoined(std::vector<SummaryRun>& runs, const std::vector<TargetCountPart>& parts) {
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // The test looks at the part about to be added: three parts read "a, b and c", and two
        // read "a and b" with no comma.
        if (i > 0) runs.push_back({i + 1 == parts.size() ? " and " : ", "});
        const TargetCountPart& part = parts[i];
        // Only the number is bold. A part without a count is written as its unit alone.
        if (part.count) {
            runs.push_back({std::to_string(*part.count), true});
            runs.push_back({" " + part.unit});
        } else {
            runs.push_back({part.unit});
        }
    }
}

void appendLimiting(std::vector<SummaryRun>& runs, std::int64_t limited) {
    runs.push_back({"Limiting "});
    runs.push_back({std::to_string(limited), true});
    // The full stop belongs to the last run, so callers add nothing after it: one app gives
    // "Limiting 1 app."
    runs.push_back({limited == 1 ? " app." : " apps."});
}

// The edit sheet over the whole onboarding window, wherever the panel sits in it: the sheet layer
// is as large as the window and moved back to the window's corner.
ui::View editSheetLayer(const std::shared_ptr<OnboardingModel>& model, AppLibrary* library) {
    // The closures below stay in the view tree, so they hold the model weakly and check it at each
    // call instead of keeping it alive.
    std::weak_ptr<OnboardingModel> weak = model;
    // Read once for this draw, for hit testing only; the binding asks the model again at each
    // call. The panel watches editingList, so a change redraws this layer with a fresh value.
    const bool shown = model->editingList();
    ui::Binding<bool> presented(
        [weak] {
            const auto m = weak.lock();
            return m && m->editingList();
        },
        [weak](bool on) {
            if (const auto m = weak.lock()) m->setEditingList(on);
        });
    const auto content = [weak, library]() -> ui::View {
        const auto m = weak.lock();
        if (!m) return ui::EmptyView();
        ui::View sheet(EditListSheet{m});
        // The library is handed on through the environment, where views inside the sheet can look
        // it up; without one the sheet is shown as it is.
        return library ? sheet.environment<AppLibraryKey>(library) : sheet;
    };
    return ui::GeometryReader([presented, content, shown](const ui::GeometryProxy& proxy) {
        // The offset undoes the panel's own position: a frame starting at (200, 120) moves the
        // layer by (-200, -120), back to the window's corner. Hit testing is on only while the
        // sheet is shown, because a layer as large as the window would otherwise cover the panel's
        // own controls.
        return ui::sheet(ui::EmptyView(), presented, content)
            .frame(OnboardingFlowMetrics::kWidth, OnboardingFlowMetrics::kHeight)
            .offset(-proxy.frame.minX(), -proxy.frame.minY())
            .allowsHitTesting(shown);
    });
}

} // namespace

const ChipMeasurer& ChipMeasurer::fonts() {
    // Measures with the same face and text size that the chips are drawn in, unwrapped, so the
    // estimates follow the real text. One shared instance serves all panels.
    static const ChipMeasurer measurer{[](const std::string& text, CorveWeight weight) {
        if (text.empty()) return 0.0;
        return ui::layoutText({ui::TextAttributes{text, chipFace(weight), kTextSize}}, std::nullopt, std::nullopt, {},
                              false)
            .size.width;
    }};
    return measurer;
}

// The separator is measured together with the tag and has to stay the same as the one the chip's
// body draws.
double ReviewChip::tagWidth(const std::optional<std::string>& tag, const ChipMeasurer& measure) {
    if (!tag) return 0;
    return measure.width(" · " + *tag, CorveWeight::regular);
}

double ReviewChip::estimatedWidth(const ChipMeasurer& measure) const {
    // 28 = 6 leading + 16 icon + 6 spacing; 9 = the leading padding without an icon; the last 9 trails.
    const double leading = icon ? 28 : 9;
    // Rounding up and adding 1 errs on the wide side, so a chip is not given less room than it
    // needs. A title of 40.2 with an icon and no tag gives ceil(40.2 + 28 + 9) + 1 = 79; without
    // the icon it gives ceil(40.2 + 9 + 9) + 1 = 60.
    return std::ceil(measure.width(title, CorveWeight::medium) + leading + tagWidth(tag, measure) + 9) + 1;
}

ui::View ReviewChip::surface() {
    static const ui::Style fill =
        ui::Style::linearGradient({{hex(0x1B2822), 0}, {hex(0x16211C), 1}}, {0.5, 0}, {0.5, 1});
    return ui::ZStack({ui::RoundedRectangle(kChipRadius).fill(fill),
                       ui::RoundedRectangle(kChipRadius).strokeBorder(OnboardingPalette::nightLine())});
}

ui::View ReviewChip::body(ui::Context&) const {
    // Title and tag are spans of one text, so they share a baseline and the one-line limit applies
    // to both together.
    std::vector<ui::Span> spans{ui::Span::verbatim(title)
                                    .withFont(sans(kTextSize, 18, CorveWeight::medium).font())
                                    .withColor(OnboardingPalette::nightText())};
    if (tag)
        spans.push_back(ui::Span::verbatim(" · " + *tag)
                            .withFont(sans(kTextSize, 18, CorveWeight::regular).font())
                            .withColor(OnboardingPalette::nightTextMuted()));
    std::vector<ui::View> row;
    if (icon) row.push_back(ui::ImageView(*icon).resizable().frame(16, 16));
    row.push_back(corveText(ui::Text(std::move(spans)), sans(kTextSize, 18, CorveWeight::medium)).lineLimit(1));
    ui::AccessibilityInfo info;
    // Combining the children lets assistive technology read icon, title and tag as one element.
    info.children = ui::AccessibilityChildren::combine;
    // The spacing, paddings and icon size here are the numbers estimatedWidth adds up. Change them
    // in both places, or the count of visible chips no longer matches the layout.
    return ui::HStack(ui::VerticalAlignment::center, 6, std::move(row))
        .padding(ui::EdgeInsets{0, icon ? 6.0 : 9.0, 0, 9})
        .frame(std::nullopt, kRowHeight)
        .background(surface())
        .accessibility(info);
}

const Look& PickerPanel::panelLook() {
    static const Look look = [] {
        Look l;
        l.fill.push_back(hex(0x16211C));
        l.rim = ui::Style(OnboardingPalette::nightLine());
        l.rimWidth = 1;
        l.shadows = CSSShadow::list("#FFFFFF0A 0px 1px 0px inset, #00000099 0px 8px 24px -8px");
        return l;
    }();
    return look;
}

std::vector<ReviewChip> PickerPanel::appChips(const BlockTargets& targets, AppLibrary* library) {
    std::vector<ReviewChip> chips;
    for (const AppRule& app : targets.apps) {
        // Without a library the bundle id serves as the title and there is no icon. The chip's id
        // is built from the bundle id in both cases, so it stays the same when a display name
        // becomes available.
        ReviewChip chip{"app." + app.bundleID, library ? library->displayName(app.bundleID) : app.bundleID,
                        std::string(levelTag(app.level)), std::nullopt};
        if (library)
            if (const auto icon = library->icon(app.bundleID)) chip.icon = appIconImage(icon->file);
        chips.push_back(std::move(chip));
    }
    return chips;
}

std::vector<ReviewChip> PickerPanel::feedChips(const BlockTargets& targets) {
    std::vector<ReviewChip> chips;
    std::set<std::string, std::less<>> seen;
    for (const SiteRule& site : targets.sites) {
        if (!site.level.isFeed()) continue;
        const std::string& id = site.level.feedID();
        const FeedPreset* preset = FeedPresets::preset(id);
        // A feed id with no preset is skipped, and a repeated one gives a single chip at its first
        // place. That also keeps the chip ids unique, as they are made from the feed id alone.
        if (!preset || !seen.insert(id).second) continue;
        chips.push_back({"feed." + id, preset->site, std::string("feed only"), std::nullopt});
    }
    return chips;
}

std::vector<ReviewChip> PickerPanel::siteChips(const BlockTargets& targets) {
    std::vector<ReviewChip> chips;
    for (const SiteRule& site : targets.sites)
        if (!site.level.isFeed()) chips.push_back({"site." + site.id(), site.pattern, std::nullopt, std::nullopt});
    return chips;
}

int PickerPanel::lineCount(const std::vector<double>& widths, double width) {
    // An empty list still counts as one line.
    int lines = 1;
    double current = 0;
    for (const double w : widths) {
        const double candidate = current == 0 ? w : current + kChipSpacing + w;
        // A chip wraps only if something is already on the line, so one wider than the whole row
        // stays on its own line without adding an empty one before it.
        if (current > 0 && candidate > width) {
            ++lines;
            current = w;
        } else {
            current = candidate;
        }
    }
    return lines;
}

// Finds the longest run of leading chips that fits in maxLines together with the label counting
// the rest. Suppose four chips of 100, a spacing of 6, a width of 220, one line and a label of 60.
// All four need two lines, three still need two, and two chips plus label come to 272. One chip
// plus label is 166, so the result is 1 with 3 hidden.
std::size_t PickerPanel::visibleChipCount(const std::vector<double>& chipWidths, int maxLines, double width,
                                          const std::function<double(std::size_t hidden)>& moreWidth) {
    const std::size_t n = chipWidths.size();
    if (n == 0) return 0;
    // The wrap after each prefix, so that every trial below only adds the label to it.
    std::vector<int> lines(n + 1, 1);
    std::vector<double> current(n + 1, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const double w = chipWidths[i];
        const double candidate = current[i] == 0 ? w : current[i] + kChipSpacing + w;
        const bool wraps = current[i] > 0 && candidate > width;
        lines[i + 1] = lines[i] + (wraps ? 1 : 0);
        current[i + 1] = wraps ? w : candidate;
    }
    // If everything fits there is no label, so its width must not be counted against the chips.
    if (lines[n] <= maxLines) return n;
    // Counting down makes the first fit the largest one. The loop stops at 1 because k is unsigned
    // and would wrap round below zero; with a single chip it does not run at all.
    for (std::size_t k = n - 1; k >= 1; --k) {
        // A prefix already past the limit stays past it with the label: no need to measure it.
        if (lines[k] > maxLines) continue;
        // Measured anew for each trial, since the label's text depends on how many chips are
        // hidden: "+9 more" is narrower than "+10 more".
        const double label = moreWidth(n - k);
        const double candidate = current[k] == 0 ? label : current[k] + kChipSpacing + label;
        const int total = lines[k] + (current[k] > 0 && candidate > width ? 1 : 0);
        if (total <= maxLines) return k;
    }
    // Not even one chip fits beside the label, so the caller shows the label alone.
    return 0;
}

std::size_t PickerPanel::visibleChipCount(const std::vector<ReviewChip>& chips, int maxLines, double width,
                                          const ChipMeasurer& measure) {
    std::vector<double> widths;
    widths.reserve(chips.size());
    for (const ReviewChip& chip : chips) widths.push_back(chip.estimatedWidth(measure));
    // Capturing the measurer by reference is enough, because the callback is used only during this
    // call.
    return visibleChipCount(widths, maxLines, width,
                            [&measure](std::size_t hidden) { return moreLabelWidth(hidden, measure); });
}

std::string PickerPanel::moreLabel(std::size_t hidden) { return "+" + std::to_string(hidden) + " more"; }

double PickerPanel::moreLabelWidth(std::size_t hidden, const ChipMeasurer& measure) {
    // The 18 is the label's padding of 9 on each side, as set in section; the rounding and the
    // extra 1 follow the chips' estimate.
    return std::ceil(measure.width(moreLabel(hidden), CorveWeight::regular) + 18) + 1;
}

std::vector<SummaryRun> PickerPanel::summary(const BlockTargets& targets, bool blockAdult) {
    const std::vector<TargetCountPart> parts = targetCountParts(targets, blockAdult);
    // Limited apps are counted apart from the kept-out parts and get a sentence of their own, so
    // either sentence can appear without the other.
    const std::int64_t limited = targets.counts().limitedApps;
    std::vector<SummaryRun> runs;
    if (parts.empty()) {
        if (limited < 1)
            runs.push_back({"Nothing picked yet."});
        else
            appendLimiting(runs, limited);
        return runs;
    }
    runs.push_back({"Keeping out "});
    appendJoined(runs, parts);
    if (limited < 1) {
        runs.push_back({"."});
    } else {
        // The space after the full stop joins the two sentences. With both present the text reads,
        // for example, "Keeping out 2 apps. Limiting 1 app."
        runs.push_back({". "});
        appendLimiting(runs, limited);
    }
    return runs;
}

std::string PickerPanel::summaryText(const BlockTargets& targets, bool blockAdult) {
    std::string text;
    // The runs carry their own spaces and punctuation, so joining them needs no separator.
    for (const SummaryRun& run : summary(targets, blockAdult)) text += run.text;
    return text;
}

// Blocking adult content is enough on its own to go on, even with an empty list.
bool PickerPanel::canContinue() const { return !model->targets().isEmpty() || model->blockAdult(); }

// Does not test canContinue itself; the button that calls it is disabled instead. Haptics may be
// null, and the step then advances without feedback.
void PickerPanel::looksRight(platform::Haptics* haptics) const {
    if (haptics) haptics->perform(platform::HapticPattern::generic);
    model->advance();
}

void PickerPanel::editList() const { model->setEditingList(true); }

ui::View PickerPanel::section(const std::string& name, const std::vector<ReviewChip>& chips,
                              const ChipMeasurer& measure) {
    const ui::View title = corveText(ui::Text(name), sans(13, 18, CorveWeight::bold))
                               .foregroundStyle(OnboardingPalette::nightText())
                               .frame(kNameWidth, kRowHeight, ui::Alignment::leading());
    // An empty section keeps its title and row height and says "None", so the three sections stay
    // in place when a list is emptied.
    if (chips.empty())
        return ui::HStack(ui::VerticalAlignment::top, 12,
                          {title, corveText(ui::Text(std::string("None")), sans(13, 18, CorveWeight::regular))
                                      .foregroundStyle(OnboardingPalette::nightTextMuted())
                                      .frame(std::nullopt, kRowHeight)});
    // The count uses the same width and spacing as the flow layout below. If they differed, the
    // chips could run to more lines than kMaxLines.
    const std::size_t shown = visibleChipCount(chips, kMaxLines, kChipsWidth, measure);
    std::vector<ui::View> items;
    // Ids come from the rule, not the position, so a chip keeps its identity when others before it
    // are added or removed.
    for (std::size_t i = 0; i < shown; ++i) items.push_back(ui::View(chips[i]).id(chips[i].id));
    if (shown < chips.size())
        items.push_back(corveText(ui::Text(moreLabel(chips.size() - shown)), sans(13, 18, CorveWeight::regular))
                            .foregroundStyle(OnboardingPalette::nightTextMuted())
                            .lineLimit(1)
                            .padding(ui::Edges::horizontal(), 9)
                            .frame(std::nullopt, kRowHeight)
                            .id("more"));
    return ui::HStack(ui::VerticalAlignment::top, 12,
                      {title, ui::CustomLayout(FlowLayout(kChipSpacing, kChipSpacing), std::move(items))
                                  .frame(kChipsWidth, std::nullopt, ui::Alignment::leading())});
}

ui::View PickerPanel::sections(const ChipMeasurer& measure) const {
    // All three rows are derived from the same targets, so they agree with each other within one
    // draw.
    const BlockTargets& targets = model->targets();
    return ui::VStack(ui::HorizontalAlignment::leading, 12,
                      {section("Apps", appChips(targets, library), measure).id("apps"), hairline(),
                       section("Feeds", feedChips(targets), measure).id("feeds"), hairline(),
                       section("Whole sites", siteChips(targets), measure).id("sites")});
}

ui::View PickerPanel::footer(platform::Haptics* haptics) const {
    const BlockTargets& targets = model->targets();
    const bool adult = model->blockAdult();
    const ui::Font bold = sans(15, 22, CorveWeight::bold).font();
    // Each run keeps the space that follows it, so that no run is a lone space where a line
    // breaks (the renderer draws a face's run without glyphs as a placeholder bar).
    std::vector<ui::Span> spans;
    for (const SummaryRun& run : summary(targets, adult)) {
        std::string text = run.text;
        // The runs "Keeping out ", "2", " apps" and "." become "Keeping out ", "2 ", "apps" and
        // ".". The sentence reads the same, with the space now at the end of the number's span.
        if (!spans.empty() && text.starts_with(' ')) {
            std::get<std::string>(spans.back().content) += ' ';
            text.erase(0, 1);
        }
        // A run that was a single space is empty once its space has moved back, so it gets no
        // span.
        if (text.empty()) continue;
        ui::Span span = ui::Span::verbatim(std::move(text));
        // Plain runs have no font of their own and take the regular one set on the whole sentence.
        spans.push_back(run.bold ? span.withFont(bold) : span);
    }
    // A new count rolls in, counting up, while the words around it stay.
    const ui::View sentence = corveText(ui::View(ui::NumericText::styled(std::move(spans), false, targetsMotion())),
                                        sans(15, 22, CorveWeight::regular))
                                  .foregroundStyle(OnboardingPalette::nightText())
                                  .monospacedDigit()
                                  .lineLimit(2)
                                  .id("summary");

    // The button handlers run after this function has returned, so they hold a copy of the panel
    // instead of a pointer to it.
    const PickerPanel self = *this;
    const ui::View link = ui::View(NightQuietLink{"Edit the list", [self] { self.editList(); }});
    const ui::View key = ui::Button(
                             ui::Text(std::string("Looks right")), [self, haptics] { self.looksRight(haptics); },
                             SnowKeyStyle{36, 16, false})
                             .disabled(!canContinue());
    return ui::HStack(ui::VerticalAlignment::center, 8, {sentence, ui::Spacer(12), link, key})
        .padding(ui::Edges(ui::Edge::top), 12)
        .overlay(hairline(), ui::Alignment::top());
}

ui::View PickerPanel::body(ui::Context& ctx) const {
    platform::Platform* platform = ctx.env<ui::PlatformKey>();
    // Drawn again on every change of what it shows, also when hosted on its own.
    struct Watch {
        std::vector<platform::Subscription> subscriptions;
        bool started = false;
    };
    // The number itself is never shown. Raising it changes this view's state, and that is what
    // causes the redraw.
    const auto version = ctx.state<std::uint64_t>(0);
    const auto watch = ctx.state<std::shared_ptr<Watch>>(std::make_shared<Watch>());
    // The body runs again at each redraw, so the flag keeps it from subscribing a second time. The
    // subscriptions live in the kept state and last as long as it does.
    if (!watch.get()->started) {
        watch.get()->started = true;
        auto versionBinding = version.binding();
        const auto bump = [versionBinding] { versionBinding.set(versionBinding.get() + 1); };
        auto& subscriptions = watch.get()->subscriptions;
        for (const auto property : {OnboardingModel::Property::targets, OnboardingModel::Property::blockAdult,
                                    OnboardingModel::Property::editingList})
            subscriptions.push_back(model->observe(property, bump));
        if (library) {
            // A scan that ends late, or new last-opened dates, may change the suggestion.
            std::weak_ptr<OnboardingModel> weak = model;
            // Held weakly because the library's observers could otherwise keep the model alive. As
            // the name of the call says, it is meant for a picker the user has not touched.
            const auto reseed = [weak] {
                if (const auto m = weak.lock()) m->reseedPickerIfUntouched();
            };
            subscriptions.push_back(library->observe(AppLibrary::Property::isLoaded, reseed));
            subscriptions.push_back(library->observe(AppLibrary::Property::lastOpened, reseed));
        }
    }

    const ChipMeasurer& measure = ChipMeasurer::fonts();
    // A local copy of the pointer lets the appearance handler work without capturing this view.
    AppLibrary* lib = library;
    // The order of the modifiers counts: padding and width come before the surface, so the surface
    // covers them, while the top inset comes after it and stays clear. The sheet layer is added
    // last and lies over everything.
    return ui::VStack(ui::HorizontalAlignment::leading, 14,
                      {sections(measure), footer(platform ? &platform->haptics : nullptr)})
        .padding(kPadding)
        .frame(kWidth, std::nullopt, ui::Alignment::leading())
        .background(ui::View(DepthSurface{panelLook(), kRadius}))
        .padding(ui::Edges(ui::Edge::top), kTopInset)
        .animation(targetsMotion(), model->targets())
        .overlay(editSheetLayer(model, library), ui::Alignment::topLeading())
        .onAppear([lib] {
            // Loading starts when the panel appears. The observers are set up while the body is
            // built, so the end of the scan reaches the reseeding above.
            if (lib) lib->load();
        });
}

// Only closes the sheet. There is nothing to save, because each edit has already gone to the model
// through the bindings.
void EditListSheet::done() const { model->setEditingList(false); }

ui::View EditListSheet::body(ui::Context&) const {
    const CorveColors colors;
    std::weak_ptr<OnboardingModel> weak = model;
    // Reading gives the picker a copy of the targets, and a change is written back as a whole
    // value through setTargets. If the model is gone, reading gives an empty list and writing does
    // nothing.
    ui::Binding<BlockTargets> targets(
        [weak] {
            const auto m = weak.lock();
            return m ? m->targets() : BlockTargets();
        },
        [weak](BlockTargets t) {
            if (const auto m = weak.lock()) m->setTargets(std::move(t));
        });
    // This switch and the next read as off once the model is gone, so the picker has a value to
    // show in each case.
    ui::Binding<bool> allowOnly(
        [weak] {
            const auto m = weak.lock();
            return m && m->allowOnly();
        },
        [weak](bool on) {
            if (const auto m = weak.lock()) m->setAllowOnly(on);
        });
    ui::Binding<bool> adult(
        [weak] {
            const auto m = weak.lock();
            return m && m->blockAdult();
        },
        [weak](bool on) {
            if (const auto m = weak.lock()) m->setBlockAdult(on);
        });
    // The copy lets the Done handler outlive this call, as in the panel's footer.
    const EditListSheet self = *this;
    // The sheet sets its own background and a light colour scheme, so it does not take on the
    // night colours of the panel beneath it.
    return ui::VStack(
               ui::HorizontalAlignment::leading, 16,
               {ui::VStack(ui::HorizontalAlignment::leading, 4,
                           {corveText(ui::Text(std::string("Your first block")), sans(20, 26, CorveWeight::bold))
                                .foregroundStyle(colors.text()),
                            corveText(ui::Text(std::string("Change anything. You can edit it again later in Blocks.")),
                                      sans(15, 22, CorveWeight::regular))
                                .foregroundStyle(colors.textMuted())}),
                ui::View(BlockTargetsPicker{targets, allowOnly, adult, false, kSheetListHeight}),
                ui::HStack({ui::Spacer(), ui::Button(
                                              ui::Text(std::string("Done")), [self] { self.done(); },
                                              KeyButtonStyle{KeyButtonStyle::Kind::ink, 36, 18, 15})})})
        .padding(24)
        .frame(kSheetWidth, std::nullopt)
        .background(colors.bg())
        .colorScheme(ui::ColorScheme::light);
}

} // namespace corve
