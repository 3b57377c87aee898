// The application program: checks for a display, starts Qt, the platform's backends and the one
// running copy per state folder, then the delegate's launch order, the main window and the status
// item, and runs until a quit request is allowed.

#include "Corve/app/Shell.hpp"
#include "ui/draw/ShaderService.hpp"
#include "ui/qt/host/Application.hpp"

#include <malloc.h>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // Before any thread starts: the lights' small frames are drawn without waking a thread per core.
    ui::ShaderService::preferDrawingOnTheCallingThread();
    // Pixel buffers (a window's frames, a light's frames, a layer drawn apart) go back to the system
    // when freed, instead of staying in the heap, which frames of changing sizes made grow.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    // Qt aborts without a display, and the crash recorder would count that as a crash: check first,
    // before anything is written.
    if (ui::qt::displayProblem()) {
        std::fputs("Corve: no display: Stillwend needs a graphical desktop session\n", stdout);
        std::fflush(stdout);
        return 1;
    }
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);

    ui::qt::Application application(argc, argv, "Stillwend", "com.tembrook.corve.mac");
    corve::Shell shell(application);
    if (!shell.claimInstance(arguments)) return 0; // handed to the running copy
    shell.launch(arguments);
    return application.run();
}
