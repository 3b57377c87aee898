#pragma once
// The first block's picker on the conversation's picker step: the seeded targets as chips in
// three rows (apps, feeds, whole sites), each row at most two lines with a "+N more" label, one
// sentence that sums them up, and the two ways on: "Looks right" and "Edit the list", which opens
// the light sheet with the standard targets chooser over the same targets.

#include "Corve/interface/Kit.hpp"
#include "Corve/onboarding/OnboardingModel.hpp"

#include "CorveDesign/CorveTypography.hpp"
#include "kit/model/BlockTargets.hpp"
#include "platform/Haptics.hpp"
#include "ui/draw/Paint.hpp"
#include "ui/view/View.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corve {

class AppLibrary;

namespace PickerMetrics {
inline constexpr double kWidth = 760, kPadding = 16, kRadius = 16, kTopInset = 6;
inline constexpr double kNameWidth = 96, kChipsWidth = 620, kRowHeight = 28;
inline constexpr double kChipSpacing = 6, kChipRadius = 6;
inline constexpr double kTextSize = 13;
inline constexpr int kMaxLines = 2;
inline constexpr double kSheetWidth = 720, kSheetListHeight = 250;
} // namespace PickerMetrics

// The width of one line of text at 13 points in the sans face of a weight, as the chips set it.
struct ChipMeasurer {
    std::function<double(const std::string& text, CorveWeight weight)> width;

    // The design faces (registered on first use); the system font where a face cannot be found.
    static const ChipMeasurer& fonts();
};

struct ReviewChip {
    std::string id;
    std::string title;
    std::optional<std::string> tag;
    std::optional<ui::Image> icon;

    // " · " and the tag in the regular face; 0 without a tag.
    static double tagWidth(const std::optional<std::string>& tag, const ChipMeasurer& measure);
    // The chip's width without laying it out: its text, paddings and icon slot, rounded up, plus 1.
    double estimatedWidth(const ChipMeasurer& measure) const;
    // The rounded rectangle behind the chip.
    static ui::View surface();

    ui::View body(ui::Context& ctx) const;
    friend bool operator==(const ReviewChip&, const ReviewChip&) = default;
};

// One piece of the summary sentence; the counts are bold.
struct SummaryRun {
    std::string text;
    bool bold = false;
    friend bool operator==(const SummaryRun&, const SummaryRun&) = default;
};

struct PickerPanel {
    std::shared_ptr<OnboardingModel> model;
    // The creator passes the process's shared library.
    AppLibrary* library = nullptr;

    // The dark surface behind the panel, built once.
    static const Look& panelLook();

    // The rows' chips, in the targets' order. Without a library an app is named by its identifier.
    static std::vector<ReviewChip> appChips(const BlockTargets& targets, AppLibrary* library);
    // One chip per feed preset the kit knows, from its first rule.
    static std::vector<ReviewChip> feedChips(const BlockTargets& targets);
    // Whole sites and pages.
    static std::vector<ReviewChip> siteChips(const BlockTargets& targets);

    // Lines the widths take when wrapped into lines of `width` with 6 points between neighbours.
    static int lineCount(const std::vector<double>& widths, double width);
    // How many of the row's first chips are shown: all when they fit in `maxLines`, else the most
    // that fit together with the more label for the rest, else none (the label alone).
    static std::size_t visibleChipCount(const std::vector<ReviewChip>& chips, int maxLines, double width,
                                        const ChipMeasurer& measure = ChipMeasurer::fonts());
    // The same over measured chip widths; `moreWidth(hidden)` is the label's width for that count.
    static std::size_t visibleChipCount(const std::vector<double>& chipWidths, int maxLines, double width,
                                        const std::function<double(std::size_t hidden)>& moreWidth);
    // "+4 more".
    static std::string moreLabel(std::size_t hidden);
    static double moreLabelWidth(std::size_t hidden, const ChipMeasurer& measure);

    // "Keeping out 2 apps, 1 feed and adult sites.", "Keeping out 1 site. Limiting 2 apps.",
    // "Nothing picked yet."; the counts bold.
    static std::vector<SummaryRun> summary(const BlockTargets& targets, bool blockAdult);
    static std::string summaryText(const BlockTargets& targets, bool blockAdult);

    // "Looks right" takes a click: something is picked, or adult sites are on.
    bool canContinue() const;
    // The generic haptic now, then the next step.
    void looksRight(platform::Haptics* haptics) const;
    void editList() const;

    ui::View sections(const ChipMeasurer& measure) const;
    ui::View footer(platform::Haptics* haptics) const;
    static ui::View section(const std::string& name, const std::vector<ReviewChip>& chips, const ChipMeasurer& measure);

    ui::View body(ui::Context& ctx) const;
};

// The first block's targets in the application's standard chooser, drawn light like the day
// screens. Edits go straight into the model; "Done" (or Escape) closes it.
struct EditListSheet {
    std::shared_ptr<OnboardingModel> model;

    void done() const;
    ui::View body(ui::Context& ctx) const;
};

} // namespace corve
