#pragma once
// The onboarding driven from the keyboard: one application-wide key monitor while the flow shows
// reduces each key event to a Press and routes it to the model (Return, Space and keypad Enter
// move on or pick, Tab and the arrows move the answer focus, digits pick, Escape goes back, and on
// the plan step Space, Return or keypad Enter stand for the press-and-hold).

#include "Corve/onboarding/OnboardingModel.hpp"

#include "platform/Haptics.hpp"
#include "ui/input/Input.hpp"
#include "ui/view/View.hpp"

#include <cstdint>
#include <memory>
#include <optional>

namespace corve {

// The key codes the routing names.
namespace OnboardingKeyCode {
inline constexpr std::uint16_t kReturn = 36;
inline constexpr std::uint16_t kTab = 48;
inline constexpr std::uint16_t kSpace = 49;
inline constexpr std::uint16_t kEscape = 53;
inline constexpr std::uint16_t kKeypadEnter = 76;
inline constexpr std::uint16_t kLeft = 123;
inline constexpr std::uint16_t kRight = 124;
inline constexpr std::uint16_t kDown = 125;
inline constexpr std::uint16_t kUp = 126;
inline constexpr std::uint16_t kOther = 0xFFFF; // a key the routing does not name (digits go by characters)
} // namespace OnboardingKeyCode

// The model's key operations. Each answers whether the key was used.
bool pressReturn(OnboardingModel& model);
bool moveFocus(OnboardingModel& model, int dx, int dy, platform::Haptics* haptics);
bool cycleFocus(OnboardingModel& model, bool backward, platform::Haptics* haptics);
bool chooseNumber(OnboardingModel& model, std::int64_t number);

struct OnboardingKeys {
    std::shared_ptr<OnboardingModel> model;

    struct Press {
        bool isDown = true;
        std::uint16_t keyCode = OnboardingKeyCode::kOther;
        bool isRepeat = false;
        bool modified = false; // control, option or command (not shift)
        bool shift = false;
        std::optional<std::int64_t> number;
        friend bool operator==(const Press&, const Press&) = default;

        static Press from(const ui::KeyEvent& event);
        // The characters read as a decimal integer (an optional leading sign, then digits only).
        static std::optional<std::int64_t> readNumber(const std::string& characters);
    };

    class Coordinator {
    public:
        Coordinator(std::shared_ptr<OnboardingModel> model, platform::Haptics* haptics)
            : model_(std::move(model)), haptics_(haptics) {}
        // The routing; true: the key was used (and is swallowed).
        bool handle(const Press& press, bool textFieldEditing);

    private:
        std::shared_ptr<OnboardingModel> model_;
        platform::Haptics* haptics_;
    };

    ui::View body(ui::Context& ctx) const;
};

} // namespace corve
