#pragma once

#include "platform/UserDefaults.hpp"

#include <array>
#include <optional>
#include <string_view>

namespace corve {

// The second line of the block screen, as the user chose it in Settings: the goal sentence, a plain
// sentence or a question. The raw value is also the chooser's label.
enum class BlockScreenLine { goal, plain, question };

struct BlockScreenLineInfo {
    static constexpr std::string_view kDefaultsKey = "corve.blockScreenLine";

    static const std::array<BlockScreenLine, 3>& allCases();
    static std::string_view rawValue(BlockScreenLine line);
    // The case whose raw value equals the text exactly (case-sensitive), or none.
    static std::optional<BlockScreenLine> fromRawValue(std::string_view raw);
    // The stored choice, read afresh at every call: absent or any unknown text reads as `goal`.
    static BlockScreenLine stored(const platform::UserDefaults& defaults);
    // The line the block screen shows for the choice; `goal` turns the goal into a sentence.
    static std::string text(BlockScreenLine line, const std::optional<std::string>& goal);
};

} // namespace corve
