/*
 * Says a goal back in two ways and joins lists for display. goalLine looks the whole goal up in a
 * fixed table and otherwise quotes it. goalForPhrase goes through gerundPhrase, which strips end
 * marks, splits the goal into words, puts the first into its -ing form with gerund and turns
 * first-person words to the second person. When the first word is not a listed verb, it falls back
 * to quoting.
 */
#include "Corve/onboarding/GoalPhrasing.hpp"

#include "kit/foundation/Text.hpp"

#include <map>
#include <set>

namespace corve {

namespace {

const std::map<std::string, std::string, std::less<>>& knownGoals() {
    static const std::map<std::string, std::string, std::less<>> goals{
        {"ship my app", "An app that's waiting to ship."},
        {"finish my book", "A book that's waiting to be finished."},
        {"run a half marathon", "A half marathon that's waiting to be run."},
        {"learn to paint", "Paintings that are waiting to be made."}};
    return goals;
}

// std::less<> allows a lookup by string_view without building a string. A verb added here must
// come out right under the spelling rules of gerund.
const std::set<std::string, std::less<>>& goalVerbs() {
    static const std::set<std::string, std::less<>> verbs{
        "ship",     "finish", "run",    "learn", "write",  "build", "start",  "launch", "read",    "train",
        "get",      "make",   "study",  "paint", "record", "open",  "save",   "move",   "find",    "practice",
        "practise", "play",   "travel", "cook",  "lose",   "grow",  "take",   "fix",    "plan",    "design",
        "code",     "sing",   "spend",  "call",  "visit",  "apply", "create", "draw",   "compose", "release",
        "publish",  "master", "climb",  "swim",  "speak",  "sleep", "walk",   "film",   "edit",    "renovate",
        "garden",   "knit",   "sew",    "bake",  "teach"};
    return verbs;
}

// Bytes of the first UTF-8 scalar (a stray byte counts as one).
std::size_t firstScalarLength(std::string_view text) {
    // The lead byte gives the length: 0xC3, which opens "É", is below 0xE0 and gives 2. The
    // minimum keeps a cut-off sequence inside the text.
    if (text.empty()) return 0;
    const auto lead = static_cast<unsigned char>(text[0]);
    const std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    return std::min(length, text.size());
}

bool isVowel(char c) { return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u'; }

// Whether the last consonant is written twice before "ing": the word has one vowel, and it stands
// between the two final consonants. "swim" passes and gives "swimming"; "sleep" has two vowels,
// "spend" ends in two consonants, and the endings of "play" and "fix" are excluded.
bool doubles(std::string_view w) {
    if (w.size() < 3) return false;
    std::size_t vowels = 0;
    for (char c : w)
        if (isVowel(c)) ++vowels;
    if (vowels != 1) return false;
    const char last = w[w.size() - 1];
    if (isVowel(last) || last == 'w' || last == 'x' || last == 'y') return false;
    return isVowel(w[w.size() - 2]) && !isVowel(w[w.size() - 3]);
}

// Takes a lower-case word; an empty view means no swap. The views point at literals, so they
// outlive the argument.
std::string_view pronounSwap(std::string_view lower) {
    if (lower == "my") return "your";
    if (lower == "me" || lower == "i") return "you";
    if (lower == "mine") return "yours";
    if (lower == "myself") return "yourself";
    return {};
}

// Trims "." and "!" from both ends.
std::string_view withoutMarks(std::string_view text) {
    while (!text.empty() && (text.front() == '.' || text.front() == '!')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == '.' || text.back() == '!')) text.remove_suffix(1);
    return text;
}

// The words are views into `trimmed`, so they hold only within this call. "Ship my app!" loses its
// mark, splits into three words and gives "shipping your app".
std::optional<std::string> gerundPhrase(std::string_view goal) {
    const std::string trimmed = text::trimmed(goal);
    const std::string_view core = withoutMarks(trimmed);
    std::vector<std::string_view> words;
    std::size_t start = 0;
    while (start <= core.size()) {
        const std::size_t end = std::min(core.find(' ', start), core.size());
        if (end > start) words.push_back(core.substr(start, end - start));
        start = end + 1;
    }
    if (words.empty()) return std::nullopt;
    auto phrase = gerund(text::lowercased(words.front()));
    if (!phrase) return std::nullopt;
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string lower = text::lowercased(words[i]);
        // Matching ignores case, but a word that is not swapped is added as it was typed.
        const std::string_view swap = pronounSwap(lower);
        *phrase += ' ';
        *phrase += swap.empty() ? words[i] : swap;
    }
    return phrase;
}

} // namespace

std::optional<std::string> gerund(std::string_view word) {
    if (!goalVerbs().contains(word)) return std::nullopt;
    std::string w(word);
    if (w == "lie") return "lying";
    if (w == "die") return "dying";
    if (w == "see") return "seeing";
    if (w == "be") return "being";
    if (text::endsWith(w, "ie")) return w.substr(0, w.size() - 2) + "ying";
    // A single final e goes before the ending: "make" gives "making".
    if (text::endsWith(w, "e") && !text::endsWith(w, "ee")) return w.substr(0, w.size() - 1) + "ing";
    if (doubles(w)) return w + w.back() + "ing";
    return w + "ing";
}

std::string goalLine(std::string_view goal) {
    const std::string trimmed = text::trimmed(goal);
    // End marks are kept here, so "Ship my app." with its full stop misses the table and is
    // quoted.
    const auto known = knownGoals().find(text::lowercased(trimmed));
    if (known != knownGoals().end()) return known->second;
    return "\u201C" + trimmed + "\u201D, still waiting.";
}

std::string goalForPhrase(std::string_view goal) {
    if (auto phrase = gerundPhrase(goal)) return "for " + *phrase;
    return "for \u201C" + text::trimmed(goal) + "\u201D";
}

std::string joinedList(const std::vector<std::string>& items) {
    if (items.empty()) return {};
    if (items.size() == 1) return items.front();
    std::string out;
    for (std::size_t i = 0; i + 1 < items.size(); ++i) {
        if (i > 0) out += ", ";
        out += items[i];
    }
    return out + " and " + items.back();
}

std::string echoList(const std::vector<std::string>& labels) {
    std::string out;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (i == 0) {
            out = labels[0];
            continue;
        }
        out += ", ";
        const std::string& label = labels[i];
        const std::size_t first = firstScalarLength(label);
        // The first character is taken whole, so a multi-byte letter is not split; an empty label
        // adds nothing after its comma.
        out += text::lowercased(std::string_view(label).substr(0, first));
        out += std::string_view(label).substr(first);
    }
    return out;
}

} // namespace corve
