// corve-update-probe: the feed updater's real steps from the command line, without quitting
// anything (developer tool, not shipped).
//   corve-update-probe --info <Info.json> --app <dir>/Corve.app check|install|whats-new
#include "Corve/settings/UpdaterPackage.hpp"
#include "Corve/settings/WhatsNew.hpp"
#include "Corve/shell/BundleInfo.hpp"
#include "platform/linux/CurlHttpClient.hpp"
#include "platform/linux/JsonUserDefaults.hpp"
#include "platform/linux/StderrLogger.hpp"
#include "platform/sim/SimWorld.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Runs one step of the updater for a given Info file and application folder and prints its result
// as a line. The arguments become a BundleInfo; from there whats-new reads the user defaults and
// ends, while check and install share the feed request and part only once a newer entry is found.
// Install then stages the update, swaps it in and discards the staging. Exit codes are 0 for a
// result, including "none" and "up to date", 1 for a refusal and 2 for wrong usage.
int usage() {
    std::fputs("usage: corve-update-probe --info <Info.json> --app <dir>/Corve.app check|install|whats-new\n", stderr);
    return 2;
}

int refused(const std::string& reason) {
    // The updater's own refusals already begin so.
    const bool prefixed = reason.rfind("refused: ", 0) == 0;
    std::printf("%s%s\n", prefixed ? "" : "refused: ", reason.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    using namespace corve;
    std::string infoPath, appPath, command;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A flag without a value after it fails this test and, as it begins with "--", can't pass
        // as the command either, so it ends in usage. So does a second bare word.
        if (arg == "--info" && i + 1 < argc)
            infoPath = argv[++i];
        else if (arg == "--app" && i + 1 < argc)
            appPath = argv[++i];
        else if (command.empty() && arg.rfind("--", 0) != 0)
            command = arg;
        else
            return usage();
    }
    if (infoPath.empty() || appPath.empty() || command.empty()) return usage();

    std::ifstream in(infoPath, std::ios::binary);
    if (!in) return refused("cannot read " + infoPath);
    std::ostringstream text;
    text << in.rdbuf();
    // Made absolute and cleared of "." and ".." by text alone, without resolving links: from /tmp,
    // "out/../Corve.app" becomes /tmp/Corve.app.
    const std::filesystem::path app = std::filesystem::absolute(appPath).lexically_normal();
    // The Info file's keys, for the application folder given.
    const BundleInfo bundle = BundleInfo::fromJSON(text.str(), app);

    if (command == "whats-new") {
        // Declared before the defaults, which use its run loop, so that it is destroyed after
        // them.
        platform::sim::SimWorld world; // a main loop for the defaults' change signals; nothing else
        platform::linux_backend::StderrLogger logger;
        platform::linux_backend::JsonUserDefaults defaults(
            world.runLoop, platform::linux_backend::JsonUserDefaults::defaultFile(), logger);
        const auto item = WhatsNewItem::pending(defaults, bundle);
        if (!item) {
            std::puts("none");
            return 0;
        }
        std::string line = "show " + item->version + ":";
        // Version 1.2 with highlights A and B prints "show 1.2: A | B".
        for (std::size_t i = 0; i < item->highlights.size(); ++i) line += (i ? " | " : " ") + item->highlights[i];
        std::puts(line.c_str());
        return 0;
    }
    // An unknown command is caught only here, so with an unreadable Info file it exits with 1
    // rather than 2.
    if (command != "check" && command != "install") return usage();

    const auto feed = bundle.string("CorveUpdateFeedURL");
    if (!feed || feed->empty()) return refused("Info.json names no CorveUpdateFeedURL");
    const auto key = parseUpdateKey(bundle.string("CorveUpdatePublicKey").value_or(""));
    if (!key) return refused("Info.json holds no usable CorveUpdatePublicKey");
    const UpdaterSetup setup{app, *feed, *key, bundle.string(BundleInfo::kShortVersionKey).value_or("0"), {}};
    const UpdateFetch fetch = platform::linux_backend::CurlHttpClient::perform;

    const auto outcome = checkUpdateFeed(setup, fetch);
    if (const auto* failure = std::get_if<UpdateFailure>(&outcome)) return refused(failure->reason);
    if (std::holds_alternative<UpdateUpToDate>(outcome)) {
        std::puts("up to date");
        return 0;
    }
    // The failure and up-to-date cases have returned above, so the entry is what remains; std::get
    // would throw on any other alternative.
    const auto& entry = std::get<UpdateFeedEntry>(outcome);
    if (command == "check") {
        std::printf("available %s (%s)\n", entry.version.c_str(), entry.build.c_str());
        return 0;
    }
    // Tested before staging, so a folder that can't be replaced costs no staging work.
    if (!isUserReplaceableAppFolder(app)) return refused(app.string() + " is not a folder this user may replace");
    auto staged = stageUpdate(setup, entry, fetch);
    if (const auto* failure = std::get_if<UpdateFailure>(&staged)) return refused(failure->reason);
    const auto& update = std::get<StagedUpdate>(staged);
    // A value here means failure. Both ways out discard the staged update, and only after the swap
    // has been tried, since the swap works from it.
    if (auto failure = swapInStagedUpdate(setup, update)) {
        discardStagedUpdate(update);
        return refused(*failure);
    }
    discardStagedUpdate(update);
    std::printf("installed %s (%s)\n", entry.version.c_str(), entry.build.c_str());
    return 0;
}
