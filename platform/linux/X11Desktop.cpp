/*
 * Assembles the X11 desktop from one connection and the workspace, window server and idle parts
 * that all work through it. openX11Desktop() takes the session from its context and returns either
 * a desktop or a null one, with a sentence saying why. The connection must open first, since the
 * parts are built on it.
 */
#include "platform/linux/X11Desktop.hpp"

namespace platform::linux_backend {

std::unique_ptr<X11Desktop> X11Desktop::open(const X11Environment& environment, RunLoop& runLoop, Clocks& clocks,
                                             Logger& logger, DesktopEntryIndex* entries) {
    auto connection = X11Connection::open(environment, runLoop, logger);
    if (!connection) return nullptr;
    return std::make_unique<X11Desktop>(std::move(connection), environment, runLoop, clocks, entries);
}

DesktopOpening openX11Desktop(const DesktopContext& context) {
    auto environment = X11Environment::current();
    environment.display = context.environment.display;
    environment.waylandDisplay = context.environment.waylandDisplay;
    environment.sessionType = context.environment.sessionType;
    // X11Connection::open() repeats this test but only logs the reason; testing here hands it to
    // the caller. It also ensures that display has a value for the messages below.
    if (auto reason = X11Connection::unusableReason(environment)) return {nullptr, *reason};
    auto desktop = X11Desktop::open(environment, context.runLoop, context.clocks, context.logger, &context.entries);
    if (!desktop) return {nullptr, "the X display " + *environment.display + " cannot be used"};
    return {std::move(desktop), "the X display " + *environment.display + " answers"};
}

namespace {

std::unique_ptr<DesktopEntryIndex> entriesOf(const X11Environment& environment) {
    auto options = DesktopEntryOptions::fromEnvironment();
    options.dataFolders =
        DesktopEntryOptions::dataFoldersFrom(environment.dataHome, environment.dataDirs, environment.home);
    return std::make_unique<DesktopEntryIndex>(std::move(options));
}

} // namespace

// Without a given index the desktop builds and owns one. Members are initialised in declaration
// order, so connection_ and ownEntries_ must be declared before workspace_, which uses both.
X11Desktop::X11Desktop(std::unique_ptr<X11Connection> connection, const X11Environment& environment, RunLoop& runLoop,
                       Clocks& clocks, DesktopEntryIndex* entries)
    : connection_(std::move(connection)),
      ownEntries_(entries ? nullptr : entriesOf(environment)),
      workspace_(*connection_, runLoop, clocks, entries ? *entries : *ownEntries_),
      windowServer_(*connection_, workspace_),
      inputIdle_(*connection_, clocks) {}

} // namespace platform::linux_backend
