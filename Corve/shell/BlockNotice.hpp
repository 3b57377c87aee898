/*
 * Plain data that tells a block screen what was blocked and until when; nothing here checks or
 * computes the values. MacModel fills a notice from the rules it is given and hands it to the
 * panel. It later asks the enforcer about the stored thing, to dismiss a notice that no longer
 * applies.
 */
#pragma once

#include "kit/foundation/Date.hpp"
#include "kit/foundation/Uuid.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace corve {

// What a block screen is about: an app, or a page of a site in a browser.
struct BlockedThing {
    struct App {
        std::string bundleID;
        std::string name;
        friend bool operator==(const App&, const App&) = default;
    };
    struct Site {
        std::string host;
        std::string url;
        std::string browser;
        friend bool operator==(const Site&, const Site&) = default;
    };

    std::variant<App, Site> value;

    static BlockedThing app(std::string bundleID, std::string name) {
        return {App{std::move(bundleID), std::move(name)}};
    }
    static BlockedThing site(std::string host, std::string url, std::string browser) {
        return {Site{std::move(host), std::move(url), std::move(browser)}};
    }

    const App* asApp() const { return std::get_if<App>(&value); }
    const Site* asSite() const { return std::get_if<Site>(&value); }

    friend bool operator==(const BlockedThing&, const BlockedThing&) = default;
};

// Everything the block screen shows about one blocked thing. A plain value.
struct BlockNotice {
    // MacModel sets this only when every rule given is an open limit. opensLeft is then the
    // smallest among them, so 3 and 1 give 1, while minutes comes from the first rule.
    struct OpenLimit {
        std::vector<UUID> ids;
        std::int64_t opensLeft = 0;
        std::int64_t minutes = 0;
        friend bool operator==(const OpenLimit&, const OpenLimit&) = default;
    };

    BlockedThing thing;
    std::optional<std::string> goal;
    std::string ruleName;
    std::optional<UUID> ruleID;
    std::optional<Date> endsAt;
    bool endsAtMidnight = false;
    bool hardcore = false;
    std::optional<Date> passBackAt;
    std::optional<OpenLimit> openLimit;
    std::optional<std::string> backTo;
    // While true, MacModel leaves the screen up even after the thing stops being blocked.
    bool opensWaitingRoom = false;

    friend bool operator==(const BlockNotice&, const BlockNotice&) = default;
};

} // namespace corve
