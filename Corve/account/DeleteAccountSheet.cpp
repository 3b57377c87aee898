/*
 * Builds the sheet and starts the deletion once the typed word matches. The word is checked when
 * body runs, to enable the key, and again in startDelete, which the text field also gets as its
 * action. The result comes back to the callback given to deleteAccount: success closes the sheet,
 * and an error becomes the message that body shows as an extra row. The deleting flag links the
 * two, blocking a second start until the callback clears it.
 */
#include "Corve/account/DeleteAccountSheet.hpp"

#include "Corve/account/AccountStore.hpp"
#include "Corve/account/AccountViewSupport.hpp"
#include "CorveDesign/Controls.hpp"
#include "CorveDesign/CorveButtonStyle.hpp"
#include "CorveDesign/CorveColors.hpp"
#include "CorveDesign/CorveTypography.hpp"
#include "kit/foundation/Text.hpp"

#include "ui/view/TextField.hpp"
#include "ui/view/Views.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <optional>
#include <string>

namespace corve {

namespace {

// Space separators and the tab; line breaks are not among them.
bool isHorizontalSpace(UChar32 c) { return c == '\t' || (c >= 0 && u_charType(c) == U_SPACE_SEPARATOR); }

// Walks inwards from both ends, one code point at a time, and returns a view into the caller's
// text, so that text must outlive the result. For "  Delete\t" start stops at 2 and end at 8,
// which leaves "Delete".
std::string_view trimmedHorizontally(std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    // ICU's UTF-8 macros index with int32_t, so the length is capped before the cast.
    const auto length = static_cast<std::int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
    std::int32_t start = 0;
    while (start < length) {
        std::int32_t next = start;
        UChar32 c = 0;
        // Malformed bytes give a negative c, which counts as no space and ends the trimming there.
        U8_NEXT(bytes, next, length, c);
        if (!isHorizontalSpace(c)) break;
        start = next;
    }
    std::int32_t end = length;
    // Stopping at start keeps the length from going negative: in a text of spaces alone both ends
    // meet and the result is empty.
    while (end > start) {
        std::int32_t previous = end;
        UChar32 c = 0;
        U8_PREV(bytes, start, previous, c);
        if (!isHorizontalSpace(c)) break;
        end = previous;
    }
    return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

} // namespace

// " DELETE " matches; "delete" followed by a line break does not, since the break is not trimmed,
// and neither does "de lete".
bool DeleteAccountSheet::confirmationMatches(std::string_view confirmation) {
    return text::lowercased(trimmedHorizontally(confirmation)) == "delete";
}

ui::View DeleteAccountSheet::body(ui::Context& ctx) const {
    const auto confirmation = ctx.state<std::string>("");
    const auto deleting = ctx.state<bool>(false);
    // The failure of the last deletion; empty: none.
    const auto message = ctx.state<std::string>("");
    const auto focused = ctx.state<bool>(false);
    // The pointer is captured by startDelete, so the store has to live as long as the views that
    // hold that action.
    AccountStore* account = store ? store : &AccountStore::shared();
    const CorveColors colors;

    // The actions capture this copy instead of the sheet, so they don't depend on the sheet object
    // still existing when they run.
    auto close = dismiss;
    // One deletion at a time: the key and Return both go through here.
    auto startDelete = [confirmation, deleting, message, account, close] {
        // Disabling the key doesn't cover the text field's action, so the conditions are tested
        // here too.
        if (*deleting || !confirmationMatches(*confirmation)) return;
        // Set before the call, so that a callback that runs at once still has the last say on the
        // flag.
        deleting.set(true);
        // Clears the error of an earlier try, so it isn't shown while the new one runs.
        message.set(std::string());
        account->deleteAccount([deleting, message, close](std::optional<AccountError> error) {
            if (!error) {
                // An empty dismiss is allowed, and calling an empty std::function would throw. The
                // flag is cleared after closing, so the key isn't enabled again first.
                if (close) close();
                deleting.set(false);
                return;
            }
            // The sheet stays open with the typed word, so the user can try again.
            message.set(std::string(error->what()));
            deleting.set(false);
        });
    };
    const bool canDelete = confirmationMatches(*confirmation) && !*deleting;

    std::vector<ui::View> column{
        corveText(ui::Text("Delete your account?"), CorveTextRole::headline).foregroundStyle(colors.text()),
        corveText(ui::Text("Your account, your goal and your plan are deleted for good. This can't be undone."),
                  CorveTextRole::body)
            .foregroundStyle(colors.textMuted())
            .fixedSize(false, true),
        ui::VStack(
            ui::HorizontalAlignment::leading, 8,
            {corveText(ui::Text("Type delete to confirm"), CorveTextRole::footnote, CorveWeight::medium)
                 .foregroundStyle(colors.textMuted()),
             corveWell(
                 corveText(ui::TextField(confirmation.binding(), "delete", startDelete).focused(focused.binding()),
                           CorveTextRole::body)
                     .foregroundStyle(colors.text())
                     .padding(ui::Edges::horizontal(), 12)
                     .frame(std::nullopt, 36)
                     .id("delete.field"),
                 *focused, 10)})};
    // The row exists only while there is an error, so a sheet without one has no gap in its
    // column.
    if (!message->empty())
        column.push_back(corveText(ui::Text(*message), CorveTextRole::footnote, CorveWeight::regular)
                             .foregroundStyle(colors.textMuted())
                             .fixedSize(false, true)
                             .id("delete.message"));
    column.push_back(ui::HStack(ui::VerticalAlignment::center, 12,
                                {ui::Spacer(),
                                 ui::Button(
                                     ui::Text("Cancel"),
                                     [close] {
                                         if (close) close();
                                     },
                                     CorveButtonStyle::corveSecondary())
                                     .id("delete.cancel"),
                                 ui::Button(ui::Text(*deleting ? "Deleting\u2026" : "Delete account"), startDelete,
                                            CorveButtonStyle::corveDestructive())
                                     .disabled(!canDelete)
                                     .id("delete.confirm")})
                         .padding(ui::Edges(ui::Edge::top), 8));

    return ui::VStack(ui::HorizontalAlignment::leading, 16, std::move(column))
        .padding(24)
        .frame(kWidth, std::nullopt)
        .background(ui::RoundedRectangle(16).fill(colors.bg()))
        // Typing goes into the field at once.
        .onAppear([focused] { focused.set(true); });
}

} // namespace corve
