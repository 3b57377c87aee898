/*
 * Asks the compositor over its socket which window has the focus and returns the process id and
 * title. The sway path sends a framed binary request, checks the reply's header and lets
 * parseSwayTree read the body, while the Hyprland path sends a text command and parses a JSON
 * answer. A failed connect, write, read or parse ends as nullopt, just as an answer without a
 * focused window does.
 */
#include "platform/linux/wayland/CompositorFocus.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstring>

#include "platform/linux/IpcSocket.hpp"
#include "platform/linux/sway/SwayDesktop.hpp"

namespace platform::linux_backend {
namespace {

constexpr std::string_view kMagic = "i3-ipc";
constexpr std::uint32_t kGetTree = 4;
// The magic's 6 bytes, a 4-byte payload length and a 4-byte type: 6 + 4 + 4 = 14.
constexpr std::size_t kHeader = 14;
constexpr std::uint32_t kMaxPayload = 64u << 20;
constexpr std::size_t kAnswerLimit = 1u << 20;

} // namespace

std::optional<FocusedWindow> swayFocusedWindow(const std::string& socketPath) {
    auto socket = IpcSocket::connect(socketPath);
    if (!socket) return std::nullopt;
    std::string request(kMagic);
    const std::uint32_t length = 0;
    request.append(reinterpret_cast<const char*>(&length), 4);
    request.append(reinterpret_cast<const char*>(&kGetTree), 4);
    if (!socket->writeAll(request)) return std::nullopt;
    auto head = socket->readExactly(kHeader);
    if (!head || head->substr(0, kMagic.size()) != kMagic) return std::nullopt;
    std::uint32_t size = 0, type = 0;
    // Both numbers are in the host's byte order, and memcpy reads them whatever their alignment in
    // the string.
    std::memcpy(&size, head->data() + 6, 4);
    std::memcpy(&type, head->data() + 10, 4);
    // The length comes from the other side, so it is held to 64 MiB before that much is read.
    if (type != kGetTree || size > kMaxPayload) return std::nullopt;
    auto body = socket->readExactly(size);
    if (!body) return std::nullopt;
    auto state = parseSwayTree(*body);
    if (!state) return std::nullopt;
    for (const auto& window : state->windows)
        if (window.focused && window.pid > 0) return FocusedWindow{window.pid, window.title};
    return std::nullopt;
}

std::optional<FocusedWindow> parseHyprlandActiveWindow(const std::string& json) {
    // With exceptions off, malformed text gives a discarded value, which is no object and so ends
    // at the next check.
    const auto answer = nlohmann::json::parse(json, nullptr, false);
    if (!answer.is_object()) return std::nullopt;
    const auto pid = answer.find("pid");
    if (pid == answer.end() || !pid->is_number_integer()) return std::nullopt;
    const auto value = pid->get<std::int64_t>();
    // 0x7fffffff is the largest int32, so the cast below cannot change the value.
    if (value <= 0 || value > 0x7fffffff) return std::nullopt;
    const auto title = answer.find("title");
    return FocusedWindow{static_cast<std::int32_t>(value),
                         title != answer.end() && title->is_string() ? title->get<std::string>() : std::string()};
}

std::optional<FocusedWindow> hyprlandFocusedWindow(const std::string& socketFolder) {
    auto socket = IpcSocket::connect(socketFolder + "/.socket.sock");
    if (!socket || !socket->writeAll("j/activewindow")) return std::nullopt;
    auto answer = socket->readToEnd(kAnswerLimit);
    if (!answer) return std::nullopt;
    return parseHyprlandActiveWindow(*answer);
}

} // namespace platform::linux_backend
