#pragma once

#include "Corve/enforcement/Automation.hpp"
#include "Corve/enforcement/ScriptRunner.hpp"
#include "kit/engine/BrowserCatalogue.hpp"
#include "kit/foundation/Url.hpp"
#include "platform/AppCatalogue.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace corve {

// One tab as a browser script read it.
struct BrowserTab {
    std::string browser;    // bundle identifier
    std::string windowID;   // ready to insert into a script: a decimal integer or a quoted string
    std::int32_t index = 0; // 1-based position in its window
    URL url = URL::fileURL("/");
    bool isLoading = false; // always false for the Safari family
    bool isActive = false;

    friend bool operator==(const BrowserTab&, const BrowserTab&) = default;
};

// The script bodies sent to browsers and the readers of their answers. A tab-list answer is a list
// of two items: the window records, then how many windows could not be read. A window record is its
// identifier, the 1-based index of its active tab (0 when unknown), its tab addresses and its
// loading flags (empty for the Safari family).
namespace BrowserScripts {

using TabsResult = std::variant<std::vector<BrowserTab>, ScriptRunner::Failure>;

// Text as a script string literal: backslashes and double quotes escaped, then quoted.
std::string appleScriptLiteral(std::string_view text);

// The front window's tab, per family.
std::string frontTabScript(BrowserFamily family);
// Every window's tabs.
std::string tabListScript(bool chromium);
// Sets a tab's address only while it still shows the expected one; answers whether it did.
std::string redirectScript(const BrowserTab& tab, const URL& expected, const URL& to);
// Sets the front tab's address.
std::string frontTabSetterScript(BrowserFamily family, std::string_view url);

struct ParsedTabs {
    std::vector<BrowserTab> tabs;
    std::int32_t skipped = 0;
};
// Malformed windows and tabs are dropped. In a front-window read each tab takes the window's active
// index, so a window whose active tab is unknown yields none.
ParsedTabs parseTabList(const platform::ScriptValue& value, const std::string& browser, bool frontOnly);
// A runner's answer as tabs: failures pass through; windows that all failed (none empty) are
// `unreadable`; no windows at all is an empty list.
TabsResult browserTabs(const ScriptRunner::Result& result, const std::string& browser, bool frontOnly);

// A redirect's answer as yes or no: a failure is no.
bool redirectResult(const ScriptRunner::Result& result);
// Sends a tab from the expected address to another, forced past in-flight reads.
void redirectTab(ScriptRunner& runner, const BrowserTab& tab, const URL& expected, const URL& to,
                 std::function<void(bool)> completion = nullptr);

// Shows an address in a browser's front tab: by script when the browser is scriptable and allowed,
// else by opening the address with that browser.
void openInFrontTab(const std::string& url, const std::string& browser, ScriptRunner& runner, Automation& automation,
                    platform::AppCatalogue& catalogue);

} // namespace BrowserScripts

} // namespace corve
