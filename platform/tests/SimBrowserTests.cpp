/*
 * Drives the simulated browsers, accessibility trees and queues on virtual time, and checks two
 * plain rules: script value conversion and which URLs are allowed. A test sets up a fake, calls
 * it, and reads back its answers or the calls it recorded. A SimHang is copied into a fake but
 * released through the test's own object, so the copies share state. A task that meets one holds
 * its queue until release(), while settle() still returns and lets the test look at the state in
 * between.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/SimWorld.hpp"

using namespace platform;
using namespace platform::sim;

namespace {

// The running check comes first because a tell block alone would launch a closed application.
std::string wrapped(const std::string& bundleID, const std::string& body) {
    return "if application id \"" + bundleID + "\" is running then\ntell application id \"" + bundleID + "\"\n" + body +
           "\nend tell\nend if";
}

TEST(SimScriptTransport, AnswersPerBrowserWithLatencyAndNeverLaunchesABrowser) {
    SimWorld world;
    auto& safari = world.scripts.browser("com.example.safari");
    safari.latency = 2.0;
    safari.respond = [](const std::string&) { return ScriptOutcome(ScriptValue::text("https://a.example/")); };
    world.scripts.browser("com.example.closed").running = false;
    world.scripts.browser("com.example.denied").respond = [](const std::string&) {
        return ScriptOutcome(ScriptError{true, ScriptTransport::notPermittedError});
    };

    const double up0 = world.clocks.uptime();
    auto script = world.scripts.compile(wrapped("com.example.safari", "get URL of front document"));
    ASSERT_TRUE(script);
    auto outcome = world.scripts.execute(*script);
    EXPECT_EQ(std::get<ScriptValue>(outcome).stringValue(), "https://a.example/");
    // The latency is spent on the virtual clock: uptime moves by 2.0 seconds as part of execute(),
    // without advance().
    EXPECT_DOUBLE_EQ(world.clocks.uptime() - up0, 2.0);

    // A browser that is not running gives a null value, not an error, so callers have to tell this
    // apart from the refusal below.
    auto closed = world.scripts.execute(*world.scripts.compile(wrapped("com.example.closed", "x")));
    EXPECT_TRUE(std::get<ScriptValue>(closed).isNull());
    auto denied = world.scripts.execute(*world.scripts.compile(wrapped("com.example.denied", "x")));
    EXPECT_EQ(std::get<ScriptError>(denied).errorNumber, ScriptTransport::notPermittedError);
    EXPECT_FALSE(world.scripts.compile("tell «syntax error»"));
    // Safari, closed and denied make three. The text that did not compile never reached execute()
    // and is not counted.
    EXPECT_EQ(world.scripts.executed().size(), 3u);
}

TEST(SimScriptTransport, AHungScriptHoldsItsQueueWhileAFreshQueueCarriesOn) {
    SimWorld world;
    SimHang never;
    auto& slow = world.scripts.browser("com.example.slow");
    slow.hang = never;
    slow.respond = [](const std::string&) { return ScriptOutcome(ScriptValue::boolean(true)); };
    world.scripts.browser("com.example.fast").respond = [](const std::string&) {
        return ScriptOutcome(ScriptValue::boolean(true));
    };

    std::vector<std::string> results;
    auto run = [&](SerialQueue& queue, const std::string& browser) {
        // browser is captured by value because the parameter refers to a temporary string that is
        // gone when the task runs.
        queue.async([&, browser] {
            auto outcome = world.scripts.execute(*world.scripts.compile(wrapped(browser, "x")));
            const bool ok = std::holds_alternative<ScriptValue>(outcome);
            // Results are added on the main loop, so the vector is not touched from a queue's
            // thread.
            world.runLoop.post([&, browser, ok] { results.push_back(browser + (ok ? " ok" : " failed")); });
        });
    };
    auto first = world.queues.makeQueue("corve.applescript");
    run(*first, "com.example.slow");
    run(*first, "com.example.fast");
    // The slow script hangs and the fast one waits behind it on the same serial queue, so neither
    // posts a result.
    world.settle();
    EXPECT_TRUE(results.empty());
    EXPECT_TRUE(world.queues.queues("corve.applescript").front()->isHung());

    // Abandon the stuck queue for a fresh one, as a caller does after a time-out.
    auto second = world.queues.makeQueue("corve.applescript");
    run(*second, "com.example.fast");
    world.settle();
    EXPECT_EQ(results, (std::vector<std::string>{"com.example.fast ok"}));

    never.release();
    world.settle();
    // The abandoned queue resumes where it stopped: the slow script finishes, then the fast one
    // queued behind it. A caller that gave up on a queue can therefore still receive its late
    // results.
    EXPECT_EQ(results, (std::vector<std::string>{"com.example.fast ok", "com.example.slow ok", "com.example.fast ok"}));
}

TEST(SimAccessibility, TreesPerProcessWithRefusalsSilenceAndHangs) {
    SimWorld world;
    auto& ax = world.accessibility;
    // The text field is made before the window, which lists it as a child.
    auto field = ax.node(42, {{"AXRole", std::string("AXTextField")}, {"AXDescription", std::string("Address")}});
    auto window = ax.node(42, {{"AXRole", std::string("AXWindow")}, {"AXChildren", std::vector<AXElementRef>{field}}});
    ax.app(42)->attributes["AXFocusedWindow"] = AXElementRef(window);

    auto app = ax.application(42, 1.0);
    auto focused = ax.attribute(app, "AXFocusedWindow");
    ASSERT_TRUE(focused);
    auto children = ax.attribute(std::get<AXElementRef>(*focused), "AXChildren");
    ASSERT_TRUE(children);
    EXPECT_EQ(std::get<std::vector<AXElementRef>>(*children).front(), AXElementRef(field));
    // An attribute that was not set reads as no value.
    EXPECT_FALSE(ax.attribute(app, "AXWindows"));

    EXPECT_TRUE(ax.setAttribute(field, "AXValue", std::string("https://b.example/")));
    field->readOnly.insert("AXValue");
    EXPECT_FALSE(ax.setAttribute(field, "AXValue", std::string("https://c.example/")));
    // The refused write leaves the earlier value in place.
    EXPECT_EQ(std::get<std::string>(field->attributes["AXValue"]), "https://b.example/");
    EXPECT_TRUE(ax.postKeys(42, AXKeyCommand::pressReturn));
    EXPECT_EQ(ax.keyPosts(), (std::vector<SimAccessibility::KeyPost>{{42, AXKeyCommand::pressReturn}}));

    // An unresponsive process answers with no value at once, whereas the hang below blocks the
    // caller.
    ax.unresponsive.insert(42);
    EXPECT_FALSE(ax.attribute(app, "AXFocusedWindow"));
    ax.unresponsive.clear();

    SimHang hang;
    ax.setHang(42, hang);
    auto queue = world.queues.makeQueue("corve.accessibility");
    bool read = false;
    // The read must run on a queue: on the test's own thread it would block before release() could
    // be called.
    queue->async([&] { read = ax.attribute(app, "AXFocusedWindow").has_value(); });
    world.settle();
    EXPECT_FALSE(read);
    ax.setHang(42, std::nullopt);
    hang.release();
    world.settle();
    EXPECT_TRUE(read);
}

TEST(ScriptValue, ConversionsFollowTheValueKind) {
    struct Case {
        ScriptValue value;
        std::optional<std::string> text;
        std::int32_t number;
        bool flag;
    };
    // Number and flag are converted separately: text "12" gives 12 but false, and text "true"
    // gives true but 0. Text must be a number as a whole, so "12a" gives 0 and not 12. A list
    // converts to nothing and is reached through items().
    const std::vector<Case> cases = {
        {ScriptValue(), std::nullopt, 0, false},
        {ScriptValue::boolean(true), "true", 1, true},
        {ScriptValue::integer(-7), "-7", -7, true},
        {ScriptValue::integer(0), "0", 0, false},
        {ScriptValue::text("12"), "12", 12, false},
        {ScriptValue::text("12a"), "12a", 0, false},
        {ScriptValue::text("true"), "true", 0, true},
        {ScriptValue::list({ScriptValue::integer(1)}), std::nullopt, 0, false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cases[i].value.stringValue(), cases[i].text);
        EXPECT_EQ(cases[i].value.int32Value(), cases[i].number);
        EXPECT_EQ(cases[i].value.boolValue(), cases[i].flag);
    }
    EXPECT_EQ(cases.back().value.items().size(), 1u);
    EXPECT_TRUE(ScriptValue::text("x").items().empty());
}

TEST(HttpPolicy, HttpsEverywhereAndPlainHttpOnlyToThisMachine) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"https://api.example.com/health", true},
        {"HTTPS://api.example.com", true},
        {"http://api.example.com/health", false},
        {"http://127.0.0.1:8080/x", true},
        {"http://127.255.3.4/", true},
        {"http://localhost/", true},
        {"http://LOCALHOST.:99/", true},
        {"http://[::1]:8080/", true},
        {"http://localhost.evil.example/", false},
        {"http://127.0.0.1.evil.example/", false},
        {"http://127.0.0.1@evil.example/", false},
        {"http://1270.0.0.1/", false},
        {"http://128.0.0.1/", false},
        {"ftp://127.0.0.1/", false},
        {"file:///etc/passwd", false},
        {"https:///nohost", false},
        {"not a url", false},
    };
    for (const auto& [url, allowed] : cases) EXPECT_EQ(isAllowedURL(url), allowed) << url;
}

} // namespace
