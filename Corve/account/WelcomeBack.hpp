#pragma once
// The only step of the onboarding when the signed-in account already holds a saved plan: what came
// with the account (goal, first session, daily target) in a card, and "Set up this Mac" (Return),
// which applies the saved plan here.

#include "Corve/account/AccountRecords.hpp"

#include "ui/view/View.hpp"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corve {

class AccountStore;
class OnboardingModel;

struct WelcomeBackView {
    std::shared_ptr<OnboardingModel> model;
    // None: AccountStore::shared().
    AccountStore* store = nullptr;

    ui::View body(ui::Context& ctx) const;

    // One row of the card.
    struct Row {
        enum class Kind { goal, firstSession, target };
        Kind kind = Kind::goal;
        std::string label;
        std::string value;                                      // goal and first session
        std::vector<std::pair<std::string, std::string>> parts; // target: (number, unit)
        friend bool operator==(const Row&, const Row&) = default;
    };
    // The rows the profile gives, in order; values of the wrong JSON kind count as missing.
    static std::vector<Row> rows(const std::optional<AccountProfile>& profile);
    // The model's restored profile, else the store's.
    static std::optional<AccountProfile> profile(const OnboardingModel& model, const AccountStore& store);
    // The user's name, else the profile's.
    static std::optional<std::string> name(const AccountStore& store, const std::optional<AccountProfile>& profile);
};

} // namespace corve
