/*
 * Answers questions about installed applications with one line of JSON on standard output. The
 * dispatcher matches the first argument, checks the argument count, asks the catalogue service and
 * fills a single result that is printed at the end; malformed arguments return 2 before anything
 * is printed. The timing figure comes from scanning desktop entries directly, apart from the
 * catalogue calls that build the list.
 */
#include "CatalogueCommands.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <iostream>

#include "platform/linux/DesktopEntries.hpp"

using nlohmann::json;

namespace {

json optionalPath(const std::optional<std::filesystem::path>& path) {
    return path ? json(path->string()) : json(nullptr);
}

json optionalText(const std::optional<std::string>& text) { return text ? json(*text) : json(nullptr); }

double scanMillis(const platform::linux_backend::DesktopEntryOptions& options) {
    const auto start = std::chrono::steady_clock::now();
    // The elapsed time is taken while the set still exists, so destroying it is not counted.
    const auto set = platform::linux_backend::DesktopEntrySet::scan(options);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

std::optional<int> runCatalogueCommand(const std::vector<std::string>& args, long repeat,
                                       platform::Platform& services) {
    if (args.empty()) return std::nullopt;
    const std::string& command = args[0];
    auto& catalogue = services.catalogue;
    json result;
    if (command == "apps") {
        if (args.size() == 3 && args[1] == "--repeat") {
            try {
                // A count given after the command replaces the one passed in and is held to 0 to
                // 10000: -5 becomes 0, 20000 becomes 10000. Text without a leading number throws
                // and ends as 2.
                repeat = std::clamp(std::stol(args[2]), 0L, 10000L);
            } catch (...) {
                return 2;
            }
        } else if (args.size() != 1) {
            return 2;
        }
        json apps = json::array();
        for (const auto& app : catalogue.installedApplications())
            apps.push_back(json{{"bundleID", app.bundleID},
                                {"name", app.name},
                                {"categoryType", optionalText(app.categoryType)},
                                {"location", app.location.string()},
                                {"icon", optionalPath(catalogue.iconFile(app.bundleID))}});
        const auto options = platform::linux_backend::DesktopEntryOptions::fromEnvironment();
        std::vector<double> millis;
        // Runs repeat + 1 scans, so even a repeat of 0 leaves one sample for the median to read.
        for (long i = 0; i <= repeat; ++i) millis.push_back(scanMillis(options));
        // Only the middle element needs its sorted place. With repeat 3 there are four samples and
        // index 2 is read, the upper of the two middle values.
        std::nth_element(millis.begin(), millis.begin() + static_cast<std::ptrdiff_t>(millis.size() / 2), millis.end());
        result = json{{"apps", apps}, {"medianMillis", millis[millis.size() / 2]}};
    } else if (command == "app") {
        if (args.size() != 2) return 2;
        const auto& id = args[1];
        const auto location = catalogue.location(id);
        result = json{{"location", optionalPath(location)}};
        // For an identifier without a location the other keys are left out, not set to null.
        if (location) {
            json traits = nullptr;
            if (const auto t = catalogue.traits(id))
                traits = json{{"urlSchemes", t->urlSchemes},
                              {"documentTypes", t->documentTypes},
                              {"category", optionalText(t->category)}};
            result["traits"] = traits;
            result["icon"] = optionalPath(catalogue.iconFile(id));
            result["webHandler"] = catalogue.webHandlers().contains(id);
        }
    } else if (command == "open") {
        if (args.size() != 3) return 2;
        result = json{{"opened", catalogue.openURL(args[1], args[2])}};
    } else {
        return std::nullopt;
    }
    std::cout << result.dump() << std::endl;
    return 0;
}
