/*
 * Finds the highlights bundled for the running version and builds the sheet that shows them. The
 * version last seen, kept in the user defaults, decides whether there is anything to show, and it
 * is overwritten as part of that decision, so asking again for the same version gives nothing. The
 * resulting item sits in a shared pointer behind a binding: a non-null pointer presents the sheet,
 * and closing it by button, key or the sheet's own binding sets the pointer back to null.
 */
#include "Corve/settings/WhatsNew.hpp"

#include "Corve/interface/ButtonStyles.hpp"
#include "Corve/shell/BundleInfo.hpp"
#include "CorveDesign/CorveColors.hpp"
#include "CorveDesign/CorveTypography.hpp"
#include "CorveDesign/Elevation.hpp"
#include "kit/foundation/Errors.hpp"
#include "kit/model/WhatsNew.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/Sheets.hpp"
#include "ui/view/Views.hpp"

#include <cmath>
#include <fstream>
#include <sstream>

namespace corve {

namespace {

// A four-pointed star, the bullet of each highlight.
ui::View starBullet() {
    return ui::PathShape([](const ui::Rect& r) {
               ui::Path path;
               const double cx = r.midX(), cy = r.midY();
               const double outer = std::min(r.width(), r.height()) / 2, inner = outer * 0.3;
               // Eight corners at 45 degree steps alternate between the outer and the inner
               // radius, which gives four points. In the 12 by 12 frame the radii are 6 and 1.8:
               // corner 0, at -90 degrees, lies at (cx, cy - 6), and corner 1, at -45 degrees, at
               // about (cx + 1.27, cy - 1.27).
               for (int i = 0; i < 8; ++i) {
                   const double angle = M_PI / 4 * i - M_PI / 2;
                   const double radius = i % 2 == 0 ? outer : inner;
                   const ui::Point p{cx + radius * std::cos(angle), cy + radius * std::sin(angle)};
                   if (i == 0)
                       path.moveTo(p);
                   else
                       path.lineTo(p);
               }
               path.close();
               return path;
           })
        .fill(ui::Color::rgb(0.85, 0.6, 0.15))
        .frame(12, 12);
}

std::optional<std::string> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    // An empty file sets the fail bit of the text stream, not the bad bit of the input, so it
    // comes back as an empty string; nullopt is left for a file that can't be opened or read.
    if (in.bad()) return std::nullopt;
    return text.str();
}

} // namespace

std::optional<WhatsNewItem> WhatsNewItem::pending(platform::UserDefaults& defaults) {
    return pending(defaults, BundleInfo::main());
}

std::optional<WhatsNewItem> WhatsNewItem::pending(platform::UserDefaults& defaults, const BundleInfo& bundle) {
    const auto current = bundle.string(BundleInfo::kShortVersionKey);
    // Without a version there is nothing to compare or record, so the stored one stays as it is.
    if (!current) return std::nullopt;
    // Has to be read before the next statement overwrites it; otherwise the last seen version
    // would equal the current one on each call.
    const auto lastSeen = defaults.stringValue(kLastSeenVersionKey);
    // Seen from here on, whatever happens to the file.
    defaults.setString(kLastSeenVersionKey, *current);
    const auto text = readFile(bundle.bundlePath() / "Contents" / "Resources" / std::string(kResourceName));
    if (!text) return std::nullopt;
    WhatsNew whatsNew;
    // A malformed file costs the user the sheet and nothing more: the exception must not reach the
    // caller.
    try {
        whatsNew = WhatsNew::fromData(*text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // The view points into lastSeen, which lives until the function returns. An absent value is
    // passed on as absent, which is how a first run is told from an update.
    auto highlights = whatsNew.pending(*current, lastSeen ? std::optional<std::string_view>(*lastSeen) : std::nullopt);
    if (!highlights) return std::nullopt;
    std::optional<WhatsNewItem> item(std::in_place);
    item->version = *current;
    item->highlights = std::move(*highlights);
    return item;
}

ui::View WhatsNewSheet::body(ui::Context&) const {
    std::vector<std::pair<ui::Identity, ui::View>> lines;
    for (const auto& highlight : item.highlights)
        // Shown as written: a highlight is plain text, never looked up or read as markup.
        lines.emplace_back(ui::Identity(highlight),
                           ui::HStack(ui::VerticalAlignment::firstTextBaseline, 8,
                                      {starBullet(), corveText(ui::Text(std::string(highlight)), CorveTextRole::body)
                                                         .foregroundStyle(CorveColors{}.text())
                                                         .fixedSize(false, true)}));
    // The button and the key handler hold copies of the function, so neither refers back to this
    // view after body returns.
    auto close = dismiss;
    ui::View title = corveText(ui::Text(std::string("What's new in Stillwend ") + item.version), CorveTextRole::title)
                         .foregroundStyle(CorveColors{}.text())
                         .fixedSize(false, true);
    ui::View proceed = ui::Button(
        ui::Text("Continue").lineLimit(1).fixedSize(),
        [close] {
            // An empty std::function throws when called, and a sheet whose dismiss was never set
            // holds one.
            if (close) close();
        },
        KeyButtonStyle{KeyButtonStyle::Kind::primary, 36, 18, 15});
    return elevation(
               ui::VStack(
                   ui::HorizontalAlignment::leading, 16,
                   {title, ui::VStack(ui::HorizontalAlignment::leading, 8, {ui::ForEachIdentified(std::move(lines))}),
                    ui::HStack({ui::Spacer(), proceed})})
                   .padding(24)
                   .frame(kWidth, std::nullopt),
               CorveElevation::sheet)
        // "Continue" is the default action.
        .onKeyPress([close](const ui::KeyEvent& k) {
            // Return with a modifier held is left for other handlers; only the bare key closes the
            // sheet.
            if ((k.key != ui::Key::returnKey && k.key != ui::Key::keypadEnter) || !k.modifiers.none())
                return ui::KeyResult::ignored;
            if (close) close();
            return ui::KeyResult::handled;
        });
}

ui::View whatsNewSheet(ui::View base, ui::Binding<std::shared_ptr<const WhatsNewItem>> item) {
    ui::Binding<bool> isPresented([item] { return item.get() != nullptr; },
                                  [item](bool presented) {
                                      // Only closing is acted on: a request to present brings no
                                      // item, so there would be nothing to show.
                                      if (!presented) item.set(nullptr);
                                  });
    return ui::sheet(std::move(base), isPresented, [item] {
        WhatsNewSheet sheet;
        // The item is read when the content is built. If it has been cleared by then, the sheet
        // keeps its default item, with no version and no highlights, instead of dereferencing
        // null.
        if (auto current = item.get()) sheet.item = *current;
        sheet.dismiss = [item] { item.set(nullptr); };
        return ui::View(std::move(sheet));
    });
}

} // namespace corve
