#include "ui/qt/host/X11Frames.hpp"

#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>
#include <QWindow>

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace ui::qt {
namespace {

template <typename Reply>
struct Freed {
    Reply* reply;
    ~Freed() { std::free(reply); }
    Reply* operator->() const { return reply; }
    explicit operator bool() const { return reply != nullptr; }
};

// The window's pixels are 32 bits of 0x00RRGGBB in our byte order: our frames go as they are.
bool takesOurPixels(xcb_connection_t* c, xcb_window_t window) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    const bool littleEndian = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    if ((setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) != littleEndian) return false;
    Freed<xcb_get_window_attributes_reply_t> attributes{
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr)};
    Freed<xcb_get_geometry_reply_t> geometry{xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr)};
    if (!attributes || !geometry || geometry->depth != 24) return false;
    bool format = false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == 24) format = f.data->bits_per_pixel == 32 && f.data->scanline_pad == 32;
    if (!format) return false;
    for (auto s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s))
        for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d)) {
            if (d.data->depth != 24) continue;
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                if (v.data->visual_id == attributes->visual)
                    return v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR && v.data->red_mask == 0xFF0000 &&
                           v.data->green_mask == 0x00FF00 && v.data->blue_mask == 0x0000FF;
        }
    return false;
}

} // namespace

xcb_connection_t* ownConnectionTo(std::uint32_t window) {
    xcb_connection_t* own = xcb_connect(nullptr, nullptr);
    if (!own) return nullptr;
    bool ours = false;
    if (!xcb_connection_has_error(own)) {
        // Not handed to the programs the app starts.
        const int fd = xcb_get_file_descriptor(own);
        ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
        constexpr std::string_view name = "_NET_WM_PID";
        Freed<xcb_intern_atom_reply_t> atom{xcb_intern_atom_reply(
            own, xcb_intern_atom(own, 1, static_cast<std::uint16_t>(name.size()), name.data()), nullptr)};
        if (atom && atom->atom != XCB_ATOM_NONE) {
            Freed<xcb_get_property_reply_t> pid{xcb_get_property_reply(
                own, xcb_get_property(own, 0, window, atom->atom, XCB_ATOM_CARDINAL, 0, 1), nullptr)};
            ours = pid && pid->format == 32 && xcb_get_property_value_length(pid.reply) == 4 &&
                   *static_cast<const std::uint32_t*>(xcb_get_property_value(pid.reply)) ==
                       static_cast<std::uint32_t>(::getpid());
        }
    }
    if (ours) return own;
    xcb_disconnect(own);
    return nullptr;
}

std::unique_ptr<X11Frames> X11Frames::create(QWindow& window) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* qt = x11 ? x11->connection() : nullptr;
    if (!qt || xcb_connection_has_error(qt)) return nullptr;
    const auto id = static_cast<xcb_window_t>(window.winId());
    std::unique_ptr<X11Frames> frames(new X11Frames);
    frames->qt_ = qt;
    // The frames go through a connection of our own: the answers that say the server has read a
    // frame then wait in its socket until the next frame reads them, where on Qt's connection
    // each one wakes Qt's event reader thread.
    frames->own_ = ownConnectionTo(id);
    xcb_connection_t* c = frames->own_ ? frames->own_ : qt;
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c, &xcb_shm_id);
    if (!shm || !shm->present) return nullptr;
    // Memory handed over as a file: MIT-SHM 1.2.
    Freed<xcb_shm_query_version_reply_t> version{xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr)};
    if (!version || (version->major_version == 1 && version->minor_version < 2)) return nullptr;
    if (!takesOurPixels(c, id)) return nullptr;
    frames->connection_ = c;
    frames->window_ = id;
    frames->gc_ = xcb_generate_id(c);
    const std::uint32_t noExposures = 0;
    xcb_create_gc(c, frames->gc_, id, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    return frames;
}

X11Frames::~X11Frames() {
    if (connection_) {
        releaseImage();
        xcb_free_gc(connection_, gc_);
        xcb_flush(connection_);
    }
    // The server lets go of what was made on our own connection as it closes.
    if (own_) xcb_disconnect(own_);
}

void X11Frames::awaitServer() {
    if (!awaiting_) return;
    awaiting_ = false;
    // Answered as a rule by now: the server reads a frame in a millisecond or two.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus_cookie_t{fence_}, nullptr));
}

void X11Frames::releaseImage() {
    if (awaiting_) xcb_discard_reply(connection_, fence_);
    awaiting_ = false;
    // The server maps the memory on its own: ours goes at once, its own with the segment.
    if (segment_) xcb_shm_detach(connection_, segment_);
    if (memory_) ::munmap(memory_, bytes_);
    segment_ = 0;
    memory_ = nullptr;
    bytes_ = 0;
    image_ = QImage();
}

bool X11Frames::allocate(const QSize& pixels) {
    releaseImage();
    const std::size_t bytes = static_cast<std::size_t>(pixels.width()) * static_cast<std::size_t>(pixels.height()) * 4;
    if (pixels.width() > 0x7FFF || pixels.height() > 0x7FFF || bytes == 0) return false;
    const int fd = ::memfd_create("corve-frame", MFD_CLOEXEC);
    if (fd < 0) return false;
    void* memory = ::ftruncate(fd, static_cast<off_t>(bytes)) == 0
                       ? ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                       : MAP_FAILED;
    if (memory == MAP_FAILED) {
        ::close(fd);
        return false;
    }
    // The connection closes the file once it has handed it over.
    const xcb_shm_seg_t segment = xcb_generate_id(connection_);
    if (xcb_generic_error_t* error =
            xcb_request_check(connection_, xcb_shm_attach_fd_checked(connection_, segment, fd, 1))) {
        std::free(error);
        ::munmap(memory, bytes);
        return false;
    }
    segment_ = segment;
    memory_ = memory;
    bytes_ = bytes;
    // Premultiplied as Qt's backing store hands an opaque window's image: the same pixels painted.
    image_ = QImage(static_cast<uchar*>(memory_), pixels.width(), pixels.height(), pixels.width() * 4,
                    QImage::Format_ARGB32_Premultiplied);
    return true;
}

QImage* X11Frames::begin(const QSize& pixels, bool& kept) {
    kept = false;
    if (xcb_connection_has_error(connection_)) return nullptr;
    QImage* image = &image_;
    if (image_.size() != pixels) {
        // A window resized by hand changes size on every frame: memory that fits, and is not more
        // than twice what is needed, is taken as it is, without asking the server to map more.
        const std::size_t bytes = static_cast<std::size_t>(std::max(pixels.width(), 0)) *
                                  static_cast<std::size_t>(std::max(pixels.height(), 0)) * 4;
        if (memory_ && bytes > bytes_ / 2 && bytes <= bytes_ && pixels.width() <= 0x7FFF && pixels.height() <= 0x7FFF) {
            awaitServer();
            image_ = QImage(static_cast<uchar*>(memory_), pixels.width(), pixels.height(), pixels.width() * 4,
                            QImage::Format_ARGB32_Premultiplied);
        } else if (!allocate(pixels)) {
            image = nullptr;
        }
    } else {
        awaitServer();
        kept = true;
    }
    // Nothing but errors comes as an event on our own connection (a window gone under a frame):
    // what reading the answers brought in is let go, so that none piles up.
    if (own_)
        while (xcb_generic_event_t* event = xcb_poll_for_queued_event(own_)) std::free(event);
    return image;
}

void X11Frames::show(const QRect& area) {
    const QRect rect = area.intersected(image_.rect());
    if (rect.isEmpty()) return;
    // Also a small change (a rolling figure's column) goes from shared memory: through the
    // connection it would be copied twice and could fill the socket, which waits for the server.
    xcb_shm_put_image(connection_, window_, gc_, static_cast<std::uint16_t>(image_.width()),
                      static_cast<std::uint16_t>(image_.height()), static_cast<std::uint16_t>(rect.left()),
                      static_cast<std::uint16_t>(rect.top()), static_cast<std::uint16_t>(rect.width()),
                      static_cast<std::uint16_t>(rect.height()), static_cast<std::int16_t>(rect.left()),
                      static_cast<std::int16_t>(rect.top()), 24, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment_, 0);
    // Answered once the server has read the image; awaited before the image is painted again.
    if (awaiting_) xcb_discard_reply(connection_, fence_);
    fence_ = xcb_get_input_focus(connection_).sequence;
    awaiting_ = true;
    // What Qt asked of the window before (a new size) goes first.
    if (own_) xcb_flush(qt_);
    xcb_flush(connection_);
}

} // namespace ui::qt
