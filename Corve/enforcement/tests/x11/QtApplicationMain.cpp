#include "Corve/enforcement/tests/x11/QtApplicationScope.hpp"

#include <gtest/gtest.h>

// libxcb keeps small per-connection tables until process exit, and Qt's xcb platform and font
// libraries their caches; they are not ours to free.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libxcb.so\nleak:libQt6XcbQpa.so\nleak:libfontconfig.so\nleak:libdbus-1.so\nleak:libQt6Gui.so\n"
           "leak:libQt6WaylandClient.so\nleak:libwayland-client.so\n";
}

namespace corve::testing {

std::unique_ptr<QCoreApplication>& qtApplication() {
    static std::unique_ptr<QCoreApplication> app;
    return app;
}

std::unique_ptr<QCoreApplication> makeCoreApplication() {
    static int argc = 1;
    static char name[] = "enforcement_x11_tests";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QCoreApplication>(argc, argv);
}

namespace {

// A core application lives for the whole binary, except while a test runs a GUI one.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override { qtApplication() = makeCoreApplication(); }
    void TearDown() override { qtApplication().reset(); }
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

} // namespace
} // namespace corve::testing
