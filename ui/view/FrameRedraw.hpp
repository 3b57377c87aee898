#pragma once
// Views that change with time on their own (a light drawn by shaders) ask their window for
// frames from inside their drawing. The window draws them again on its frame clock, no sooner
// than the interval asked for, and not at all while the clock is paused (window hidden).

#include "ui/draw/DisplayList.hpp"

#include <functional>
#include <utility>
#include <vector>

namespace ui {

struct Element;

class FrameRedraw {
public:
    // Whether a window's content is being drawn on this thread right now.
    static bool isDrawing();
    // The frame clock's time of the frame being drawn (0 outside a drawing).
    static double frameTime();
    // Draw the window again, at least `minimumInterval` seconds after this frame.
    static void after(double minimumInterval);
    // At least `minimumInterval` seconds after this frame, run `tick` with that frame's time
    // instead of drawing the window again: a view that steps on the frame clock but changes what
    // it shows only later (a light whose frame arrives afterwards) asks for the drawing then,
    // through `requester()`. Asked from within the tick (or a light laid in through
    // `liveReplacer()` there), the frame the tick runs on shows it, and no other frame is asked for.
    static void tickAfter(double minimumInterval, std::function<void(double frameTime)> tick);
    // A callback that asks the window being drawn for one more frame later (from a run-loop
    // task, say), drawn in full even before a time another view asked for: what the caller
    // shows has changed. It does nothing once that window's content has gone. Empty outside a
    // drawing.
    static std::function<void()> requester();
    // Like `requester()`, for a view that draws a layer moving on its own (`Layer::animates`):
    // its content in the last drawing, `before`, is now `after`. While nothing else changed, the
    // window lays `after` in place and paints that layer alone, without drawing its views again;
    // otherwise it draws everything. Empty outside a drawing.
    using LiveReplacer = std::function<void(DisplayList before, DisplayList after)>;
    static LiveReplacer liveReplacer();

    // Around the drawing of a view that can be drawn again without the rest of its window (a
    // canvas, whose drawing is the content of one layer): the frames it asks for are its own, so
    // that the window may draw it alone on them, laying its new drawing where the last one was.
    class Alone {
    public:
        explicit Alone(const Element& element);
        ~Alone();
        Alone(const Alone&) = delete;
        Alone& operator=(const Alone&) = delete;
        // Its drawing, now in the layer the window's drawing holds (nothing drawn: none).
        void drew(const Layer* layer);

    private:
        const Element* element_;
        Alone* outer_;
        bool asked_ = false;
        bool told_ = false;
        friend class FrameRedraw;
    };

    // Around the drawing of views whose drawing is also kept elsewhere. A shadow's mask is drawn
    // with every frame: none of them is drawn alone, which would leave the copy behind. What a
    // view keeps to show as it leaves is shown only once the views change: they may be drawn
    // alone, and the window draws them whole before its views change, to bring the copy up to date.
    class Copied {
    public:
        enum class Until { drawn, viewsChange };
        explicit Copied(Until until);
        ~Copied();
        Copied(const Copied&) = delete;
        Copied& operator=(const Copied&) = delete;

    private:
        Until until_;
    };

    // Used by window contents around their drawing.
    struct Scope {
        Scope(double time, const std::function<void()>& request, const LiveReplacer* replace = nullptr);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        // The earliest time asked for by the views drawn in the scope, or none.
        bool wanted = false;
        double due = 0;
        // The ticks asked for, each with its time.
        std::vector<std::pair<double, std::function<void(double)>>> ticks;
        // The views that asked for the drawing from within Alone, each with the content of its
        // layer as drawn (where the content's commands are, which stays so as the drawing is
        // moved into the window's, and how many), and whether only they asked.
        struct Drawn {
            const Element* element;
            const Command* first;
            std::size_t count;
        };
        std::vector<Drawn> alone;
        bool onlyAlone = true;
        // Whether a drawing of one of them is also kept until the views change.
        bool keptElsewhere = false;

    private:
        Scope* outer_;
        double time_;
        const std::function<void()>* request_;
        const LiveReplacer* replace_;
        friend class FrameRedraw;
    };
};

} // namespace ui
