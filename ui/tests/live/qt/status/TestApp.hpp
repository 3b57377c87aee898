#pragma once
// The binary's one application object, made by whichever test needs it first: on the platform
// the environment names, else offscreen.

#include <QApplication>

namespace ui::testing {

inline QApplication& app() {
    static int argc = 1;
    static char name[] = "ui_status_tests";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Left alive to the end: destroying it after Qt's own globals are gone crashes.
    static QApplication* application = new QApplication(argc, argv);
    return *application;
}

} // namespace ui::testing
