/*
 * Reads windows, screens and the pointer from the server on each call and keeps no results between
 * calls. Requests are sent first and their replies collected afterwards, so a long window list
 * costs few waits instead of one per property. Window owners come from the workspace's own record,
 * which is why windows() drains pending events before it starts. A lost connection gives nullopt,
 * or an empty list from screens().
 */
#include "platform/linux/X11WindowServer.hpp"

#include <xcb/randr.h>

#include <algorithm>

namespace platform::linux_backend {
namespace {

constexpr std::uint32_t kIconicState = 3;

// {0, 0, 100, 100} and {50, 20, 100, 100} give {50, 20, 50, 80}; rectangles that only touch count
// as apart and give a default Rect.
Rect intersection(const Rect& a, const Rect& b) {
    const double left = std::max(a.x, b.x);
    const double top = std::max(a.y, b.y);
    const double right = std::min(a.x + a.width, b.x + b.width);
    const double bottom = std::min(a.y + a.height, b.y + b.height);
    if (right <= left || bottom <= top) return Rect{};
    return Rect{left, top, right - left, bottom - top};
}

bool contains(const std::optional<std::vector<std::uint32_t>>& values, xcb_atom_t atom) {
    return values && std::find(values->begin(), values->end(), atom) != values->end();
}

template <typename Reply>
XcbReply<Reply> take(Reply* reply, xcb_generic_error_t* error) {
    std::free(error);
    return XcbReply<Reply>(reply);
}

} // namespace

X11WindowServer::X11WindowServer(X11Connection& connection, X11Workspace& workspace)
    : x_(connection), workspace_(workspace) {}

std::optional<std::vector<WindowInfo>> X11WindowServer::windows(bool onScreenOnly) const {
    if (!x_.isAlive()) return std::nullopt;
    x_.drain(); // the workspace's window owners up to date
    auto& ewmh = x_.ewmh();
    auto* c = x_.xcb();
    auto stackingCookie = x_.requestProperty(x_.root(), ewmh._NET_CLIENT_LIST_STACKING, 65536);
    auto desktopCookie = x_.requestProperty(x_.root(), ewmh._NET_CURRENT_DESKTOP, 1);
    auto stacking = x_.values32(stackingCookie);
    auto currentDesktop = x_.values32(desktopCookie);
    // On a living connection a missing stacking list means no windows to report; nullopt is kept
    // for a lost connection, so callers can tell the two apart.
    if (!stacking)
        return x_.isAlive() ? std::optional<std::vector<WindowInfo>>(std::vector<WindowInfo>{}) : std::nullopt;

    struct Cookies {
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_geometry_cookie_t geometry;
        xcb_translate_coordinates_cookie_t origin;
        xcb_get_property_cookie_t extents, type, state, wmState, desktop;
    };
    // The window manager lists windows from the bottom up, hence the reverse iterators. The result
    // keeps this order because both loops below go by index.
    const std::vector<xcb_window_t> ids(stacking->rbegin(), stacking->rend()); // front to back
    std::vector<Cookies> cookies;
    cookies.reserve(ids.size());
    for (auto id : ids) {
        // The origin is translated to the root because the geometry's own x and y are relative to
        // the parent, which is often the window manager's frame. Only width and height are used
        // from the geometry.
        cookies.push_back(
            {xcb_get_window_attributes(c, id), xcb_get_geometry(c, id),
             xcb_translate_coordinates(c, id, x_.root(), 0, 0), x_.requestProperty(id, ewmh._NET_FRAME_EXTENTS, 4),
             x_.requestProperty(id, ewmh._NET_WM_WINDOW_TYPE, 32), x_.requestProperty(id, ewmh._NET_WM_STATE, 32),
             x_.requestProperty(id, x_.wmState, 2), x_.requestProperty(id, ewmh._NET_WM_DESKTOP, 1)});
    }

    std::vector<WindowInfo> result;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const auto& k = cookies[i];
        xcb_generic_error_t* error = nullptr;
        auto attributes = take(xcb_get_window_attributes_reply(c, k.attributes, &error), error);
        error = nullptr;
        auto geometry = take(xcb_get_geometry_reply(c, k.geometry, &error), error);
        error = nullptr;
        auto origin = take(xcb_translate_coordinates_reply(c, k.origin, &error), error);
        auto extents = x_.values32(k.extents);
        auto types = x_.values32(k.type);
        auto states = x_.values32(k.state);
        auto wmState = x_.values32(k.wmState);
        auto desktop = x_.values32(k.desktop);
        // Checked only after all eight replies were collected, so that skipping a destroyed window
        // leaves none of its replies waiting in xcb.
        if (!attributes || !geometry || !origin) continue; // gone meanwhile

        // Panels and the desktop are not windows here; the first known type decides.
        int layer = 0;
        bool skip = false;
        if (types) {
            for (auto type : *types) {
                if (type == ewmh._NET_WM_WINDOW_TYPE_DOCK || type == ewmh._NET_WM_WINDOW_TYPE_DESKTOP) {
                    skip = true;
                } else if (type == ewmh._NET_WM_WINDOW_TYPE_NORMAL || type == ewmh._NET_WM_WINDOW_TYPE_DIALOG) {
                    layer = 0;
                } else if (type == ewmh._NET_WM_WINDOW_TYPE_UTILITY || type == ewmh._NET_WM_WINDOW_TYPE_TOOLBAR ||
                           type == ewmh._NET_WM_WINDOW_TYPE_MENU || type == ewmh._NET_WM_WINDOW_TYPE_SPLASH ||
                           type == ewmh._NET_WM_WINDOW_TYPE_NOTIFICATION) {
                    layer = kFloatingLayer;
                } else {
                    // Passes over the break below, so an unknown type followed by UTILITY still
                    // gives kFloatingLayer. A window with no known type stays on layer 0.
                    continue;
                }
                break;
            }
        }
        if (skip) continue;
        // Comes after the type so that it can raise an ordinary window too; it never lowers one.
        if (contains(states, ewmh._NET_WM_STATE_ABOVE)) layer = kFloatingLayer;

        const bool hidden = contains(states, ewmh._NET_WM_STATE_HIDDEN) ||
                            (wmState && !wmState->empty() && (*wmState)[0] == kIconicState);
        // A window counts as being on the current desktop when either number is unknown, or when
        // its own is 0xFFFFFFFF, the EWMH value for all desktops. The empty checks must come
        // before the element reads.
        const bool onDesktop = !desktop || desktop->empty() || (*desktop)[0] == 0xFFFFFFFFu || !currentDesktop ||
                               currentDesktop->empty() || (*desktop)[0] == (*currentDesktop)[0];
        const bool onScreen = attributes->map_state == XCB_MAP_STATE_VIEWABLE && !hidden && onDesktop;
        if (onScreenOnly && !onScreen) continue;

        // The client area's place on the root, grown by the frame the window manager drew.
        double left = 0, right = 0, top = 0, bottom = 0;
        // The property's order is left, right, top, bottom. Anything but four values leaves the
        // margins at zero, and the bounds are then the client area alone.
        if (extents && extents->size() == 4) {
            left = (*extents)[0];
            right = (*extents)[1];
            top = (*extents)[2];
            bottom = (*extents)[3];
        }
        WindowInfo info;
        // This is 0 when the workspace does not know the window or its process; the window is
        // listed all the same.
        info.ownerPID = workspace_.processOf(ids[i]);
        info.layer = layer;
        // A client area of 800 by 600 at (105, 130) with margins 5, 5, 30, 5 gives {100, 100, 810,
        // 635}.
        info.bounds = Rect{static_cast<double>(origin->dst_x) - left, static_cast<double>(origin->dst_y) - top,
                           geometry->width + left + right, geometry->height + top + bottom};
        info.isOnScreen = onScreen;
        result.push_back(info);
    }
    x_.drainLater();
    // A connection lost midway makes the remaining replies fail, which looks like windows that are
    // gone, so the partial list is dropped.
    if (!x_.isAlive()) return std::nullopt;
    return result;
}

std::vector<ScreenInfo> X11WindowServer::screens() const {
    if (!x_.isAlive()) return {};
    auto& ewmh = x_.ewmh();
    auto* c = x_.xcb();
    auto workAreaCookie = x_.requestProperty(x_.root(), ewmh._NET_WORKAREA, 4 * 64);
    auto desktopCookie = x_.requestProperty(x_.root(), ewmh._NET_CURRENT_DESKTOP, 1);
    std::vector<Rect> frames;
    std::size_t primary = 0;
    bool hasPrimary = false;
    if (x_.hasRandrMonitors) {
        xcb_generic_error_t* error = nullptr;
        auto reply = take(xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, x_.root(), 1), &error), error);
        if (reply) {
            for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem;
                 xcb_randr_monitor_info_next(&it)) {
                if (it.data->primary && !hasPrimary) {
                    // The size before the push is the index this monitor is about to get. The
                    // first one marked primary wins.
                    primary = frames.size();
                    hasPrimary = true;
                }
                frames.push_back(Rect{static_cast<double>(it.data->x), static_cast<double>(it.data->y),
                                      static_cast<double>(it.data->width), static_cast<double>(it.data->height)});
            }
        }
    }
    // Without RandR monitors the whole root is one screen. This also keeps frames from being
    // empty, which the rotation below relies on.
    if (frames.empty())
        frames.push_back(Rect{0, 0, static_cast<double>(x_.rootWidth()), static_cast<double>(x_.rootHeight())});
    if (!hasPrimary) {
        // No monitor marked primary (Xvfb marks none): the one at the origin leads.
        for (std::size_t i = 0; i < frames.size(); ++i)
            if (frames[i].x == 0 && frames[i].y == 0) {
                primary = i;
                break;
            }
    }
    // Moves the primary to the front and keeps the order of the others: with primary 2, A B C D
    // becomes C A B D.
    std::rotate(frames.begin(), frames.begin() + static_cast<std::ptrdiff_t>(primary),
                frames.begin() + static_cast<std::ptrdiff_t>(primary) + 1);

    auto workAreas = x_.values32(workAreaCookie);
    auto desktop = x_.values32(desktopCookie);
    std::optional<Rect> workArea;
    if (workAreas && workAreas->size() >= 4) {
        std::size_t index = desktop && !desktop->empty() ? (*desktop)[0] : 0;
        // The property holds four values per desktop. Desktop 2 needs 12 values; if only 8 are
        // there, the first desktop's area is used, which the size check above guarantees.
        if ((index + 1) * 4 > workAreas->size()) index = 0;
        const auto* v = workAreas->data() + index * 4;
        workArea = Rect{static_cast<double>(v[0]), static_cast<double>(v[1]), static_cast<double>(v[2]),
                        static_cast<double>(v[3])};
    }
    std::vector<ScreenInfo> result;
    for (const auto& frame : frames) {
        ScreenInfo screen{frame, frame};
        // One work area spans all monitors, so each takes its own share: {0, 30, 3840, 1050}
        // leaves {1920, 30, 1920, 1050} of a 1920 by 1080 monitor at x 1920. Without a work area
        // the whole frame stays visible.
        if (workArea) screen.visibleFrame = intersection(frame, *workArea);
        result.push_back(screen);
    }
    // Frames made up from the fallback after a lost connection must not pass for real screens.
    if (!x_.isAlive()) return {};
    return result;
}

std::optional<Point> X11WindowServer::mouseLocation() const {
    if (!x_.isAlive()) return std::nullopt;
    xcb_generic_error_t* error = nullptr;
    auto reply = take(xcb_query_pointer_reply(x_.xcb(), xcb_query_pointer(x_.xcb(), x_.root()), &error), error);
    x_.drainLater();
    if (!reply) return std::nullopt;
    // Root coordinates, the same space as the window bounds and screen frames above, so they can
    // be compared directly.
    return Point{static_cast<double>(reply->root_x), static_cast<double>(reply->root_y)};
}

} // namespace platform::linux_backend
