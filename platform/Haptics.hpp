#pragma once

namespace platform {

enum class HapticPattern { generic, alignment, levelChange };

// Touch feedback on devices that have it; does nothing elsewhere. Main thread only.
class Haptics {
public:
    virtual ~Haptics() = default;
    virtual void perform(HapticPattern pattern) = 0;
};

} // namespace platform
