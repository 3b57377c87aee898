/*
 * Keeps the process's one settings value behind a mutex; reads and writes copy it whole under the
 * lock, so none sees half an update.
 */
#include "ui/view/DesktopSettings.hpp"

#include <mutex>

namespace ui {

namespace {

std::mutex& lock() {
    static std::mutex m;
    return m;
}

DesktopSettings& stored() {
    static DesktopSettings s;
    return s;
}

} // namespace

DesktopSettings DesktopSettings::current() {
    std::lock_guard guard(lock());
    return stored();
}

void DesktopSettings::setCurrent(const DesktopSettings& settings) {
    std::lock_guard guard(lock());
    stored() = settings;
}

} // namespace ui
