/*
 * Builds the fixed list of onboarding questions and turns answers, block targets and figures into
 * sentences. The list is made on first use and kept unchanged, so a pointer from find stays valid
 * while the program runs. Stored answers are only ids: selectedOptions looks them up in a question
 * to get back the label, reaction, value and summary. The sentence builders hold no state; those
 * for block targets skip counts below 1.
 */
#include "Corve/onboarding/OnboardingCatalogue.hpp"

#include "Corve/interface/LinuxWords.hpp"
#include "Corve/onboarding/GoalPhrasing.hpp"
#include "Corve/onboarding/OnboardingFigures.hpp"

#include <cmath>

namespace corve {

namespace {

using Icon = OnboardingIcon;
using Kind = OnboardingQuestion::Kind;

OnboardingOption option(std::string id, std::string label, std::optional<Icon> icon, std::string reaction,
                        double value = 0, std::string summary = {}) {
    return {std::move(id), std::move(label), icon, std::move(reaction), value, std::move(summary)};
}

// The order of the pushes is the order of catalogue and catalogueIDs. Option ids need to be unique
// only inside their question: "else" appears in both of the first two. Stored answers refer to
// these ids, so changing one makes selectedOptions drop answers kept under the old id.
std::vector<OnboardingQuestion> makeCatalogue() {
    std::vector<OnboardingQuestion> questions;
    questions.push_back(
        {"matters",
         "What matters most to you right now?",
         Kind::single,
         {option("time", "Get my time back", Icon::clock,
                 "Good. Every hour you take back\nis an hour that's yours again."),
          option("sleep", "Sleep better", Icon::moon,
                 "Then the evenings are where we start.\nYour sleep will thank you."),
          option("doomscroll", "Stop the doomscrolling", Icon::chevrons,
                 "The feed was built not to end.\nWe'll give it an ending."),
          option("focus", "Focus on my work", Icon::target, "Then let's guard the hours\nyou do your best work in."),
          option("present", "Be more present", Icon::person, "The people around you\nwill notice before you do."),
          option("else", "Something else", Icon::dots, "Fair enough. You'll know it\nwhen you have the time back.")},
         std::nullopt});
    questions.push_back(
        {"describes",
         "What describes you best?",
         Kind::single,
         {option("student", "Student", Icon::student, "Exams don't care\nhow good the feed was."),
          option("founder", "Founder", Icon::founder, "Your company needs the hours\nmore than the algorithm does."),
          option("engineer", "Engineer", Icon::engineer,
                 "Deep work doesn't survive\na notification every four minutes."),
          option("creative", "Creative", Icon::creative, "The work you're proud of\nnever came out of a feed."),
          option("remote", "Remote worker", Icon::remote,
                 "No commute, no office door.\nSo Stillwend will be the door."),
          option("parent", "Parent", Icon::parent, "They'll remember the evenings\nyou were really there."),
          option("else", "Something else", Icon::dots, "Whoever you are,\nthe hours are yours.")},
         std::nullopt});
    // A range counts as its lower end: "4–6 hr" is 4 and "8 hr or more" is 8, while "Under 2 hr"
    // counts as 1. "No idea" carries 4 as well, so it leads to the same figures as "4–6 hr" but
    // has its own summary.
    questions.push_back(
        {"hours",
         "Outside work, how many hours a day are you on screens?",
         Kind::range,
         {option("under2", "Under 2 hr", std::nullopt, "A good place to start.\nLet's keep it that way.", 1,
                 "Under 2 hours a day."),
          option("2-4", "2\u20134 hr", std::nullopt, "A whole afternoon, every day.\nWe can win some of it back.", 2,
                 "2 to 4 hours a day."),
          option("4-6", "4\u20136 hr", std::nullopt, "That's a part-time job\nthe apps never paid you for.", 4,
                 "4 to 6 hours a day."),
          option("6-8", "6\u20138 hr", std::nullopt, "That's close to a second working day.\nWe can bring it down.", 6,
                 "6 to 8 hours a day."),
          option("8plus", "8 hr or more", std::nullopt, "Honest answer. That's where\nthe biggest wins are.", 8,
                 "8 hours or more a day."),
          option("unknown", "No idea", std::nullopt, std::string(words::kUnknownHoursReply), 4,
                 "Not sure how many hours a day.")},
         std::string(words::kUnknownHoursHint)});
    // Here a band counts as its upper end, the other way round from the hours: "25–34" is 34,
    // which leaves 80 - 34 = 46 years in the plan's arithmetic, the fewest for that band. "55+"
    // has no upper end and counts as 60, which leaves 20. The summaries stay empty.
    questions.push_back(
        {"age",
         "How old are you? I'll use it once, for some honest math.",
         Kind::range,
         {option("under18", "Under 18", std::nullopt, "Starting early.\nThat's the best time to.", 17),
          option("18-24", "18\u201324", std::nullopt, "Plenty of years ahead.\nLet's spend them on purpose.", 24),
          option("25-34", "25\u201334", std::nullopt, "The years that build everything after.\nLet's protect them.",
                 34),
          option("35-44", "35\u201344", std::nullopt, "You know what your time is worth.\nLet's act like it.", 44),
          option("45-54", "45\u201354", std::nullopt, "Every evening back\nis worth more now. Let's take them.", 54),
          option("55plus", "55+", std::nullopt, "Time to spend it\nexactly how you want.", 60)},
         std::nullopt});
    // "After dinner" and "Late at night" share one summary, so picking both gives two options with
    // the same sentence; tell answers apart by id, not by summary.
    questions.push_back(
        {"lostTime",
         "When do you lose the most time? Pick all that fit.",
         Kind::multi,
         {option("morning", "In bed in the morning", Icon::bed, "Mornings it is.\nThat's where we'll start.", 0,
                 "Hard to start the day."),
          option("work", "During work", Icon::briefcase, "Work hours it is.\nThat's where we'll start.", 0,
                 "Mostly during work."),
          option("dinner", "After dinner", Icon::plate, "Evenings it is.\nThat's where we'll start.", 0,
                 "Mostly at night."),
          option("night", "Late at night", Icon::moon, "Nights it is.\nThat's where we'll start.", 0,
                 "Mostly at night."),
          option("toilet", "On the toilet, honestly", Icon::door,
                 "Honest. We'll start\nwith the hours we can stillhold.", 0, "A few minutes everywhere.")},
         std::nullopt});
    // These options have empty reactions and no icon, so code that shows a reaction must expect an
    // empty string here.
    questions.push_back(
        {"pulls",
         "What pulls you in? Pick all that apply.",
         Kind::multiCompact,
         {option("shorts", "Short videos", std::nullopt, ""), option("social", "Social feeds", std::nullopt, ""),
          option("news", "News", std::nullopt, ""), option("games", "Games", std::nullopt, ""),
          option("chats", "Group chats", std::nullopt, ""), option("shopping", "Shopping", std::nullopt, ""),
          option("autoplay", "Videos you didn't choose", std::nullopt, "")},
         std::nullopt});
    return questions;
}

// count + " " + unit, with "s" unless the count is exactly 1.
std::string counted(std::int64_t count, const std::string& unit) {
    return std::to_string(count) + " " + unit + (count == 1 ? "" : "s");
}

std::string wholeText(double value) { return numberText(std::round(value)); }

} // namespace

const std::vector<OnboardingQuestion>& OnboardingQuestion::catalogue() {
    // A local static is initialised once, on the first call, even when several threads arrive
    // together.
    static const std::vector<OnboardingQuestion> questions = makeCatalogue();
    return questions;
}

const std::vector<std::string>& OnboardingQuestion::catalogueIDs() {
    static const std::vector<std::string> ids = [] {
        std::vector<std::string> out;
        for (const auto& question : catalogue()) out.push_back(question.id);
        return out;
    }();
    return ids;
}

// Compares ids exactly, one question after the other, and returns null for an unknown id, so
// callers must check before using the result.
const OnboardingQuestion* OnboardingQuestion::find(std::string_view id) {
    for (const auto& question : catalogue())
        if (question.id == id) return &question;
    return nullptr;
}

// The pointer leads into this question's own options, so it lasts only as long as the question
// does; from a copied question it must not outlive the copy.
const OnboardingOption* OnboardingQuestion::option(std::string_view optionID) const {
    for (const auto& candidate : options)
        if (candidate.id == optionID) return &candidate;
    return nullptr;
}

std::vector<OnboardingOption> OnboardingQuestion::selectedOptions(
    const std::map<std::string, std::vector<std::string>>& multi) const {
    std::vector<OnboardingOption> selected;
    const auto list = multi.find(id);
    if (list == multi.end()) return selected;
    for (const auto& optionID : list->second)
        if (const auto* found = option(optionID)) selected.push_back(*found);
    return selected;
}

std::string welcomeBackLine(const std::optional<std::string>& name) {
    // An absent name must be ruled out before name->empty() reads it. An empty name gets the plain
    // greeting too, which avoids a comma with nothing after it.
    if (!name || name->empty()) return "Welcome back.";
    return "Welcome back, " + *name + ".";
}

std::string planActiveLine(const std::string& name) {
    const std::string greeting = name.empty() ? "Good to have you back." : "Good to have you back, " + name + ".";
    return greeting + "\nLet's set Stillwend up for you.";
}

std::string targetCounts(const BlockTargets& targets) {
    const auto counts = targets.counts();
    std::vector<std::string> parts;
    if (counts.blockedApps >= 1) parts.push_back(counted(counts.blockedApps, "app"));
    if (counts.feeds >= 1) parts.push_back(counted(counts.feeds, "feed"));
    if (counts.sites >= 1) parts.push_back(counted(counts.sites, "website"));
    if (counts.limitedApps >= 1) parts.push_back(counted(counts.limitedApps, "app") + " limited");
    if (parts.empty()) return "Nothing yet";
    std::string text;
    for (const auto& part : parts) text += (text.empty() ? "" : ", ") + part;
    return text;
}

// Unlike targetCounts, this leaves out limited apps, says "site" instead of "website" and keeps
// number and word apart. Two blocked apps with adult set give (2, "apps") and (no count, "adult
// sites"). With nothing to count and adult false the list is empty; there is no fallback text.
std::vector<TargetCountPart> targetCountParts(const BlockTargets& targets, bool adult) {
    const auto counts = targets.counts();
    std::vector<TargetCountPart> parts;
    const auto add = [&](std::int64_t count, const char* one, const char* many) {
        if (count >= 1) parts.push_back({count, count == 1 ? one : many});
    };
    add(counts.blockedApps, "app", "apps");
    add(counts.feeds, "feed", "feeds");
    add(counts.sites, "site", "sites");
    if (adult) parts.push_back({std::nullopt, "adult sites"});
    return parts;
}

// What is kept out becomes one list and one sentence, limited apps a second sentence. Either can
// be missing, so limits alone give just "Limits 1 app.", and the fallback needs both to be absent.
std::string keepOutSummary(const BlockTargets& targets, bool adult) {
    const auto counts = targets.counts();
    std::vector<std::string> keepOut;
    if (counts.blockedApps >= 1) keepOut.push_back(counted(counts.blockedApps, "app"));
    if (counts.feeds >= 1) keepOut.push_back(counted(counts.feeds, "feed"));
    if (counts.sites >= 1) keepOut.push_back(counted(counts.sites, "website"));
    if (adult) keepOut.push_back("adult sites");
    std::vector<std::string> sentences;
    if (!keepOut.empty()) sentences.push_back("Keeps out " + joinedList(keepOut) + ".");
    if (counts.limitedApps >= 1) sentences.push_back("Limits " + counted(counts.limitedApps, "app") + ".");
    if (sentences.empty()) return "Nothing to keep out yet.";
    std::string text;
    for (const auto& sentence : sentences) text += (text.empty() ? "" : " ") + sentence;
    return text;
}

std::string pickerIntro(const std::vector<std::string>& foundApps, const std::vector<FeedPreset>& presets) {
    std::string first = foundApps.empty() ? "Here's what I'd keep out, from what pulls you in."
                                          : "I found " + joinedList(foundApps) + std::string(words::kFoundAppsHere);
    std::string second;
    const std::size_t n = presets.size();
    if (n == 0) {
        second = "These are the ones I'd keep out.";
    } else if (n == 1) {
        second = "I'll keep out " + presets[0].phrase + ", not the whole site.";
    } else if (n <= 3) {
        std::vector<std::string> sites;
        for (const auto& preset : presets) sites.push_back(preset.site);
        second = "I'll keep out just the feed on " + joinedList(sites) + ".";
    } else {
        // At least four presets reach this branch, so the remainder is at least 2: five presets
        // name two sites and end in "3 more".
        second = "I'll keep out just the feed on " + presets[0].site + ", " + presets[1].site + " and " +
                 std::to_string(n - 2) + " more.";
    }
    return first + "\n" + second;
}

std::string planMathLine(const std::string& hoursLabel, const std::string& ageLabel, double hoursPerDay, double age) {
    const double left = std::max(80 - age, 0.0);
    // Rounds only the final result. With 4 hours and age 34, 4 / 16 * 46 is 11.5, which rounds to
    // 12. This uses the whole daily hours, not the cut that yearsBack works with, which gives 4
    // for the same answers.
    const double years = std::round(hoursPerDay / 16 * left);
    std::string text = numberText(hoursPerDay) + " hours a day \u00F7 16 waking hours \u00D7 " + wholeText(left) +
                       " years (age " + wholeText(age) + " to 80) = " + wholeText(years) + " years.\n";
    // Matches the label of the "No idea" option by its text, so the two must be changed together;
    // otherwise the sentence would read "No idea a day".
    const std::string hoursPart = hoursLabel == "No idea" ? "not sure of your hours" : hoursLabel + " a day";
    text += "From your answers: " + hoursPart + " (we used " + numberText(hoursPerDay) + ") and age " + ageLabel +
            " (we used " + wholeText(age) + ").";
    return text;
}

std::string accessibilityReason(const std::vector<OnboardingBrowser>& browsers) {
    std::string place = "every browser";
    // One to three browsers are named; with none given, or more than three, the general wording
    // stays.
    if (!browsers.empty() && browsers.size() <= 3) {
        std::vector<std::string> names;
        for (const auto& browser : browsers) names.push_back(browser.name);
        place = joinedList(names);
    }
    return "Accessibility lets Stillwend see which page is open in " + place + std::string(words::kNothingLeaves);
}

std::string yearsBackLine(const std::string& name, std::int64_t years) {
    // The carets stay in the returned text, so 4 gives "^^4^^ years", and whatever displays it has
    // to handle them.
    return name + ", here's how Stillwend gets you back ^^" + std::to_string(years) + "^^ years.";
}

std::string startWindowPhrase(PlanSession::Kind kind, double hoursNow, double hoursAfter) {
    // Kinds other than evening and morning fall through to "work hours", so a new kind that means
    // something else needs its own case here. With 4 and 2.5 hours the phrase opens "From 4 hr to
    // 2 hr 30 min".
    const char* window = kind == PlanSession::Kind::evening   ? "evenings"
                         : kind == PlanSession::Kind::morning ? "mornings"
                                                              : "work hours";
    return "From " + durationTextHours(hoursNow) + " to " + durationTextHours(hoursAfter) + ", starting with " +
           window + ".";
}

} // namespace corve
