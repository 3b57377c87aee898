/*
 * Supplies the text of a block screen from fixed tables, one per style, built on first use. The
 * chosen styles are joined into one pool, and the minute of the given date serves as an index into
 * it. No position is stored between calls, so the same styles and date give the same message.
 */
#include "kit/engine/BlockMessages.hpp"

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace corve {

const std::set<MessageStyle>& Messages::defaultStyles() {
    static const std::set<MessageStyle> styles{MessageStyle::plain};
    return styles;
}

// The tables are static, so the returned references stay valid between calls. A pick goes by
// position, so adding or moving an entry changes which message a given minute shows.
const std::vector<BlockMessage>& Messages::messages(MessageStyle style) {
    static const std::vector<BlockMessage> plain{
        {"Blocked by Stillwend", "You set this up for a reason."},
    };
    static const std::vector<BlockMessage> haiku{
        {"Thumb hovers, then stops", "the feed will scroll without you \u2014\nlet it, and breathe in"},
        {"One more swipe, you said", "the hour slipped through the glass\nlike sand through a sieve"},
        {"The screen goes quiet", "somewhere a window is open\nand the light is real"},
        {"Nothing new in there", "only the same bright noise\nwearing a new face"},
    };
    static const std::vector<BlockMessage> quotes{
        {"\"Where focus goes, energy flows.\"", "Pick one thing. Do that."},
        {"\"Almost everything will work again if you unplug it for a few minutes.\"", "That includes you."},
        {"\"The price of anything is the amount of life you exchange for it.\"", "Is this worth it right now?"},
        {"\"You will never find time for anything. If you want time, you must make it.\"",
         "You're making it right now."},
    };
    static const std::vector<BlockMessage> offlineIdeas{
        {"Go for a 10 minute walk", "No podcast. Just look around."},
        {"Drink a glass of water", "You're probably a bit dehydrated."},
        {"Text someone you miss", "Then put the phone down."},
        {"Stretch for two minutes", "Neck, shoulders, back."},
        {"Read five pages of a book", "A real one."},
        {"Tidy one small thing", "A drawer, a desk, a shelf."},
    };
    switch (style) {
    case MessageStyle::plain: return plain;
    case MessageStyle::haiku: return haiku;
    case MessageStyle::quotes: return quotes;
    case MessageStyle::offlineIdeas: return offlineIdeas;
    }
    // Reached only for a value that the switch does not name.
    return plain;
}

std::vector<BlockMessage> Messages::pool(const std::set<MessageStyle>& chosen) {
    const std::set<MessageStyle>& styles = chosen.empty() ? defaultStyles() : chosen;
    std::vector<MessageStyle> ordered(styles.begin(), styles.end());
    // Sorting by raw value keeps the order independent of how the set compares styles.
    std::sort(ordered.begin(), ordered.end(), [](MessageStyle a, MessageStyle b) { return rawValue(a) < rawValue(b); });
    std::vector<BlockMessage> out;
    for (const MessageStyle style : ordered) {
        const auto& list = messages(style);
        out.insert(out.end(), list.begin(), list.end());
    }
    return out;
}

BlockMessage Messages::pick(const std::set<MessageStyle>& styles, Date at) {
    const std::vector<BlockMessage> all = pool(styles);
    // Whole minutes, rounded down, and a remainder that is never negative: instants before 1970
    // also change message on the minute and index the pool within range.
    const std::int64_t seconds = at.unixSecondsSaturated();
    std::int64_t minute = seconds / 60;
    // Division truncates toward zero, so -61 s gives minute -1 with remainder -1 and is stepped
    // down to -2, while -60 s stays at -1.
    if (seconds % 60 < 0) --minute;
    // Never zero, since every style has messages and an empty choice falls back to the default;
    // the remainder below relies on that.
    const auto size = static_cast<std::int64_t>(all.size());
    std::int64_t index = minute % size;
    // With the four haiku, minute -1 leaves remainder -1, which becomes 3, the last entry.
    if (index < 0) index += size;
    return all[static_cast<std::size_t>(index)];
}

} // namespace corve
