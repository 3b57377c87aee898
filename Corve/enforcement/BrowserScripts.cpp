/*
 * Builds the AppleScript that reads and changes browser tabs, and turns the answers into
 * BrowserTab values. Front-tab and tab-list scripts answer in the same nested shape, so
 * parseTabList reads both, and browserTabs then chooses between a list and a failure. Addresses
 * enter a script through appleScriptLiteral, while window identifiers are made ready for insertion
 * when they are parsed. A redirect builds on an earlier read whose tab position may be out of date
 * by then, so its script compares the address again before it changes anything.
 */
#include "Corve/enforcement/BrowserScripts.hpp"

#include <initializer_list>
#include <string_view>
#include <unordered_map>

namespace corve::BrowserScripts {

namespace {

// Tabs mostly keep their address from one scan to the next, so the readings of the last scans are
// kept (bounded) and unchanged text is not parsed again.
const std::optional<URL>& parsedURL(const std::string& text) {
    constexpr std::size_t kKept = 256;
    thread_local std::unordered_map<std::string, std::optional<URL>> kept;
    if (const auto found = kept.find(text); found != kept.end()) return found->second;
    // Emptying the map also ends the references handed out earlier, so a caller must be done with
    // one result before asking for the next, as parseTabList is. Text that failed to parse is kept
    // too, as an empty optional.
    if (kept.size() >= kKept) kept.clear();
    return kept.emplace(text, URL::parse(text)).first->second;
}

std::string joined(std::initializer_list<std::string_view> lines) {
    std::string text;
    for (const auto line : lines) {
        if (!text.empty()) text += '\n';
        text += line;
    }
    return text;
}

// Finds the active tab's position by comparing identifiers when "active tab index" fails.
constexpr std::string_view kActiveIndexBlock =
    "set ai to 0\n"
    "try\n"
    "set ai to active tab index of w\n"
    "on error\n"
    "set aid to id of active tab of w\n"
    "set ids to id of every tab of w\n"
    "repeat with i from 1 to count of ids\n"
    "if item i of ids is aid then set ai to i\n"
    "end repeat\n"
    "end try";

// A window whose record failed counts as skipped unless it has no tabs.
constexpr std::string_view kSkippedWindowBlock =
    "set n to -1\n"
    "try\n"
    "set n to count of tabs of w\n"
    "end try\n"
    "if n is not 0 then set skipped to skipped + 1\n"
    "end try\n"
    "end repeat\n"
    "return {out, skipped}";

std::optional<std::string> windowIdentifier(const platform::ScriptValue& item) {
    if (item.isText()) return appleScriptLiteral(*item.stringValue());
    // Zero is accepted only if the item also has a string form; without one it is taken as no
    // identifier and parseTabList drops the window. A window numbered 42 goes into scripts as a
    // bare 42, a text identifier as a quoted literal.
    const std::int32_t number = item.int32Value();
    if (number == 0 && !item.stringValue()) return std::nullopt;
    return std::to_string(number);
}

} // namespace

std::string appleScriptLiteral(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (const char c : text) {
        // An unescaped quote in a page address would end the literal early and leave the rest to
        // be read as script. The text a"b comes out as "a\"b".
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

std::string frontTabScript(BrowserFamily family) {
    if (family == BrowserFamily::safari)
        return joined({"set w to front window",
                       "return {{{id of w, index of current tab of w, {URL of current tab of w}, {}}}, 0}"});
    // Loading is read in a try of its own, so a browser that cannot answer leaves l false instead
    // of failing the script. The fixed 0 at the end is the skipped count parseTabList expects.
    return joined({"set w to front window", "set t to active tab of w", "set l to false", "try",
                   "set l to loading of t", "end try", kActiveIndexBlock,
                   "return {{{id of w, ai, {URL of t}, {l}}}, 0}"});
}

// Both variants stop at "on error" with a try and a repeat still open; kSkippedWindowBlock closes
// them and returns the answer, so it has to come last. One window's error then costs that window
// alone.
std::string tabListScript(bool chromium) {
    if (!chromium)
        return joined({"set out to {}", "set skipped to 0", "repeat with w in windows", "try",
                       "set end of out to {id of w, index of current tab of w, URL of every tab of w, {}}", "on error",
                       kSkippedWindowBlock});
    return joined({"set out to {}", "set skipped to 0", "repeat with w in windows", "try", "set ls to {}", "try",
                   "set ls to loading of every tab of w", "end try", kActiveIndexBlock,
                   "set end of out to {id of w, ai, URL of every tab of w, ls}", "on error", kSkippedWindowBlock});
}

std::string redirectScript(const BrowserTab& tab, const URL& expected, const URL& to) {
    const std::string first =
        "set t to tab " + std::to_string(tab.index) + " of (first window whose id is " + tab.windowID + ")";
    const std::string test = "if (URL of t) is " + appleScriptLiteral(expected.string()) + " then";
    const std::string set = "set URL of t to " + appleScriptLiteral(to.string());
    return joined({first, test, set, "return true", "end if", "return false"});
}

std::string frontTabSetterScript(BrowserFamily family, std::string_view url) {
    const std::string_view tab = family == BrowserFamily::chromium ? "active tab" : "current tab";
    return "set URL of " + std::string(tab) + " of front window to " + appleScriptLiteral(url);
}

ParsedTabs parseTabList(const platform::ScriptValue& value, const std::string& browser, bool frontOnly) {
    ParsedTabs parsed;
    const auto& top = ScriptRunner::items(value);
    if (top.size() != 2) return parsed;
    for (const auto& window : ScriptRunner::items(top[0])) {
        const auto& w = ScriptRunner::items(window);
        if (w.size() != 4) continue;
        const auto id = windowIdentifier(w[0]);
        if (!id) continue;
        const std::int32_t active = w[1].int32Value();
        const auto& loading = ScriptRunner::items(w[3]);
        const auto& urls = ScriptRunner::items(w[2]);
        parsed.tabs.reserve(parsed.tabs.size() + urls.size());
        for (std::size_t p = 0; p < urls.size(); ++p) {
            const auto text = urls[p].stringValue();
            // Skipping a tab leaves p counting, so the tabs after it keep their true positions.
            if (!text) continue;
            const auto& url = parsedURL(*text);
            if (!url) continue;
            // A front read has one address, at p 0, whose real position is the active index: {7,
            // 3, {address}, {}} gives tab 3 of window 7, marked active. A full list counts
            // instead, so p 2 is tab 3.
            const std::int32_t index = frontOnly ? active : static_cast<std::int32_t>(p + 1);
            if (index < 1) continue;
            // The flags may be fewer than the addresses, or absent; a tab without one counts as
            // loaded.
            const bool isLoading = p < loading.size() && loading[p].boolValue();
            parsed.tabs.push_back(BrowserTab{browser, *id, index, *url, isLoading, index == active});
        }
    }
    parsed.skipped = top[1].int32Value();
    return parsed;
}

TabsResult browserTabs(const ScriptRunner::Result& result, const std::string& browser, bool frontOnly) {
    if (const auto* failure = std::get_if<ScriptRunner::Failure>(&result)) return *failure;
    auto parsed = parseTabList(std::get<platform::ScriptValue>(result), browser, frontOnly);
    // Two skipped windows and no tabs give a failure, but one skipped window beside three readable
    // tabs still gives the three.
    if (parsed.skipped >= 1 && parsed.tabs.empty()) return ScriptRunner::Failure::unreadable();
    return std::move(parsed.tabs);
}

bool redirectResult(const ScriptRunner::Result& result) {
    const auto* value = std::get_if<platform::ScriptValue>(&result);
    return value && value->boolValue();
}

void redirectTab(ScriptRunner& runner, const BrowserTab& tab, const URL& expected, const URL& to,
                 std::function<void(bool)> completion) {
    runner.run(ScriptRunner::script(redirectScript(tab, expected, to), tab.browser), tab.browser, true,
               [completion = std::move(completion)](ScriptRunner::Result result) {
                   if (completion) completion(redirectResult(result));
               });
}

void openInFrontTab(const std::string& url, const std::string& browser, ScriptRunner& runner, Automation& automation,
                    platform::AppCatalogue& catalogue) {
    const BrowserKind kind = BrowserCatalog::kind(browser);
    if (const auto family = kind.family(); family && automation.status(browser) == Automation::Status::granted) {
        runner.run(ScriptRunner::script(frontTabSetterScript(*family, url), browser), browser, true, nullptr);
        return;
    }
    if (!URL::parse(url)) return;
    catalogue.openURL(url, browser);
}

} // namespace corve::BrowserScripts
