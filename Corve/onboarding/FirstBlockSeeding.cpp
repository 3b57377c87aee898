// The first block's targets, suggested from the "pulls" answer over the installed applications.
#include "Corve/onboarding/OnboardingModel.hpp"

#include "Corve/shell/AppLibrary.hpp"

#include <algorithm>

namespace corve {

// Categories come back in the order of their first pull, each once; a pull that matches no test
// adds nothing. For example "autoplay", "games", "shorts" gives video, then games: the second
// video is already in the list.
std::vector<DistractionCategory> pullCategories(const std::vector<std::string>& pulls) {
    std::vector<DistractionCategory> categories;
    for (const auto& pull : pulls) {
        std::optional<DistractionCategory> category;
        if (pull == "shorts" || pull == "autoplay") category = DistractionCategory::video;
        if (pull == "social") category = DistractionCategory::social;
        if (pull == "chats") category = DistractionCategory::messaging;
        if (pull == "games") category = DistractionCategory::games;
        if (pull == "news") category = DistractionCategory::news;
        if (pull == "shopping") category = DistractionCategory::shopping;
        if (category && std::find(categories.begin(), categories.end(), *category) == categories.end())
            categories.push_back(*category);
    }
    return categories;
}

void OnboardingModel::seedPickerIfNeeded() {
    const auto found = answers_.multi.find("pulls");
    const std::vector<std::string> pulls = found == answers_.multi.end() ? std::vector<std::string>{} : found->second;
    // An unset value equals no list, so the first call seeds even when there are no pulls. Later
    // calls with the same list in the same order stop here and leave edited targets alone; a
    // changed list replaces them.
    if (pickerSeededFor_ == pulls) return;
    // Recorded before notifying, so an observer that calls back in here stops at the check above.
    pickerSeededFor_ = pulls;
    notify(Property::pickerSeededFor);
    seedPicker();
}

void OnboardingModel::seedPicker() {
    static const std::vector<InstalledApp> kNoApps;
    static const std::unordered_map<std::string, Date> kNoDates;
    // Loaded before the dates and apps are read from it below; with no library both are empty.
    if (env_.library) env_.library->load();
    const auto found = answers_.multi.find("pulls");
    const auto categories = pullCategories(found == answers_.multi.end() ? std::vector<std::string>{} : found->second);
    const auto lastOpened = env_.library ? env_.library->lastOpened(std::nullopt) : kNoDates;
    const auto suggestion = DistractionCatalog::suggestions(categories, env_.library ? env_.library->apps() : kNoApps,
                                                            lastOpened, env_.clocks.now());
    setTargets(suggestion.targets);
    setBlockAdult(suggestion.blockAdult);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < suggestion.found.size() && i < 3; ++i) names.push_back(suggestion.found[i].name);
    setFoundApps(std::move(names));
    // Copied from the model after the setter has run, so reseedPickerIfUntouched can tell a later
    // edit from the suggestion.
    seededTargets_ = targets_;
}

void OnboardingModel::reseedPickerIfUntouched() {
    if (!pickerSeededFor_) return;
    if (seededTargets_ && *seededTargets_ == targets_) seedPicker();
}

} // namespace corve
