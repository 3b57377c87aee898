#pragma once
// The pieces the targets picker is built from: an app or site row with its level control under it
// while chosen, the category chip, the website token field, a site's level control with its
// page-pattern field, and an app's level menu. None owns block data: each calls what the picker
// hands it or reads and writes a value bound to the picker's copy of the targets.

#include "kit/model/AppRule.hpp"
#include "kit/model/SiteRule.hpp"
#include "ui/view/View.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corve {

struct PickerRow {
    struct IconKind {
        std::optional<std::string> appBundleID; // none: a site
        static IconKind app(std::string bundleID) { return IconKind{std::move(bundleID)}; }
        static IconKind site() { return IconKind{}; }
    };

    std::string title;
    std::string kind; // "App" or "Site"
    bool isOn = false;
    IconKind icon;
    std::optional<ui::View> accessory;
    std::function<void()> action;

    std::string accessibilityLabel() const { return title + ", " + kind; }
    ui::View iconView(ui::Context& ctx) const;
    ui::View body(ui::Context& ctx) const;
};

struct CategoryChip {
    std::string title;
    std::string count;
    bool isOn = false;
    std::function<void()> action;

    ui::View label() const;
    ui::View body(ui::Context& ctx) const;
};

// The example domain of the website entry's help texts.
inline constexpr std::string_view kWebsiteExample = "youtube.com";

// The website entry's own state: what is typed and whether the last submit was refused.
struct WebsiteEntryState {
    std::string text;
    bool invalid = false;
    friend bool operator==(const WebsiteEntryState&, const WebsiteEntryState&) = default;

    // The picker's add decides: a refusal keeps the text and marks it; an accepted text empties.
    void submit(const std::function<bool(const std::string&)>& add);
    // Any change of the text returns to the normal look.
    void edit(std::string newText);
    std::string helpLine() const;
};

struct WebsiteEntry {
    std::vector<std::string> domains;
    std::function<bool(const std::string&)> add;
    std::function<void(const std::string&)> remove;

    void removeAction(const std::string& entry) const {
        if (remove) remove(entry);
    }
    ui::View body(ui::Context& ctx) const;
};

struct SiteLevelControl {
    enum class Choice { whole, feed, pages };
    static std::string_view rawValue(Choice choice);

    std::string domain;
    ui::Binding<std::optional<SiteRule>> site;

    std::vector<Choice> options() const;
    Choice choice() const;
    void setChoice(Choice choice) const;
    std::string pattern() const;
    void setPattern(const std::string& text) const;

    ui::View body(ui::Context& ctx) const;
};

struct PagePatternField {
    ui::Binding<std::string> pattern;
    std::string domain;

    // What typing `text` commits: its normalised form when that is the domain itself or continues
    // it with "/" or "?" and differs from the pattern; none otherwise.
    static std::optional<std::string> committed(std::string_view text, std::string_view domain,
                                                std::string_view pattern);
    void commit(const std::string& text) const;

    ui::View body(ui::Context& ctx) const;
};

struct AppLevelControl {
    ui::Binding<AppRule::Level> level;

    void select(AppRule::Level chosen) const { level.set(chosen); }
    std::string accessibilityLabel() const;
    ui::View menuLabel() const;
    ui::View body(ui::Context& ctx) const;
};

} // namespace corve
