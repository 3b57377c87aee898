#include "platform/linux/X11Desktop.hpp"

namespace platform::linux_backend {

std::unique_ptr<X11Desktop> X11Desktop::open(const X11Environment& environment, RunLoop& runLoop, Clocks& clocks,
                                             Logger& logger) {
    auto connection = X11Connection::open(environment, runLoop, logger);
    if (!connection) return nullptr;
    return std::make_unique<X11Desktop>(std::move(connection), environment, runLoop, clocks);
}

X11Desktop::X11Desktop(std::unique_ptr<X11Connection> connection, const X11Environment& environment, RunLoop& runLoop,
                       Clocks& clocks)
    : connection_(std::move(connection)),
      entries_(DesktopEntryIndex::applicationFolders(environment.dataHome, environment.dataDirs, environment.home)),
      workspace_(*connection_, runLoop, clocks, entries_),
      windowServer_(*connection_, workspace_),
      inputIdle_(*connection_, clocks) {}

} // namespace platform::linux_backend
