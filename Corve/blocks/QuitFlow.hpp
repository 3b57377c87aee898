#pragma once
// The answer to a request to quit while blocks may hold: at once when nothing should stop it, after
// a confirmation that ends the running blocks, after the waiting room during a harder block, or not
// at all during a hardcore block (with one notice a minute). Also the crash-pause alert's texts and
// the way to the crash records.

#include "Corve/blocks/WaitingRoom.hpp"
#include "Corve/interface/LinuxWords.hpp"
#include "kit/foundation/Uuid.hpp"
#include "platform/Cancellation.hpp"
#include "platform/Lifetime.hpp"
#include "platform/ObserverList.hpp"
#include "platform/Platform.hpp"
#include "ui/view/View.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corve {

class MacModel;
class Updater;

// The answer to one quit request: never "later". A request answered cancel while the user still
// decides is followed, if the user chooses to quit, by a fresh request that passes.
enum class TerminateReply { now, cancel };

// The waiting room's window.
class QuitPanel {
public:
    virtual ~QuitPanel() = default;
    virtual void center() = 0;
    // Activates the application, gives the panel the keyboard and brings it to the front.
    virtual void makeKeyAndOrderFront() = 0;
    // Takes it off screen; the window itself stays until its owner lets it go.
    virtual void orderOut() = 0;
};

// What the quit flow needs of the application's windows. The application's is the UI layer's
// (QuitHostDesktop); tests record.
class QuitDesktop {
public:
    virtual ~QuitDesktop() = default;
    // Brings the main window forward and activates the application.
    virtual void activateMainWindow() = 0;
    // A panel whose content is `contentSize` points: closable, a title bar without title text over
    // the content, normal level. `onClose` runs when the user closes it.
    virtual std::unique_ptr<QuitPanel> makePanel(ui::Size contentSize, ui::View content,
                                                 std::function<void()> onClose) = 0;
    // A new quit request through the application's quit path.
    virtual void terminate() = 0;
};

// The quit flow's process-wide state and steps. Owned by the application delegate; main loop only.
class QuitFlow {
public:
    static constexpr double kPanelWidth = 520;
    static constexpr double kPanelHeight = 560;
    static constexpr double kPanelInset = 24;

    QuitFlow(const platform::Platform& platform, MacModel& model, Updater& updater);
    ~QuitFlow();
    QuitFlow(const QuitFlow&) = delete;
    QuitFlow& operator=(const QuitFlow&) = delete;

    // None: no window can be shown (the confirmation is still recorded as shown).
    void setDesktop(QuitDesktop* desktop) { desktop_ = desktop; }

    // The answer to a quit request; `isSystemQuit` for a log-out, restart or shut-down.
    TerminateReply shouldTerminate(bool isSystemQuit);

    // The confirmation alert in the main window: shown from a confirm decision until answered.
    bool isConfirming() const { return confirming_; }
    // "Quit and end blocks" (true) or "Keep Stillwend running" (false, also Escape).
    void answerConfirmation(bool quit);
    // Hides the alert without an answer (the alert's own closing, before its button's action).
    void hideConfirmation() { setConfirming(false); }

    // Ends the sessions among the ids (a copy of the state, refusals ignored), commits, sets
    // blocksEndedForQuit and prepares the model for quitting. Does not terminate.
    void endBlocksAndQuit(const std::vector<UUID>& ruleIds);
    // endBlocksAndQuit, then a new quit request (which passes).
    void endBlocksAndTerminate(const std::vector<UUID>& ruleIds);

    // Shows the waiting room for the first harder rule among the ids, or does nothing (one panel
    // at a time; no harder rule; no desktop). `onProceed` runs after the panel left.
    void openQuitWaitingRoom(const std::vector<UUID>& ruleIds, std::int64_t seconds, WaitingRoomCard::Purpose purpose,
                             std::function<void()> onProceed);
    // Back, and the panel's close button: off screen and forgotten.
    void dismissQuitWaitingRoom();
    bool hasWaitingRoomPanel() const { return panel_ != nullptr; }
    // The card the panel shows (none while no panel is up).
    const std::optional<WaitingRoomCard>& waitingRoomCard() const { return card_; }
    // The panel's content: the card in the light scheme with its inset.
    ui::View waitingRoomContent(const WaitingRoomCard& card) const;

    bool blocksEndedForQuit() const { return blocksEndedForQuit_; }
    bool isUninstalling() const { return isUninstalling_; }
    // Set by the uninstaller when its removal begins; never cleared.
    void setUninstalling() { isUninstalling_ = true; }

    // Shows the crash records (crashes.json in the state folder) in the file manager.
    void showCrashReports();

    // Called when the confirmation or the panel comes or goes.
    platform::Subscription observe(std::function<void()> onChange) { return observers_.add(std::move(onChange)); }

private:
    void postRefusal();
    void setConfirming(bool confirming);
    // After the user confirmed or proceeded: the blocks may have changed meanwhile.
    void decideAgain(bool fromConfirmation);
    void proceedFromQuitWaitingRoom(std::function<void()> onProceed);
    // Off screen and forgotten; the window goes on a later turn (this may run inside its events).
    void retirePanel();

    platform::Platform platform_;
    MacModel& model_;
    Updater& updater_;
    QuitDesktop* desktop_ = nullptr;
    bool blocksEndedForQuit_ = false;
    bool isUninstalling_ = false;
    bool confirming_ = false;
    std::unique_ptr<QuitPanel> panel_;
    std::optional<WaitingRoomCard> card_;
    std::vector<std::unique_ptr<QuitPanel>> retired_;
    std::vector<WaitingRoomCard> retiredCards_;
    platform::ObserverList<> observers_;
    platform::Lifetime lifetime_;
};

// The main window's content with the quit confirmation over it while the flow asks for one.
struct QuitConfirmationHost {
    ui::View content;
    QuitFlow* flow = nullptr;
    ui::View body(ui::Context& ctx) const;
};

// The refusal notice's identifier at a wall time (seconds since 1970): whole minutes since 1970.
std::string quitRefusedIdentifier(double secondsSince1970);
inline constexpr const char* kQuitRefusedTitle = "Stillwend stays on during Hardcore";
inline constexpr const char* kQuitRefusedBody = "This block ends on its own, or with your emergency pass.";

inline constexpr const char* kQuitConfirmTitle = "Quit Stillwend and end your blocks?";
inline constexpr const char* kQuitConfirmMessage = "Your running blocks end now. Scheduled ones still start on time.";
inline constexpr const char* kQuitKeepButton = "Keep Stillwend running";
inline constexpr const char* kQuitEndButton = "Quit and end blocks";

// The crash-pause alert's texts.
inline constexpr const char* kCrashPauseTitle = "Stillwend hit a problem and paused your blocks";
inline constexpr const char* kCrashPauseMessage = words::kCrashPausedQuit.data();

} // namespace corve
