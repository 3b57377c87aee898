/*
 * Turns the block screen choice into the text kept in user defaults and into the sentence shown.
 * fromRawValue searches allCases through rawValue, so one set of strings serves for saving,
 * reading and labels. Changing one of them makes a choice saved under the old text read as goal.
 */
#include "Corve/settings/BlockScreenLine.hpp"

#include "Corve/blocks/WaitingRoom.hpp"

#include <string>

namespace corve {

const std::array<BlockScreenLine, 3>& BlockScreenLineInfo::allCases() {
    // A new enumerator has to be added here as well as in rawValue, or fromRawValue cannot find
    // it.
    static constexpr std::array<BlockScreenLine, 3> cases{BlockScreenLine::goal, BlockScreenLine::plain,
                                                          BlockScreenLine::question};
    return cases;
}

std::string_view BlockScreenLineInfo::rawValue(BlockScreenLine line) {
    switch (line) {
    case BlockScreenLine::goal: return "Your goal";
    case BlockScreenLine::plain: return "Plain";
    case BlockScreenLine::question: return "A question";
    }
    // Reached only by a value outside the enumerators, such as one made by a cast.
    return "Your goal";
}

std::optional<BlockScreenLine> BlockScreenLineInfo::fromRawValue(std::string_view raw) {
    for (BlockScreenLine line : allCases())
        if (rawValue(line) == raw) return line;
    return std::nullopt;
}

BlockScreenLine BlockScreenLineInfo::stored(const platform::UserDefaults& defaults) {
    const auto raw = defaults.stringValue(kDefaultsKey);
    if (!raw) return BlockScreenLine::goal;
    return fromRawValue(*raw).value_or(BlockScreenLine::goal);
}

std::string BlockScreenLineInfo::text(BlockScreenLine line, const std::optional<std::string>& goal) {
    switch (line) {
    case BlockScreenLine::goal: return reasonLine(goal);
    case BlockScreenLine::plain: return "You set this up for a reason.";
    case BlockScreenLine::question: return "Is this what you came here to do?";
    }
    return reasonLine(goal);
}

} // namespace corve
