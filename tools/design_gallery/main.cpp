// design_gallery: renders the design sheets to PNG files, or shows one in a window.
//   design_gallery --out DIR [--scale N] [SHEET…]   each sheet (default all) light and dark:
//                                                  DIR/SHEET-light.png, DIR/SHEET-dark.png
//   design_gallery --window SHEET                  one sheet in a scrolling window
// A developer program; it is not shipped.

#include "tools/design_gallery/DesignSheets.hpp"
#include "tools/design_gallery/OrbSheets.hpp"

#include "CorveDesign/CorveTypography.hpp"

#include "platform/linux/LinuxClocks.hpp"
#include "platform/linux/QtRunLoop.hpp"
#include "platform/sim/SimWorld.hpp"
#include "ui/qt/host/Appearance.hpp"
#include "ui/qt/host/HostWindow.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/ViewWindowContent.hpp"
#include "ui/view/Views.hpp"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace {

using corve::gallery::Sheet;

// Returns 2, the exit code for a bad command line, so that callers can return the call itself. The
// names come from the sheet table, so a new sheet is listed without a change here.
int usage() {
    std::fprintf(stderr,
                 "usage: design_gallery --out DIR [--scale N] [SHEET...]\n"
                 "       design_gallery --window SHEET\n"
                 "sheets:");
    for (const auto& s : corve::gallery::sheets()) std::fprintf(stderr, " %s", s.name.c_str());
    std::fprintf(stderr, "\n");
    return 2;
}

int unknownSheet(const std::string& name) {
    std::fprintf(stderr, "design_gallery: unknown sheet \"%s\"\n", name.c_str());
    return usage();
}

// Writes a light and a dark file for each chosen sheet and stops at the first failure with 1;
// files written before it stay.
int renderAll(const std::filesystem::path& dir, const std::vector<const Sheet*>& chosen, double scale) {
    std::error_code ec;
    // This overload reports through the error code instead of throwing, and a directory that
    // already exists isn't an error.
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "design_gallery: cannot create %s: %s\n", dir.c_str(), ec.message().c_str());
        return 1;
    }
    for (const Sheet* sheet : chosen) {
        for (auto [scheme, suffix] :
             {std::pair{ui::ColorScheme::light, "light"}, std::pair{ui::ColorScheme::dark, "dark"}}) {
            // The sheet "type" gives type-light.png and type-dark.png.
            const std::filesystem::path file = dir / (sheet->name + "-" + suffix + ".png");
            if (!corve::gallery::renderSheet(*sheet, scheme, scale).savePng(file.string())) {
                std::fprintf(stderr, "design_gallery: cannot write %s\n", file.c_str());
                return 1;
            }
            std::printf("%s\n", file.c_str());
        }
        // The frames don't depend on the colour scheme, so they are written once, after both files
        // of the sheet.
        if (sheet->name == "orb" && !corve::gallery::writeOrbFrames(dir)) return 1;
    }
    return 0;
}

int showWindow(const Sheet& sheet, int argc, char** argv) {
    // Qt needs the application object before any window. As the first local it is also destroyed
    // last, after the window, the monitor and the loop.
    QApplication app(argc, argv);
    platform::linux_backend::QtRunLoop loop;
    corve::CorveFonts::registerFonts();
    ui::qt::AppearanceMonitor appearance;
    // Animated lights need the run loop and the clocks; the gallery uses no other service, so
    // the rest are the simulation's inert stand-ins.
    platform::sim::SimWorld standIns;
    platform::linux_backend::LinuxClocks clocks;
    // Filled by position, so the order of these entries must follow that of Platform's own
    // declaration.
    platform::Platform services{loop,
                                clocks,
                                standIns.queues,
                                standIns.files,
                                standIns.defaults,
                                standIns.workspace,
                                standIns.windowServer,
                                standIns.inputIdle,
                                standIns.power,
                                standIns.systemEvents,
                                standIns.notifications,
                                standIns.loginItem,
                                standIns.launchAgent,
                                standIns.processes,
                                standIns.http,
                                standIns.keychain,
                                standIns.scripts,
                                standIns.accessibility,
                                standIns.haptics,
                                standIns.logger,
                                standIns.catalogue,
                                standIns.fileManager};
    // sheetPage fixes the colour scheme when the tree is built, so this lambda makes a whole new
    // page for a given appearance. It holds the sheet and the services by reference, and the page
    // gets a pointer to the services; both outlive the event loop below.
    auto page = [&sheet, &services](ui::Appearance a) {
        return ui::ScrollView(corve::gallery::sheetPage(
                                  sheet, a == ui::Appearance::dark ? ui::ColorScheme::dark : ui::ColorScheme::light))
            .environment<ui::PlatformKey>(&services);
    };
    // Shared, because the window is given the content and the change handler below also reaches it
    // to swap the page.
    auto content = std::make_shared<ui::ViewWindowContent>(page(appearance.current().appearance));
    ui::qt::WindowOptions options;
    options.title = "Design gallery: " + sheet.name;
    options.minimumSize = {480, 320};
    ui::qt::HostWindow window(loop, options, content);
    window.setFrame({80, 80, 860, 720});
    // Set before the window is shown, so that its first frame already has the desktop's appearance
    // and motion setting.
    window.setEnvironment(appearance.current().appearance, appearance.current().reduceMotion);
    // The page is replaced first, then the window's own environment, and then a redraw is asked
    // for. The captured locals are still alive whenever this runs, because the function stays in
    // exec until the program quits.
    appearance.setOnChange([&](const ui::qt::DesktopAppearance& now) {
        content->host().setRoot(page(now.appearance));
        window.setEnvironment(now.appearance, now.reduceMotion);
        window.setNeedsDisplay();
    });
    // Quitting makes exec below return, which ends the program with its window.
    window.setOnCloseRequest([] {
        QApplication::quit();
        return true;
    });
    window.show();
    return app.exec();
}

} // namespace

int main(int argc, char** argv) {
    std::optional<std::filesystem::path> out;
    std::optional<std::string> windowSheet;
    double scale = 1;
    std::vector<const Sheet*> chosen;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that needs a value but comes last fails the bound, falls through to the test
        // for a leading dash and prints the usage.
        if (arg == "--out" && i + 1 < argc) {
            out = argv[++i];
        } else if (arg == "--window" && i + 1 < argc) {
            windowSheet = argv[++i];
        } else if (arg == "--scale" && i + 1 < argc) {
            char* end = nullptr;
            scale = std::strtod(argv[++i], &end);
            // The end pointer must have reached the terminator, so "2x" is refused. Empty text
            // parses as 0 and fails the range. The range is written as a negated condition so that
            // NaN, which fails both comparisons, is refused too.
            if (!end || *end != '\0' || !(scale > 0 && scale <= 8)) {
                std::fprintf(stderr, "design_gallery: --scale takes a number above 0, at most 8\n");
                return 2;
            }
        } else if (!arg.empty() && arg[0] == '-') {
            return usage();
        } else {
            // Names are looked up while the arguments are read, so an unknown one ends the run
            // before any file is written. A name given twice is rendered twice.
            const Sheet* s = corve::gallery::findSheet(arg);
            if (!s) return unknownSheet(arg);
            chosen.push_back(s);
        }
    }
    // Window mode goes first: an output directory, a scale or further sheet names given with it
    // have no effect.
    if (windowSheet) {
        const Sheet* s = corve::gallery::findSheet(*windowSheet);
        if (!s) return unknownSheet(*windowSheet);
        return showWindow(*s, argc, argv);
    }
    if (!out) return usage();
    // The loop must take references, since the pointers have to lead into the static table and not
    // to a copy that ends with each step.
    if (chosen.empty())
        for (const auto& s : corve::gallery::sheets()) chosen.push_back(&s);
    return renderAll(*out, chosen, scale);
}
