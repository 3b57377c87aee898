#pragma once
// The user's goal said back: as the summary's sentence and as a "for …" phrase with the goal's
// verb turned into its -ing form; and the two list joiners the copy shares.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corve {

// A known goal's sentence, else the trimmed goal in quotes, "still waiting".
std::string goalLine(std::string_view goal);
// "for shipping your app"; "for “My novel”" when the first word is not a goal verb.
std::string goalForPhrase(std::string_view goal);
// The -ing form of a lower-case goal verb; none for any other word.
std::optional<std::string> gerund(std::string_view word);
// "a", "a and b", "a, b and c".
std::string joinedList(const std::vector<std::string>& items);
// The first label as it is, every later one with a lower-case first letter, joined with ", ".
std::string echoList(const std::vector<std::string>& labels);

} // namespace corve
