#pragma once

#include "kit/enforcement/BlockPage.hpp"
#include "kit/foundation/Url.hpp"

#include <functional>
#include <optional>
#include <string_view>

namespace corve {

// A browser tab as it was read.
struct TabSnapshot {
    URL url; // keeps the browser's text exactly: a redirect carries it and a restore sends it back
    bool isLoading = false;
    bool isFocused = false; // the tab in front of the user, which their typing goes to

    friend bool operator==(const TabSnapshot&, const TabSnapshot&) = default;
};

// What to do with a tab.
class TabAction {
public:
    enum class Case { redirect, restore, leave, wait };

    // Send the tab to this block page address.
    static TabAction redirect(URL to) { return TabAction(Case::redirect, std::move(to)); }
    // The tab shows the block page of a page no longer blocked: send it back there.
    static TabAction restore(URL to) { return TabAction(Case::restore, std::move(to)); }
    static TabAction leave() { return TabAction(Case::leave, std::nullopt); }
    // Nothing now; ask again on a later read.
    static TabAction wait() { return TabAction(Case::wait, std::nullopt); }

    Case kind() const { return case_; }
    // The address of a redirect or restore.
    const std::optional<URL>& url() const { return url_; }

    friend bool operator==(const TabAction&, const TabAction&) = default;

private:
    TabAction(Case c, std::optional<URL> url) : case_(c), url_(std::move(url)) {}
    Case case_;
    std::optional<URL> url_;
};

// Decides each tab: redirect a blocked page to the block page (after a short grace while it loads
// or the user types into it), send the block page back once its page is allowed again, else leave.
struct TabPolicy {
    // Typing this recent into the front tab holds a redirect back.
    static constexpr double typingGrace = 2.0;
    // The longest a blocked tab is waited for.
    static constexpr double maxWait = 3.0;

    BlockPage page;

    explicit TabPolicy(BlockPage blockPage) : page(std::move(blockPage)) {}

    // `isBlocked` says whether a running block forbids an address; `context` gives the block page's
    // context for a host (as BlockPage::host gives it), and is asked only when redirecting. `waitingFor` is how
    // long the caller has already waited for this tab, none when it has not. Both callbacks are used
    // during the call only.
    // A tab on the block page is sent back only to a web (http or https) address; any other address
    // read off it (a look-alike page could carry script or a local file) leaves the tab where it is.
    TabAction action(const TabSnapshot& tab, const std::function<bool(const URL&)>& isBlocked,
                     const std::function<BlockPage::Context(std::string_view host)>& context, double secondsSinceTyping,
                     std::optional<double> waitingFor) const;
    // The same, with the block page address made by `pageURL` (which must give what page.url gives
    // for the same address and context: a caller may keep the ones it made).
    TabAction action(const TabSnapshot& tab, const std::function<bool(const URL&)>& isBlocked,
                     const std::function<BlockPage::Context(std::string_view host)>& context, double secondsSinceTyping,
                     std::optional<double> waitingFor,
                     const std::function<URL(const URL& blocked, const BlockPage::Context& context)>& pageURL) const;

    friend bool operator==(const TabPolicy&, const TabPolicy&) = default;
};

} // namespace corve
