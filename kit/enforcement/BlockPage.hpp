#pragma once

#include "kit/foundation/Date.hpp"
#include "kit/foundation/Url.hpp"
#include "kit/foundation/Uuid.hpp"
#include "kit/model/Rule.hpp"
#include "kit/model/RuleKind.hpp"

#include <optional>
#include <string>
#include <vector>

namespace corve {

// The local block page: the address a blocked tab is sent to, whose query items tell the page what
// is blocked, and the way back from such an address to the page it replaced.
//
// Query items, in this order, each only under its condition: "url" (the blocked address, always),
// "site" (its host as `host` gives it, less one leading "www.", when it has one), "until" (whole Unix seconds,
// truncated toward zero), "goal" (when not empty), "mode" (the difficulty), "rule" (the rule id),
// "back", "what" and "note" (the last two even when empty). Every "+" reaches the page as "%2B".
struct BlockPage {
    struct Context {
        std::optional<Date> until;            // when the forbidding block ends
        std::optional<std::string> goal;      // the user's goal
        std::optional<Difficulty> difficulty; // of the forbidding block
        std::optional<UUID> ruleID;           // the forbidding rule
        std::optional<URL> back;              // the tab's last allowed address
        std::optional<std::string> what;      // what is blocked, when only a feed is
        std::optional<std::string> note;      // what stays open, when only a feed is blocked

        struct FeedWording {
            std::string what;
            std::string note;

            friend bool operator==(const FeedWording&, const FeedWording&) = default;
        };

        // The wording for a page blocked only as a service's feed: every site target of `rules`
        // that matches the address must be a feed of a known preset, and no adult-content rule may
        // catch the host. None otherwise (the page then shows the plain wording).
        static std::optional<FeedWording> feedWording(const URL& url, const std::vector<Rule>& rules);

        friend bool operator==(const Context&, const Context&) = default;
    };

    URL base; // the installed page (a file address)

    explicit BlockPage(URL baseURL) : base(std::move(baseURL)) {}

    // The block page address for a blocked page. Falls back to `base` should the parts make no URL.
    URL url(const URL& blocked, const Context& context) const;
    // The same with only an end date.
    URL url(const URL& blocked, std::optional<Date> until) const;

    // The blocked address carried by a block page address: same scheme and same file name as
    // `base` (the folder is not compared, so a page installed elsewhere is still recognised), then
    // the first "url" item parsed. None when the address is not a block page or carries nothing.
    // This recovers any address at all, so it is no proof that the address is safe to open.
    std::optional<URL> original(const URL& url) const;

    // Whether a tab may be sent back to this address: only web pages (http or https). An address
    // read off a look-alike page could otherwise run script or open local files.
    static bool isRestorable(const URL& url);

    // The host of the site a browser opens for this address: in the address's own percent-encoded
    // spelling when that names the same host as the browser's reading (WebAddress), else the
    // browser's reading ("https://a.example\@b.example/" opens a.example); none without a host.
    static std::optional<std::string> host(const URL& url);

    friend bool operator==(const BlockPage&, const BlockPage&) = default;
};

} // namespace corve
