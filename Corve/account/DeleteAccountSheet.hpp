#pragma once
// The confirmation that deletes the account: the word "delete" typed into a field enables the
// destructive key (Return presses it too); one deletion at a time; a failure keeps the sheet open
// with the typed word and shows the error's text.

#include "ui/view/View.hpp"

#include <functional>
#include <string_view>

namespace corve {

class AccountStore;

struct DeleteAccountSheet {
    static constexpr double kWidth = 440;

    // Closes the sheet.
    std::function<void()> dismiss;
    // None: AccountStore::shared().
    AccountStore* store = nullptr;

    ui::View body(ui::Context& ctx) const;

    // The text without spaces and tabs at either end (line breaks stay), lower-cased by the full
    // Unicode mapping whatever the locale, is "delete".
    static bool confirmationMatches(std::string_view confirmation);
};

} // namespace corve
