/*
 * Holds interface sentences as compile-time string views, followed by a table that pairs them with
 * older text. Screens use the constants directly, and kWordChanges refers to the same constants,
 * so editing a sentence updates its row as well. Some entries are whole sentences and others are
 * fragments that begin with a space or punctuation, so check how one starts before joining or
 * moving it. Because the constants are inline, the header can be included in many source files
 * without duplicate definitions.
 */
#pragma once
// The app's sentences that name a place of this desktop (its settings, its tray, its startup apps, this
// computer) and the wording each replaced. The screens take their text from here; kWordChanges keeps the
// earlier wording beside each one so a reviewer sees every change in one place. scripts/check-words
// reads the earlier wording's rows (`{"…", kName}`) as history, never as copy.

#include <string_view>

namespace corve::words {

// Starts with a space because it follows another sentence. Trimming it would run the two together.
inline constexpr std::string_view kAccessibilityToBlockPages =
    " Turn on accessibility in your desktop's settings to block page by page instead.";
inline constexpr std::string_view kSetUpThisComputer = "Set up this computer";
inline constexpr std::string_view kEachComputerAsks =
    "Each computer asks for its own browser and notification permissions.";
// Starts with the full stop that closes the text before it, so that text must come without one.
// kAllSetKeepsRunning below begins the same way and can take its place without touching the first
// part.
inline constexpr std::string_view kAllSetWaitsInTray = ". Until then, Stillwend waits in your system tray.";
// New here, with no earlier wording: the same line on a desktop without a status area.
inline constexpr std::string_view kAllSetKeepsRunning =
    ". Until then, Stillwend keeps running. Open it again from your apps to see its window.";
inline constexpr std::string_view kStaysOnThisComputer = "This stays on this computer.";
// The second sentence names kinds of apps that are always allowed, so it has to stay in step with
// the list the blocker really exempts.
inline constexpr std::string_view kAlwaysAllowedExplanation =
    "These apps stay open whatever a block says. Your file manager, your desktop's settings, calls and password "
    "managers always do.";
// Warns of two effects, ending the blocks and erasing history. If the action behind it changes,
// this text must change too.
inline constexpr std::string_view kDeleteHistoryWarning =
    "Every block stops, and your history on this computer is deleted. This can't be undone.";
inline constexpr std::string_view kTrayCountdown = "Show the time left in the tray";
inline constexpr std::string_view kRemoveFromThisComputer = "Remove Stillwend from this computer";
// The figures 3 and 5 are plain text with no link to the code that counts crashes, so a new limit
// there means editing this sentence by hand. The line break sets the crash report note on a line
// of its own.
inline constexpr std::string_view kCrashPausedSettings =
    "It crashed 3 times in 5 minutes, so it stopped blocking to keep your computer usable.\nThe crash report "
    "stays on this computer unless you share it.";
inline constexpr std::string_view kNotificationsOffInDesktop =
    "Off in your desktop's settings. Stillwend can't warn you before a session.";
// The long form. It and the short form below replace the same older sentence, which is why that
// sentence has two rows in kWordChanges.
inline constexpr std::string_view kWorksInBrowsers = "Works in Chrome, Chromium, Firefox, Brave, Edge and more.";
// The picker's column holds one line of this length.
inline constexpr std::string_view kWorksInBrowsersShort = "Works in Chrome, Firefox, Brave, Edge and more.";
inline constexpr std::string_view kOnThisComputer = "On this computer";
// The ellipsis is a single character but takes three bytes in UTF-8, so size() is larger than the
// number of characters shown.
inline constexpr std::string_view kLookingForApps = "Looking for apps on this computer…";
// Tells of the same pause as kCrashPausedSettings, but without figures and without a line break. A
// change to what happens after repeated crashes affects both.
inline constexpr std::string_view kCrashPausedQuit =
    "It crashed a few times in a row, so it stopped blocking to keep your computer usable. The crash report stays "
    "on this computer unless you share it.";
// More than a place name changes here: the old reply relied on Screen Time's figures, while this
// one points to the user's first week. The hint below likewise asks for a guess instead of sending
// the user to look the number up.
inline constexpr std::string_view kUnknownHoursReply =
    "Fair. Your first week will tell,\nand you can change this later.";
inline constexpr std::string_view kUnknownHoursHint = "Not sure? A rough guess is fine.";
// A tail with a leading space and its own full stop, to be put after text that has neither at its
// end.
inline constexpr std::string_view kFoundAppsHere = " on this computer.";
// Continues a sentence: the comma comes first and the line break follows it, so the text before
// must end without punctuation or a space. The closing sentence is a promise about the user's data
// and holds only while the app sends nothing out.
inline constexpr std::string_view kNothingLeaves =
    ",\nso it blocks the feed, not the whole browser. Nothing leaves this computer.";
inline constexpr std::string_view kLoginNotice = "Stillwend is added to your desktop's startup apps.";
// Asks the user to act and return, whereas kLoginNotice above only reports that the app was added.
// The two are not interchangeable.
inline constexpr std::string_view kLoginWaiting = "Turn on Stillwend in your startup apps, then come back.";
inline constexpr std::string_view kDeclinedText = "No problem. You can allow it later in your desktop's settings.";
// Shares its older wording with kTurnOnAccessibility, so a search of kWordChanges by the old text
// finds two rows. The constant in the second column tells them apart.
inline constexpr std::string_view kOpenSettings = "Open desktop settings";
inline constexpr std::string_view kWaitingForDesktop = "Waiting for your desktop";
inline constexpr std::string_view kOpenAtLoginHeadline =
    "Last one. I'll open when your computer does,\nso your evenings stay stillwend after a restart.";
// Mentions the tray, so it is true only where the desktop has one; kOpenAtLoginBodyNoTray covers
// the other case.
inline constexpr std::string_view kOpenAtLoginBody = "Stillwend waits in the tray. You can switch this off any time.";
// New here, with no earlier wording: the same on a desktop without a status area.
inline constexpr std::string_view kOpenAtLoginBodyNoTray =
    "Stillwend opens its window when you log in. You can switch this off any time.";
inline constexpr std::string_view kNotificationsCaption = "Your desktop may ask you to confirm.";
inline constexpr std::string_view kTurnOnAccessibility = "Turn on accessibility";
// Describes what the button does by itself, where the older text told the user to find the app in
// a list. It fits only a button that flips the switch directly.
inline constexpr std::string_view kAccessibilityCaption = "This turns on your desktop's accessibility switch.";
// New here, with no earlier wording: what to do when the desktop runs no accessibility service.
inline constexpr std::string_view kAccessibilityServiceMissing =
    "No accessibility service answers. Install at-spi2-core, then log out and back in.";

// Both views point at string literals, which last for the whole run, so a row owns nothing and can
// be copied freely.
struct WordChange {
    std::string_view was;
    std::string_view now;
};

// Rows follow the order of the constants above, and the three marked as new have none. The first
// column may repeat, so it can't serve as a unique key. When adding a row, write the old text as a
// literal and the new one as the constant's name; a copied sentence would drift from what the
// screens show.
inline constexpr WordChange kWordChanges[] = {
    {" Turn on Stillwend in System Settings › Privacy & Security › Accessibility to block page by page instead.",
     kAccessibilityToBlockPages},
    {"Set up this Mac", kSetUpThisComputer},
    {"Each Mac asks for its own browser and notification permissions.", kEachComputerAsks},
    {". Until then, Stillwend waits in your menu bar.", kAllSetWaitsInTray},
    {"This stays on your Mac.", kStaysOnThisComputer},
    {"These apps stay open whatever a block says. Finder, System Settings, calls and password managers always do.",
     kAlwaysAllowedExplanation},
    {"Every block stops, and your history on this Mac is deleted. This can't be undone.", kDeleteHistoryWarning},
    {"Show the time left in the menu bar", kTrayCountdown},
    {"Remove Stillwend from this Mac", kRemoveFromThisComputer},
    {"It crashed 3 times in 5 minutes, so it stopped blocking to keep your Mac usable.\nThe crash report stays on this "
     "Mac unless you share it.",
     kCrashPausedSettings},
    {"Off in System Settings. Stillwend can't warn you before a session.", kNotificationsOffInDesktop},
    {"Works in Safari, Chrome, Arc, Firefox and more.", kWorksInBrowsers},
    {"Works in Safari, Chrome, Arc, Firefox and more.", kWorksInBrowsersShort},
    {"On this Mac", kOnThisComputer},
    {"Looking for apps on this Mac…", kLookingForApps},
    {"It crashed a few times in a row, so it stopped blocking to keep your Mac usable. The crash report stays on this "
     "Mac unless you share it.",
     kCrashPausedQuit},
    {"Fair. Screen Time knows,\nand you can change this later.", kUnknownHoursReply},
    {"Not sure? Check Screen Time in System Settings.", kUnknownHoursHint},
    {" on this Mac.", kFoundAppsHere},
    {",\nso it blocks the feed, not the whole browser. Nothing leaves your Mac.", kNothingLeaves},
    {"macOS will show a notice that Stillwend was added.", kLoginNotice},
    {"Turn on Stillwend in Login Items, then come back.", kLoginWaiting},
    {"No problem. You can allow it later in System Settings.", kDeclinedText},
    {"Open System Settings", kOpenSettings},
    {"Waiting for macOS", kWaitingForDesktop},
    {"Last one. I'll open when your Mac does,\nso your evenings stay stillwend after a restart.", kOpenAtLoginHeadline},
    {"Stillwend waits in the menu bar. You can switch this off any time.", kOpenAtLoginBody},
    {"macOS will ask you to confirm.", kNotificationsCaption},
    {"Open System Settings", kTurnOnAccessibility},
    {"Turn on Stillwend in the list, then come back.", kAccessibilityCaption},
};

} // namespace corve::words
