#pragma once

#include <QDBusConnection>

#include <atomic>
#include <memory>
#include <string>

#include "platform/linux/BrowserKeys.hpp"

namespace platform::linux_backend {

// Keys through our Shell extension's own virtual keyboard (GNOME Shell), by keysym: the Shell
// finds each one's key in the layout in use. The extension answers only our programs and sends
// keys only while a window of the process this side last found focused still has the focus, checked
// in the Shell's own turn. The focused window is asked of the extension. Characters are printable
// ASCII only (the block page's address is): the seat would drop a keysym the layout has no key
// for, and the field's text, checked afterwards, would not be what was asked. Any thread.
class GnomeShellKeys final : public BrowserKeys {
public:
    // The first revision of the extension with its keyboard.
    static constexpr int kKeysRevision = 3;

    // None, and why, when the extension does not answer or is older than its keyboard.
    static std::unique_ptr<GnomeShellKeys> open(QDBusConnection bus, std::string& whyNot);

    std::string route() const override { return "our GNOME Shell extension's virtual keyboard"; }
    std::optional<FocusedWindow> focusedWindow() override;
    bool canType(std::string_view utf8) override;
    bool type(std::string_view utf8, const std::function<bool()>& stillAllowed) override;
    bool press(Chord chord) override;

private:
    explicit GnomeShellKeys(QDBusConnection bus) : bus_(std::move(bus)) {}
    // The keys as (keysym, pressed), sent only while the process last found focused has the focus.
    bool send(const std::vector<std::pair<std::uint32_t, bool>>& keys);

    QDBusConnection bus_;
    std::atomic<std::int32_t> focusedPid_{0};
};

} // namespace platform::linux_backend
