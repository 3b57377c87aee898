// Cost of the watchdog: one check on the real system, with the application found by the pid in
// guard.json and by the search of all processes; and the idle program's wake-ups and memory.
//
// The idle measurement watches the program for CORVE_GUARD_IDLE_SECONDS (60 when unset).

#include "CorveGuard/LinuxGuardPlatform.hpp"
#include "CorveGuard/Watchdog.hpp"
#include "CorveGuard/tests/ProcessHelpers.hpp"
#include "posix/Clocks.hpp"

#include <benchmark/benchmark.h>

#include <map>

namespace corve {
namespace {

using namespace corve::testing;

// A copy of the application folder with the stand-in running as the application during a hold.
struct Installed {
    TempDir dir;
    fs::path macos = dir.path / "Corve.app" / "Contents" / "MacOS";
    fs::path stateFolder = dir.path / "data" / "Corve";
    pid_t app = 0;

    Installed() {
        adoptOrphans();
        place(CORVE_GUARD_PROGRAM, macos / "CorveGuard");
        place(CORVE_GUARD_STANDIN, macos / "Corve");
        fs::create_directories(stateFolder);
        app = startProgram(macos / "Corve", {}, {});
        waitFor([&] { return fs::exists("/proc/" + std::to_string(app) + "/exe"); }, 10);
    }
    ~Installed() { killAll({app}); }

    void writeHold(bool withPid) {
        std::string text =
            "{\"boot\":\"" + posix::bootSession() + "\",\"holdUntil\":" + std::to_string(posix::uptime() + 86400);
        if (withPid) text += ",\"pid\":" + std::to_string(app);
        writeAtomically(stateFolder / "guard.json", text + "}");
    }
};

void checkCost(benchmark::State& state, bool withPid) {
    Installed installed;
    installed.writeHold(withPid);
    LinuxGuardPlatform platform;
    Watchdog dog(platform, GuardPaths::make(platform, (installed.macos / "CorveGuard").string(),
                                            installed.stateFolder / "state.json"));
    for (auto _ : state) dog.check();
    if (dog.watchedPID() != installed.app) state.SkipWithError("the application was not found");
}

void BM_CheckWithPidFromGuardRecord(benchmark::State& state) { checkCost(state, true); }
void BM_CheckWithProcessSearch(benchmark::State& state) { checkCost(state, false); }
BENCHMARK(BM_CheckWithPidFromGuardRecord)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CheckWithProcessSearch)->Unit(benchmark::kMicrosecond);

std::map<std::string, double> statusOf(pid_t pid) {
    std::map<std::string, double> values;
    std::istringstream lines(readText("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(lines, line);) {
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        try {
            values[line.substr(0, colon)] = std::stod(line.substr(colon + 1));
        } catch (const std::exception&) {
        }
    }
    return values;
}

double pssKB(pid_t pid) {
    std::istringstream lines(readText("/proc/" + std::to_string(pid) + "/smaps_rollup"));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Pss:", 0) == 0) return std::stod(line.substr(4));
    }
    return 0;
}

// The program during a hold with the application running: it should sleep until the hold's end
// or the hour's check, woken by nothing.
void BM_IdleProgram(benchmark::State& state) {
    const char* setting = std::getenv("CORVE_GUARD_IDLE_SECONDS");
    const double seconds = setting ? std::atof(setting) : 60.0;
    for (auto _ : state) {
        Installed installed;
        installed.writeHold(true);
        const pid_t guard = startProgram(installed.macos / "CorveGuard", {},
                                         {"XDG_DATA_HOME=" + (installed.dir.path / "data").string()});
        std::this_thread::sleep_for(std::chrono::seconds(2)); // started and settled
        const auto before = statusOf(guard);
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        const auto after = statusOf(guard);
        const double switches = (after.at("voluntary_ctxt_switches") - before.at("voluntary_ctxt_switches")) +
                                (after.at("nonvoluntary_ctxt_switches") - before.at("nonvoluntary_ctxt_switches"));
        state.counters["wakeupsPerMinute"] = switches * 60.0 / seconds;
        state.counters["rssKB"] = after.at("VmRSS");
        state.counters["peakRssKB"] = after.at("VmHWM");
        state.counters["pssKB"] = pssKB(guard);
        state.counters["privateKB"] = after.at("RssAnon") + after.at("RssShmem");
        killAll({guard});
    }
}
BENCHMARK(BM_IdleProgram)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
} // namespace corve
