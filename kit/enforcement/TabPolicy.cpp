/*
 * Chooses what happens to one tab from a single read of it. The shorter action binds page.url as
 * the address maker and passes on to the longer one, which first settles a tab showing the block
 * page and then weighs a blocked page against loading and typing. Nothing is kept between calls,
 * so the caller has to count the wait.
 */
#include "kit/enforcement/TabPolicy.hpp"

namespace corve {

TabAction TabPolicy::action(const TabSnapshot& tab, const std::function<bool(const URL&)>& isBlocked,
                            const std::function<BlockPage::Context(std::string_view host)>& context,
                            double secondsSinceTyping, std::optional<double> waitingFor) const {
    return action(tab, isBlocked, context, secondsSinceTyping, waitingFor,
                  [this](const URL& blocked, const BlockPage::Context& c) { return page.url(blocked, c); });
}

TabAction TabPolicy::action(const TabSnapshot& tab, const std::function<bool(const URL&)>& isBlocked,
                            const std::function<BlockPage::Context(std::string_view host)>& context,
                            double secondsSinceTyping, std::optional<double> waitingFor,
                            const std::function<URL(const URL&, const BlockPage::Context&)>& pageURL) const {
    if (auto original = page.original(tab.url)) {
        if (!BlockPage::isRestorable(*original)) return TabAction::leave();
        if (isBlocked(*original)) return TabAction::leave();
        return TabAction::restore(std::move(*original));
    }

    // The host the browser opens, which may differ from the text's own reading.
    const auto host = BlockPage::host(tab.url);
    if (!host) return TabAction::leave();
    if (!isBlocked(tab.url)) return TabAction::leave();

    // A NaN typing time counts as no recent typing, a NaN wait as waited long enough.
    const bool busy = tab.isLoading || (tab.isFocused && secondsSinceTyping < typingGrace);
    // The cap keeps a page that goes on loading from putting off its redirect for good: after 2.9
    // s it may wait again, at 3.0 s it may not.
    const bool mayWait = !waitingFor || *waitingFor < maxWait;
    if (busy && mayWait) return TabAction::wait();

    return TabAction::redirect(pageURL(tab.url, context(*host)));
}

} // namespace corve
