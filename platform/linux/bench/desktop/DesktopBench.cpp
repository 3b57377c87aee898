// The desktop-entry catalogue: a scan of 500 entries (done off the main loop) and the lookup by
// window class that the X11 workspace makes on the main loop.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/linux/DesktopEntries.hpp"

using namespace platform::linux_backend;

namespace {

// Times two uses of the desktop-entry catalogue over one generated tree of files: a full scan, and
// a lookup by window class in an index that has already scanned. Both benchmarks take their
// options from fixture(), which writes the files on its first call, so the writing stays outside
// the timed loops. kEntries ties the parts together, as the number of files written, the count a
// scan must return and the modulus that keeps the looked-up numbers within those that exist.
constexpr int kEntries = 500;

// 500 entries of the size and shape of a browser's, with two dozen translated names each, in a
// user folder and a system folder with a subfolder.
const DesktopEntryOptions& fixture() {
    static const DesktopEntryOptions options = [] {
        const auto root =
            std::filesystem::temp_directory_path() / ("corve-desktop-bench-" + std::to_string(::getpid()));
        // The name holds only the pid, which the system reuses, so files of an earlier run are
        // cleared before they can add to the count.
        std::filesystem::remove_all(root);
        for (int i = 0; i < kEntries; ++i) {
            // Entries 0 to 49 go to the user folder, 50 to 399 to the system folder and 400 to 499
            // to its subfolder: 50, 350 and 100 files.
            const auto folder = i < 50    ? root / "home/applications"
                                : i < 400 ? root / "system/applications"
                                          : root / "system/applications/vendor";
            std::filesystem::create_directories(folder);
            std::ofstream file(folder / ("org.example.App" + std::to_string(i) + ".desktop"));
            file << "[Desktop Entry]\nVersion=1.0\nType=Application\nName=App " << i << "\n";
            for (const char* language : {"ar", "bg", "ca", "cs", "da", "de", "el", "es", "fa",    "fi", "fr", "he",
                                         "hu", "it", "ja", "ko", "nb", "nl", "pl", "pt", "pt_BR", "ru", "sv", "zh_CN"})
                file << "Name[" << language << "]=App " << i << " (" << language << ")\n"
                     << "Comment[" << language << "]=Does the things number " << i << " does, in " << language << "\n";
            file << "Comment=Does things\nExec=/usr/bin/app" << i << " --new-window %U\nTerminal=false\n"
                 << "Icon=app" << i << "\nCategories=Network;WebBrowser;\n"
                 << "MimeType=text/html;text/xml;application/xhtml+xml;x-scheme-handler/http;x-scheme-handler/https;\n"
                 << "StartupWMClass=App-" << i << "\nStartupNotify=true\n"
                 << "[Desktop Action new-window]\nName=New Window\nExec=/usr/bin/app" << i << " --new-window\n";
        }
        DesktopEntryOptions o;
        o.dataFolders = {root / "home", root / "system"};
        // "de" is among the languages written above, so every file has a translated name and
        // comment for this locale.
        o.locale = EntryLocale::fromName("de_DE.UTF-8");
        return o;
    }();
    return options;
}

void BM_ScanOf500Entries(benchmark::State& state) {
    const auto& options = fixture();
    for (auto _ : state) {
        auto set = DesktopEntrySet::scan(options);
        // A scan that loses entries would do less work and look faster, so a wrong count is
        // reported as an error.
        if (set.entries().size() != kEntries) state.SkipWithError("entries missing");
        benchmark::DoNotOptimize(set);
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_ScanOf500Entries)->Unit(benchmark::kMillisecond);

void BM_LookupByWindowClass(benchmark::State& state) {
    DesktopEntryIndex index(fixture());
    (void)index.entries(); // the first scan
    int i = 0;
    for (auto _ : state) {
        // The files say App-7 and the query says app-7, so a hit depends on the lookup ignoring
        // case. After app-499 the numbers start again at app-0.
        const std::string windowClass = "app-" + std::to_string(i++ % kEntries);
        const auto* entry = index.entries()->byWindowClass(windowClass);
        if (!entry) state.SkipWithError("not found");
        benchmark::DoNotOptimize(entry);
    }
}
BENCHMARK(BM_LookupByWindowClass);

} // namespace
