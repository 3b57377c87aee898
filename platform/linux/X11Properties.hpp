#pragma once
// Window properties as other programs set them: WM_CLASS, _GTK_APPLICATION_ID, WM_CLIENT_MACHINE,
// _NET_WM_PID and the titles. Any client may write any bytes there; these readers take only what
// the property's form allows. Qt- and xcb-free.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::linux_backend::x11_properties {

struct WindowClass {
    std::string instance;
    std::string windowClass;
};
// WM_CLASS: "instance\0class\0"; either part may be missing.
WindowClass windowClass(std::string_view bytes);
// A text property that ends at its first NUL (_GTK_APPLICATION_ID).
std::string text(std::string_view bytes);
// WM_CLIENT_MACHINE without the NULs that close it.
std::string machine(std::string_view bytes);
// _NET_WM_PID: the first value when it can name a process (1 to 2^31 - 1).
std::optional<std::int32_t> pid(const std::vector<std::uint32_t>& values);
// A window's title up to its first NUL, as UTF-8: _NET_WM_NAME is UTF-8 already, WM_NAME of type
// STRING is Latin-1.
std::string title(std::string_view bytes, bool latin1);

} // namespace platform::linux_backend::x11_properties
