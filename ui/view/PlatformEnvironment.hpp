#pragma once
// The operating-system services in views' reach: the app puts its platform::Platform into the
// environment at the root, and views that need a service (haptics, the run loop, the clocks)
// read it from there. Tests hand in the simulation's. Absent (null) in a tree that was given
// none: views then go without the service.
//
//   view.environment<ui::PlatformKey>(&platform)
//   if (platform::Platform* p = ctx.env<ui::PlatformKey>()) p->haptics.perform(...);

#include "platform/Platform.hpp"

namespace ui {

struct PlatformKey {
    using Value = platform::Platform*;
    static Value defaultValue() { return nullptr; }
};

} // namespace ui
