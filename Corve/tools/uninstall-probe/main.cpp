// corve-uninstall-probe: runs the uninstaller on the real Linux backends over the user's state,
// as the application would, and prints what it removed (developer tool, not shipped).
//   corve-uninstall-probe --confirm [--app <dir>/Corve.app]
// Prints "removed <path>", "trashed <path>" or "edited <path>" per item and "skipped <path>: <why>" per
// item left in place, then "terminate" (exit 0); "refused: <text>"
// (exit 3) or "waiting room <seconds>" (exit 4) with nothing removed.
#include "Corve/blocks/QuitFlow.hpp"
#include "Corve/settings/Uninstaller.hpp"
#include "Corve/settings/UninstallerLinux.hpp"
#include "Corve/settings/Updater.hpp"
#include "Corve/shell/AppDelegate.hpp"
#include "Corve/shell/BundleInfo.hpp"
#include "Corve/shell/MacModel.hpp"
#include "platform/linux/LinuxPlatform.hpp"
#include "ui/qt/host/Application.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace {

int usage() {
    std::fputs("usage: corve-uninstall-probe --confirm [--app <dir>/Corve.app]\n", stderr);
    return 2;
}

void printLine(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// Takes the waiting room's panel without showing it: the probe reports it and stops.
class ProbeDesktop : public corve::QuitDesktop {
public:
    class Panel : public corve::QuitPanel {
    public:
        void center() override {}
        void makeKeyAndOrderFront() override {}
        void orderOut() override {}
    };
    void activateMainWindow() override {}
    std::unique_ptr<corve::QuitPanel> makePanel(ui::Size, ui::View, std::function<void()>) override {
        return std::make_unique<Panel>();
    }
    void terminate() override {}
};

} // namespace

int main(int argc, char** argv) {
    using namespace corve;
    bool confirmed = false;
    std::optional<std::filesystem::path> app;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--confirm")
            confirmed = true;
        else if (arg == "--app" && i + 1 < argc)
            app = std::filesystem::absolute(argv[++i]).lexically_normal();
        else
            return usage();
    }
    if (!confirmed) return usage();

    // No window is shown: the event loop runs without a display.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ui::qt::Application application(argc, argv, "corve-uninstall-probe", "corve-uninstall-probe");
    int code = 1;
    {
        platform::linux_backend::LinuxPlatform backends;
        const platform::Platform platform = backends.platform();
        // The user's state as the application loads it; no enforcer is started.
        MacModel::Services services;
        services.stateFolder = applicationStateFolder(platform.files);
        MacModel model(platform, services);
        Updater updater(platform.clocks, BundleInfo::main(), nullptr);
        QuitFlow flow(platform, model, updater);
        ProbeDesktop desktop;
        flow.setDesktop(&desktop);

        bool terminated = false;
        auto traces =
            std::make_shared<LinuxUninstallTraces>(LinuxUninstallTraces::forUser(app), platform.logger,
                                                   [](std::string_view line) { printLine(std::string(line)); });
        CorveUninstaller::install(CorveUninstaller::Environment{platform, &flow, traces, {}, [&] {
                                                                    terminated = true;
                                                                    printLine("terminate");
                                                                }});
        platform.runLoop.post([&] {
            CorveUninstaller::uninstall(model, [&](std::optional<CorveUninstaller::Failure> failure) {
                if (failure) {
                    printLine("refused: " + CorveUninstaller::description(*failure));
                    code = 3;
                } else if (const auto& card = flow.waitingRoomCard()) {
                    printLine("waiting room " + std::to_string(card->wait));
                    code = 4;
                } else {
                    code = terminated ? 0 : 1;
                }
                application.quit(code);
            });
        });
        code = application.run();
        CorveUninstaller::install(std::nullopt);
        flow.setDesktop(nullptr);
    }
    return code;
}
