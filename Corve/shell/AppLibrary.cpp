/*
 * Keeps the list of installed applications with their names, icons and dates of last use. load()
 * scans once on a worker queue and posts two results to the run loop: first the sorted list, then
 * the dates, which take a further query per application. Each result is stored and reported to the
 * observers of its property. As the worker hands over values and the members are set in the posted
 * tasks, loading needs no lock. Lookups use the stored list first and ask the catalogue for what
 * it lacks.
 */
#include "Corve/shell/AppLibrary.hpp"

#include "kit/foundation/Calendar.hpp"
#include "kit/model/RuleMatching.hpp"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <map>
#include <unordered_set>
#include <utility>

namespace corve {

namespace {

// Case-insensitive, accent-aware order of the user's locale; byte order when ICU has no collator.
// The POSIX locale's collation puts every capital first, so it falls back to the root order.
class NameOrder {
public:
    explicit NameOrder(const std::string& localeId) {
        icu::Locale locale = icu::Locale::createCanonical(localeId.c_str());
        // A locale such as "en_US_POSIX" carries the variant POSIX and so takes the root order, as
        // does one without a language.
        if (locale.isBogus() || std::string_view(locale.getVariant()) == "POSIX" ||
            std::string_view(locale.getLanguage()).empty())
            locale = icu::Locale::getRoot();
        UErrorCode status = U_ZERO_ERROR;
        collator_.reset(icu::Collator::createInstance(locale, status));
        if (U_FAILURE(status)) {
            // An empty collator is the sign for byte order, which the comparison checks first.
            collator_.reset();
            return;
        }
        // Secondary strength tells "e" from "é" but not "Zoom" from "zoom". Names differing only
        // in case count as equal.
        collator_->setStrength(icu::Collator::SECONDARY);
    }
    bool operator()(const std::string& a, const std::string& b) const {
        if (!collator_) return a < b;
        UErrorCode status = U_ZERO_ERROR;
        const auto result = collator_->compareUTF8(a, b, status);
        return U_SUCCESS(status) ? result == UCOL_LESS : a < b;
    }

private:
    std::unique_ptr<icu::Collator> collator_;
};

} // namespace

AppLibrary::AppLibrary(const platform::Platform& platform) : platform_(platform) {}

// The library is built on the first call with that call's platform; the argument of later calls is
// ignored.
AppLibrary& AppLibrary::shared(const platform::Platform& platform) {
    static AppLibrary library(platform);
    return library;
}

platform::Subscription AppLibrary::observe(Property property, std::function<void()> onChange) {
    // One observer list per property, indexed by the enum's value, so a change of one property
    // does not wake observers of another.
    return observers_[static_cast<std::size_t>(property)].add(std::move(onChange));
}

std::vector<InstalledApp> AppLibrary::scan(const platform::AppCatalogue& catalogue) {
    std::vector<InstalledApp> found;
    std::unordered_set<std::string> taken;
    const auto& essentials = essentialApps();
    for (const platform::CatalogueApp& app : catalogue.installedApplications()) {
        // An entry without an identifier is dropped, and of several with the same identifier the
        // first in catalogue order wins.
        if (app.bundleID.empty() || taken.count(app.bundleID) > 0) continue;
        if (essentials.contains(app.bundleID)) continue;
        taken.insert(app.bundleID);
        InstalledApp installed;
        installed.bundleID = app.bundleID;
        installed.name = app.name;
        installed.categoryType = app.categoryType;
        if (!app.location.empty()) installed.url = URL::fileURL(app.location.string());
        found.push_back(std::move(installed));
    }
    // Off the main loop: a calendar value of our own (ICU calendars are not shared across threads).
    const NameOrder order(Calendar::current().localeId());
    // Being stable, the sort leaves equal names in catalogue order, so the same catalogue gives
    // the same list each time.
    std::stable_sort(found.begin(), found.end(),
                     [&](const InstalledApp& a, const InstalledApp& b) { return order(a.name, b.name); });
    return found;
}

void AppLibrary::load() {
    // The queue doubles as the mark that loading has begun; it is not reset here, so further calls
    // do nothing.
    if (loading_) return;
    loading_ = platform_.queues.makeQueue("corve.applibrary");
    // Captured separately so that the worker reads no member of this object, which may be gone by
    // then. Only the posted tasks use it, after asking the watch.
    const platform::AppCatalogue* catalogue = &platform_.catalogue;
    platform::RunLoop* runLoop = &platform_.runLoop;
    loading_->async([catalogue, runLoop, watch = lifetime_.watch(), this] {
        auto list = scan(*catalogue);
        // The list is copied into the task because the loop below still reads it on the worker.
        runLoop->post([watch, this, list]() mutable {
            if (watch.alive()) publish(std::move(list));
        });
        // The list goes out first; the dates of last use follow.
        std::unordered_map<std::string, Date> dates;
        for (const InstalledApp& app : list) {
            platform::CatalogueApp entry{app.bundleID, app.name, app.categoryType, {}};
            if (app.url) entry.location = app.url->path();
            // An application without a known date gets no entry, so a missing key means unknown.
            if (const auto date = catalogue->lastUsedDate(entry)) dates.insert_or_assign(app.bundleID, *date);
        }
        runLoop->post([watch, this, dates = std::move(dates)]() mutable {
            if (watch.alive()) publishLastOpened(std::move(dates));
        });
    });
}

void AppLibrary::publish(std::vector<InstalledApp> apps) {
    // An empty first scan equals the initial list and reports no change of apps, but isLoaded is
    // still reported below. Storing the list first means that observers of isLoaded already find
    // it.
    if (apps != apps_) {
        apps_ = std::move(apps);
        notify(Property::apps);
    }
    if (!isLoaded_) {
        isLoaded_ = true;
        notify(Property::isLoaded);
    }
}

void AppLibrary::publishLastOpened(std::unordered_map<std::string, Date> dates) {
    if (dates == lastOpened_) return;
    lastOpened_ = std::move(dates);
    notify(Property::lastOpened);
}

// The pointer leads into the stored list and is valid only until publish() replaces that list;
// null means not listed.
const InstalledApp* AppLibrary::app(const std::string& bundleID) const {
    const auto found =
        std::find_if(apps_.begin(), apps_.end(), [&](const InstalledApp& a) { return a.bundleID == bundleID; });
    return found != apps_.end() ? &*found : nullptr;
}

std::string AppLibrary::displayName(const std::string& bundleID) const {
    if (const InstalledApp* listed = app(bundleID)) return listed->name;
    // The desktop's own name for an installed app it does not list; an identifier is never cut.
    return platform_.catalogue.displayName(bundleID).value_or(bundleID);
}

std::optional<AppIcon> AppLibrary::icon(const std::string& bundleID) {
    if (const auto cached = icons_.find(bundleID); cached != icons_.end()) return cached->second;
    const auto file = platform_.catalogue.iconFile(bundleID);
    // A miss is not cached, so an icon that appears later is found on the next call. A hit is kept
    // and not looked up again.
    if (!file) return std::nullopt;
    AppIcon found{*file};
    icons_.insert_or_assign(bundleID, found);
    return found;
}

std::unordered_map<std::string, Date> AppLibrary::lastOpened(const std::optional<std::vector<Usage>>& merging) const {
    auto merged = lastOpened_;
    if (!merging) return merged;
    const Calendar calendar = Calendar::current();
    for (const Usage& day : *merging) {
        // Usage is known only per day, so the day's start stands for the time of use.
        const Date start = day.day.date(calendar);
        for (const auto& [bundleID, seconds] : day.apps) {
            if (!(seconds > 0)) continue;
            const auto known = merged.find(bundleID);
            // The later date wins, whatever the order of the days. With a stored Monday 15:00,
            // usage on Monday (00:00) changes nothing, while usage on Tuesday moves the date to
            // Tuesday 00:00.
            if (known == merged.end() || known->second < start) merged.insert_or_assign(bundleID, start);
        }
    }
    return merged;
}

// Results are cached by file and size, so 16 and 32 pixels are loaded separately. A failed load is
// cached as well and not tried again while the process runs. The map has no lock, so calls belong
// on one thread.
std::optional<ui::Image> appIconImage(const std::filesystem::path& file, int pixels) {
    static std::map<std::pair<std::filesystem::path, int>, std::optional<ui::Image>> images;
    const auto key = std::make_pair(file, pixels);
    if (const auto found = images.find(key); found != images.end()) return found->second;
    std::optional<ui::Image> image;
    if (auto bitmap = ui::Bitmap::loadImage(file.string(), pixels)) image = ui::Image(std::move(*bitmap));
    images.emplace(key, image);
    return image;
}

} // namespace corve
