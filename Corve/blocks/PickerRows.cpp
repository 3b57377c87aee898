/*
 * Turns the picker's values into rows, chips and fields, and sends each press or edit straight
 * back through a callback or binding. What is kept here is only passing view state: hover, focus,
 * and text that is being typed but may not be valid yet. The site control derives its segment from
 * the bound rule each time, and choosing a segment replaces that rule, which in turn decides
 * whether the pattern field or the feed text appears below. Typed text passes a check before it
 * counts: the website entry asks the picker's add, and the pattern field uses committed.
 */
#include "Corve/blocks/PickerRows.hpp"

#include "Corve/blocks/BlockTargetsPicker.hpp"
#include "Corve/interface/Controls.hpp"
#include "Corve/interface/Fields.hpp"
#include "Corve/interface/FlowLayout.hpp"
#include "Corve/interface/Icons.hpp"
#include "Corve/interface/Kit.hpp"
#include "Corve/shell/AppLibrary.hpp"
#include "CorveDesign/CorveColors.hpp"
#include "CorveDesign/CorveTypography.hpp"
#include "kit/model/FeedPresets.hpp"
#include "kit/model/URLPattern.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/PopupMenu.hpp"
#include "ui/view/TextField.hpp"
#include "ui/view/Views.hpp"

#include <map>
#include <memory>

namespace corve {

namespace {

ui::View sans(std::string text, double size, double lineHeight, CorveWeight weight, const CorveColorPair& color) {
    return corveText(ui::Text(std::move(text)), CorveTextSpec(CorveTypeface::sans, size, lineHeight, 0, weight))
        .foregroundStyle(color.color());
}

// Each path is written for its own square box, which the caller must pass as viewBox: 16 for the
// cross, 12 for the check and 10 for the chevrons.
constexpr const char* kCrossPath = "M5 5l6 6M11 5l-6 6";
constexpr const char* kChipCheckPath = "M2.5 6.2l2.3 2.3 4.7-5";
constexpr const char* kChevronsPath = "M2.5 4.5L5 2l2.5 2.5M2.5 7.5L5 10l2.5-2.5";

ui::View strokeGlyph(const char* d, double width, double viewBox, double size, const CorveColorPair& color) {
    return ui::View(Glyph{{GlyphLayer{d, GlyphLayer::Style::stroke(width)}}, viewBox, size, ui::Color::clear()})
        .foregroundStyle(color.color());
}

ui::View globe(double size) {
    return ui::View(Glyph{GlyphLayer::globe(), 16, size, ui::Color::clear()})
        .foregroundStyle(CorvePalette::textMuted.color());
}

} // namespace

// MARK: - PickerRow

ui::View PickerRow::iconView(ui::Context& ctx) const {
    // No bundle ID marks a site, which gets the globe. For an app the library comes from the
    // environment, or else from the platform's shared one; with neither, the pointer stays null
    // and the lookup is skipped.
    if (!icon.appBundleID) return globe(16).frame(20, 20);
    AppLibrary* library = ctx.env<AppLibraryKey>();
    if (!library)
        if (platform::Platform* platform = ctx.env<ui::PlatformKey>()) library = &AppLibrary::shared(*platform);
    if (library)
        if (const auto file = library->icon(*icon.appBundleID))
            if (const auto image = appIconImage(file->file)) return ui::ImageView(*image).resizable().frame(20, 20);
    // Reached when there is no library, no icon file or no readable image. The plain tile has the
    // same 20 by 20 size, so titles stay aligned.
    return ui::RoundedRectangle(5).fill(CorvePalette::line.color()).frame(20, 20);
}

ui::View PickerRow::body(ui::Context& ctx) const {
    const auto hovering = ctx.state<bool>(false);
    auto hoverBinding = hovering.binding();
    // The title takes the spare width and is shortened in the middle, so its start and end stay
    // readable. The kind sits in a fixed column of 36, which keeps the column the same from row to
    // row.
    ui::View content =
        ui::HStack(ui::VerticalAlignment::center, 10,
                   {ui::View(Checkbox{isOn, 18}), iconView(ctx),
                    sans(title, 15, 20, CorveWeight::regular, CorvePalette::text)
                        .lineLimit(1)
                        .truncationMode(ui::TruncationMode::middle)
                        .frame(ui::FrameLimits{{}, {}, ui::infinity, {}, {}, {}, ui::Alignment::leading()}),
                    sans(kind, 13, 18, CorveWeight::regular, CorvePalette::textMuted)
                        .lineLimit(1)
                        .frame(36, std::nullopt, ui::Alignment::trailing())})
            .padding(ui::Edges::horizontal(), 12)
            .frame(std::nullopt, 36);
    const CorveColorPair hoverTint{CorveRGBA(0x10201A, 0.03), CorveRGBA(0xF2F5F1, 0.03)};
    // Added before the content becomes the button's label, so the tint covers the full row but not
    // the accessory below it.
    if (*hovering) content = content.background(ui::Rectangle().fill(hoverTint.color()));
    ui::AccessibilityInfo info;
    info.label = accessibilityLabel();
    info.children = ui::AccessibilityChildren::ignore;
    if (isOn) info.addTraits = ui::AccessibilityTraits::selected;
    // The button wraps only the row itself. The accessory is added to the column beside it, so
    // clicks on the level control do not toggle the row.
    ui::View row = ui::Button(content.contentShape(ui::Shape::rectangle()), action)
                       .onHover([hoverBinding](bool inside) { hoverBinding.set(inside); })
                       .accessibility(info);
    std::vector<ui::View> column{row};
    // Needs both an accessory and a chosen row. The leading inset of 40 lines it up with the icon:
    // 12 of row padding, 18 of checkbox and a gap of 10.
    if (accessory && isOn)
        column.push_back(accessory->padding(ui::EdgeInsets{0, 40, 8, 12}).transition(ui::Transition::opacity()));
    return ui::VStack(ui::HorizontalAlignment::leading, 0, std::move(column));
}

// MARK: - CategoryChip

ui::View CategoryChip::label() const {
    // The check is added only while the chip is on, so a chosen chip grows wider; its title also
    // turns bold. An empty count leaves no gap, because no item is added for it.
    std::vector<ui::View> items;
    if (isOn) items.push_back(strokeGlyph(kChipCheckPath, 1.8, 12, 10, CorvePalette::text));
    items.push_back(sans(title, 13, 16, isOn ? CorveWeight::bold : CorveWeight::medium, CorvePalette::text));
    if (!count.empty())
        items.push_back(sans(count, 13, 16, CorveWeight::regular, CorvePalette::textMuted).monospacedDigit());
    return depth(ui::HStack(ui::VerticalAlignment::center, 6, std::move(items))
                     .padding(ui::Edges::horizontal(), 10)
                     .frame(std::nullopt, 28),
                 isOn ? Lit::keyPressed() : Lit::key(), 6)
        .contentShape(ui::Shape::rectangle());
}

ui::View CategoryChip::body(ui::Context&) const {
    ui::AccessibilityInfo info;
    // Title "Games" with count "12" is read as "Games, 12". Without a count there is no trailing
    // comma.
    info.label = count.empty() ? title : title + ", " + count;
    info.children = ui::AccessibilityChildren::ignore;
    if (isOn) info.addTraits = ui::AccessibilityTraits::selected;
    return ui::Button(label(), action).accessibility(info);
}

// MARK: - WebsiteEntry

void WebsiteEntryState::submit(const std::function<bool(const std::string&)>& add) {
    // A missing add counts as a refusal, and the null test must come first because calling an
    // empty function throws. Empty text is not filtered here; add decides about it too.
    const bool accepted = add && add(text);
    invalid = !accepted;
    if (accepted) text.clear();
}

void WebsiteEntryState::edit(std::string newText) {
    text = std::move(newText);
    invalid = false;
}

std::string WebsiteEntryState::helpLine() const {
    // Copied into a string because the joins below need one; a string_view cannot be appended with
    // + to a literal.
    const std::string example(kWebsiteExample);
    if (invalid) return "That doesn't look like a website. Try " + example + ".";
    return "Subdomains come along: blocking " + example + " also blocks m." + example + ".";
}

ui::View WebsiteEntry::body(ui::Context& ctx) const {
    const auto state = ctx.state<WebsiteEntryState>({});
    const auto focused = ctx.state<bool>(false);
    const WebsiteEntry self = *this;
    auto stateBinding = state.binding();
    // Shows the text field only the text part of the state, while writes go through edit so that
    // the invalid mark is cleared together with the change.
    ui::Binding<std::string> text([stateBinding] { return stateBinding.get().text; },
                                  [stateBinding](std::string typed) {
                                      WebsiteEntryState next = stateBinding.get();
                                      // Writing back the same text is not an edit. Without this
                                      // return, such a write after a refusal would remove the
                                      // error mark although nothing had changed.
                                      if (next.text == typed) return;
                                      next.edit(std::move(typed));
                                      stateBinding.set(std::move(next));
                                  });
    // Works on a copy: add runs first, then the outcome, cleared text or error mark, is stored in
    // a single write.
    auto submit = [stateBinding, self] {
        WebsiteEntryState next = stateBinding.get();
        next.submit(self.add);
        stateBinding.set(std::move(next));
    };

    std::vector<ui::View> tokens;
    for (const std::string& entry : domains) {
        ui::AccessibilityInfo removeInfo;
        removeInfo.label = "Remove " + entry;
        // The action captures the entry by value, since the loop variable only refers into this
        // view's list. A missing remove callback makes the press do nothing.
        ui::View removeButton =
            ui::Button(
                strokeGlyph(kCrossPath, 1.5, 16, 14, CorvePalette::textMuted).contentShape(ui::Shape::rectangle()),
                [self, entry] { self.removeAction(entry); })
                .accessibility(removeInfo);
        // The domain is the token's identity, so removing one leaves the identities of the others
        // unchanged. This relies on the list holding no duplicates, as two equal domains would
        // share an id.
        tokens.push_back(
            ui::HStack(
                ui::VerticalAlignment::center, 6,
                {globe(14), sans(entry, 13, 16, CorveWeight::medium, CorvePalette::text).lineLimit(1), removeButton})
                .padding(ui::EdgeInsets{0, 8, 0, 6})
                .frame(std::nullopt, 30)
                .background(ui::RoundedRectangle(6).fill(CorvePalette::surface.color()))
                .overlay(ui::RoundedRectangle(6).strokeBorder(CorvePalette::line.color()))
                .id(entry));
    }
    const CorveTextSpec fieldSpec(CorveTypeface::sans, 15, 20, 0, CorveWeight::regular);
    // Added last, so the field flows after the tokens and wraps with them. Its constant id does
    // not depend on how many tokens come before it.
    tokens.push_back(ui::TextField(text, "Add a website", submit, CorvePalette::textMuted.color())
                         .font(fieldSpec.font())
                         .foregroundStyle(CorvePalette::text.color())
                         .focused(focused.binding())
                         .frame(160, 30)
                         .padding(ui::Edges::horizontal(), 6)
                         .id("websiteField"));

    // An error takes precedence over focus. The empty look is only a placeholder, filled in by the
    // block below.
    Lit look = state->invalid ? Lit{} : (*focused ? Lit::wellFocused() : Lit::well());
    if (state->invalid) {
        // The same flat look goes into both halves of the Lit, with the danger colour as its rim;
        // the help line below takes that colour too.
        Look flat;
        flat.fill = {CorvePalette::bg.color()};
        flat.rim = CorvePalette::danger.color();
        flat.rimWidth = 1;
        flat.shadows = CSSShadow::list("");
        look = Lit{flat, flat};
    }
    ui::View well = depth(ui::CustomLayout(FlowLayout(6, 6), std::move(tokens))
                              .padding(8)
                              .frame(ui::FrameLimits{{}, {}, ui::infinity, {}, {}, {}, ui::Alignment::leading()}),
                          look, 10);
    ui::View help = sans(state->helpLine(), 13, 18, CorveWeight::regular,
                         state->invalid ? CorvePalette::danger : CorvePalette::textMuted)
                        .fixedSize(false, true);
    return ui::VStack(ui::HorizontalAlignment::leading, 6, {well, help});
}

// MARK: - SiteLevelControl

std::string_view SiteLevelControl::rawValue(Choice choice) {
    switch (choice) {
    case Choice::whole: return "Whole site";
    case Choice::feed: return "Just the feed";
    case Choice::pages: return "Specific pages";
    }
    // The switch returns for each named choice; this covers a value outside the enumeration, so
    // the function cannot end without a result.
    return "";
}

std::vector<SiteLevelControl::Choice> SiteLevelControl::options() const {
    // The feed choice is offered only for domains that have a preset, because setChoice needs the
    // preset to build the rule. The order here is the order of the segments.
    if (FeedPresets::presetForDomain(domain)) return {Choice::whole, Choice::feed, Choice::pages};
    return {Choice::whole, Choice::pages};
}

SiteLevelControl::Choice SiteLevelControl::choice() const {
    const auto rule = site.get();
    // No rule yet reads as the whole site. Feed is what remains once whole site and page are ruled
    // out, so a further kind of level would show up as feed until it is handled here.
    if (!rule || rule->level.isWholeSite()) return Choice::whole;
    return rule->level.isPage() ? Choice::pages : Choice::feed;
}

void SiteLevelControl::setChoice(Choice chosen) const {
    const auto rule = site.get();
    // An existing rule's own domain wins over the control's, so switching levels stays with the
    // site the rule already names.
    const std::string base = rule ? rule->domain() : domain;
    switch (chosen) {
    case Choice::whole: site.set(SiteRule::wholeSite(base)); return;
    // The new rule uses the preset's first domain, which may differ from this control's, so a
    // preset must list at least one. Without a preset nothing is written and the old rule stays.
    case Choice::feed:
        if (const FeedPreset* preset = FeedPresets::presetForDomain(domain))
            site.set(SiteRule(preset->domains.front(), SiteRule::Level::feed(preset->id)));
        return;
    // Starts from the root path, for example "youtube.com/". A pattern typed earlier is not kept:
    // going to the whole site and back to pages begins here again.
    case Choice::pages: site.set(SiteRule::page(base + "/")); return;
    }
}

std::string SiteLevelControl::pattern() const {
    const auto rule = site.get();
    return rule ? rule->pattern : domain;
}

// The text is not checked here; the pattern field calls this only with text that has passed
// committed.
void SiteLevelControl::setPattern(const std::string& text) const { site.set(SiteRule::page(text)); }

ui::View SiteLevelControl::body(ui::Context&) const {
    const SiteLevelControl self = *this;
    std::vector<ui::View> column;
    // The segments hold no selection of their own: they read choice() and write through setChoice,
    // so a choice that writes nothing leaves the old segment in place.
    column.push_back(ui::View(Segmented<Choice>{
        ui::Binding<Choice>([self] { return self.choice(); }, [self](Choice c) { self.setChoice(c); }), options(), 30,
        13, [](const Choice& c) { return std::string(rawValue(c)); }}));
    const auto rule = site.get();
    // A missing rule gets neither extra, which matches choice() reading it as the whole site.
    if (rule && rule->level.isPage()) {
        column.push_back(ui::View(PagePatternField{
            ui::Binding<std::string>([self] { return self.pattern(); }, [self](std::string p) { self.setPattern(p); }),
            domain}));
    } else if (rule && rule->level.isFeed()) {
        if (const FeedPreset* preset = FeedPresets::presetForDomain(domain))
            column.push_back(sans("Blocks " + preset->phrase + ". " + preset->keeps, 13, 18, CorveWeight::regular,
                                  CorvePalette::textMuted)
                                 .fixedSize(false, true));
    }
    return ui::VStack(ui::HorizontalAlignment::leading, 6, std::move(column));
}

// MARK: - PagePatternField

std::optional<std::string> PagePatternField::committed(std::string_view text, std::string_view domain,
                                                       std::string_view pattern) {
    std::string n = URLPattern::normalize(text);
    // A matching start is not enough, as the next character must end the host name. For
    // "youtube.com", the normalised "youtube.com/feed" passes, but "youtube.community" fails
    // because "m" follows. The length is compared first, so the index is read only when a further
    // character exists.
    const bool ofDomain =
        n.starts_with(domain) && (n.size() == domain.size() || n[domain.size()] == '/' || n[domain.size()] == '?');
    if (!ofDomain || n == pattern) return std::nullopt;
    return n;
}

void PagePatternField::commit(const std::string& text) const {
    // Text that fails the check leaves the pattern at its last accepted value.
    if (auto n = committed(text, domain, pattern.get())) pattern.set(std::move(*n));
}

ui::View PagePatternField::body(ui::Context& ctx) const {
    // The field reads the pattern once, when it is first shown.
    const auto text = ctx.state<std::string>(pattern.get());
    const PagePatternField self = *this;
    auto textBinding = text.binding();
    // The raw text is stored before the check, so the field keeps showing what was typed even
    // while it is not acceptable. Deleting back to "youtube.co" stays visible, but the bound
    // pattern does not follow until the text fits the domain again.
    ui::Binding<std::string> editing([textBinding] { return textBinding.get(); },
                                     [textBinding, self](std::string typed) {
                                         textBinding.set(typed);
                                         self.commit(typed);
                                     });
    // Submitting runs the same check as typing. Text already committed by the last keystroke
    // equals the pattern by then, so nothing is written twice.
    return ui::VStack(ui::HorizontalAlignment::leading, 4,
                      {ui::View(WellField{domain + "/path", editing, 32, 13, true,
                                          [textBinding, self] { self.commit(textBinding.get()); }}),
                       sans("Pages that start with this. Use * for anything, like " + domain + "/r/*/comments.", 13, 18,
                            CorveWeight::regular, CorvePalette::textMuted)
                           .fixedSize(false, true)});
}

// MARK: - AppLevelControl

std::string AppLevelControl::accessibilityLabel() const {
    return "How Stillwend treats this app: " + std::string(title(level.get()));
}

ui::View AppLevelControl::menuLabel() const {
    // The button shows the current level, read from the binding, and keeps its natural size
    // instead of stretching across the row.
    return depth(ui::HStack(ui::VerticalAlignment::center, 6,
                            {sans(std::string(title(level.get())), 13, 18, CorveWeight::bold, CorvePalette::text),
                             strokeGlyph(kChevronsPath, 1.4, 10, 10, CorvePalette::textMuted)})
                     .padding(ui::Edges::horizontal(), 10)
                     .frame(std::nullopt, 28),
                 Lit::key(), 10)
        .fixedSize();
}

ui::View AppLevelControl::body(ui::Context&) const {
    std::vector<ui::MenuItem> items;
    const AppLevelControl self = *this;
    const AppRule::Level current = level.get();
    // Makes one item per level in the order of allLevels, with the current one checked. Each
    // action captures its own level by value, so it does not depend on the loop variable, and
    // writes it as soon as the item is chosen.
    for (const AppRule::Level each : AppRule::allLevels)
        items.push_back(ui::MenuItem{std::string(title(each)), each == current, [self, each] { self.select(each); }});
    // The spoken label is passed separately because the visible one shows only the level's name,
    // not what it applies to.
    return ui::PopupMenuButton(menuLabel(), std::move(items), accessibilityLabel());
}

} // namespace corve
