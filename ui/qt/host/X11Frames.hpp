#pragma once
// A window's frames shown on an X server from a shared-memory image of our own, without a round
// trip to the server before each frame. Qt's backing store asks the server, before every paint,
// whether it has read the last frame, and waits for the answer: two threads woken for nothing on
// every frame of a light. Here that question goes out with the frame itself, on a connection of our
// own that no thread of Qt's waits on: its answer wakes nobody and has long arrived when the next
// frame is painted.

#include <QImage>
#include <QRect>
#include <QSize>

#include <cstddef>
#include <cstdint>
#include <memory>

class QWindow;
struct xcb_connection_t;

namespace ui::qt {

// A connection of our own to the server that shows `window`, or none. Its server is the one
// $DISPLAY names, as Qt's by default; it is taken only where that window is there and names this
// process as its owner (Qt sets that on every window it makes). Not handed to programs we start.
xcb_connection_t* ownConnectionTo(std::uint32_t window);

class X11Frames {
public:
    // None when the window is not on X11, its pixels are not 32-bit true colour without alpha in
    // our byte order, or the server cannot share memory with us (another machine's server).
    static std::unique_ptr<X11Frames> create(QWindow& window);
    ~X11Frames();
    X11Frames(const X11Frames&) = delete;
    X11Frames& operator=(const X11Frames&) = delete;

    // The image to paint the next frame into, `pixels` in size; once the server has read the last
    // frame shared with it. `kept` says whether it still holds the last frame shown (not after a
    // new size). None when no image of that size could be shared.
    QImage* begin(const QSize& pixels, bool& kept);
    // Shows `area` (pixels) of the image in the window, at the same place.
    void show(const QRect& area);
    std::size_t keptBytes() const { return bytes_; }
    const QImage& image() const { return image_; }
    // The X window shown in.
    std::uint32_t windowId() const { return window_; }

private:
    X11Frames() = default;
    bool allocate(const QSize& pixels);
    void releaseImage();
    void awaitServer();

    // The connection frames go through: our own, else Qt's.
    xcb_connection_t* connection_ = nullptr;
    xcb_connection_t* qt_ = nullptr;
    xcb_connection_t* own_ = nullptr;
    std::uint32_t window_ = 0;
    std::uint32_t gc_ = 0;
    std::uint32_t segment_ = 0; // the shared image on the server's side (0: none)
    void* memory_ = nullptr;
    std::size_t bytes_ = 0;
    QImage image_;
    // The request after the last frame shown: its answer says the server is done with the image.
    bool awaiting_ = false;
    unsigned int fence_ = 0;
};

} // namespace ui::qt
