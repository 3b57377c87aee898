#pragma once

#include "kit/foundation/Date.hpp"
#include "kit/model/Settings.hpp"

#include <set>
#include <string>
#include <vector>

namespace corve {

// The headline and the line below it on a block screen.
struct BlockMessage {
    std::string title;
    std::string subtitle; // may hold a line feed
    friend bool operator==(const BlockMessage&, const BlockMessage&) = default;
};

// The fixed catalogue of block-screen messages in four styles.
struct Messages {
    Messages() = delete;

    // The styles used when none is chosen: plain alone.
    static const std::set<MessageStyle>& defaultStyles();
    // One style's messages, in their fixed order.
    static const std::vector<BlockMessage>& messages(MessageStyle style);

    // The chosen styles' messages, styles in byte order of their raw strings; never empty.
    static std::vector<BlockMessage> pool(const std::set<MessageStyle>& styles);
    // One message per whole minute of Unix time, walking the pool in order.
    static BlockMessage pick(const std::set<MessageStyle>& styles, Date at);
};

} // namespace corve
