#pragma once
// A view tree as a window's content: the tree is rebuilt when its state changes, drawn through
// a presentation so that changes animate, and its interactive places take the window's input.

#include "ui/access/Accessibility.hpp"
#include "ui/input/InputRouter.hpp"
#include "ui/motion/Presentation.hpp"
#include "ui/view/FrameRedraw.hpp"
#include "ui/view/ViewHost.hpp"
#include "ui/view/WindowHosting.hpp"

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ui {

namespace detail {
class ImplicitAnimationNode;
}

class ViewWindowContent : public WindowContent {
public:
    explicit ViewWindowContent(View root, Environment environment = {});
    ~ViewWindowContent() override;
    ViewWindowContent(const ViewWindowContent&) = delete;
    ViewWindowContent& operator=(const ViewWindowContent&) = delete;

    ViewHost& host() { return host_; }
    InputRouter& router() { return router_; }
    Presentation& presentation() { return presentation_; }

    DisplayList draw(Size size, double time) override;
    // The last drawing itself while it is kept for the next frame (until the next call).
    const DisplayList& drawing(Size size, double time, DisplayList& fresh) override;
    std::optional<std::vector<LayerPath>> keptChanges() const override { return keptChanges_; }
    // While only a light's frames change: each new one laid into the last drawing.
    std::optional<LiveUpdate> liveUpdate(Size size, double time) override;
    // Also while a view asked to be drawn again (ui/view/FrameRedraw.hpp).
    bool isAnimating(double time) const override { return presentation_.isAnimating(time) || redrawWanted_; }
    std::optional<double> nextFrameTime(double time) const override {
        if (presentation_.isAnimating(time) || !redrawWanted_) return std::nullopt;
        return redrawDue_;
    }
    bool pointer(const PointerEvent& event) override;
    KeyResult key(const KeyEvent& event) override;
    // Scrolls the innermost scroll view under the pointer that can still move that way.
    bool scroll(const ScrollEvent& event) override;
    void environmentChanged(const WindowEnvironment& environment) override;
    std::optional<Size> preferredSize(double width) override;
    void composing(const std::string& text) override { router_.composing(text); }
    void commitText(const std::string& text) override { router_.commitText(text); }

    // What a screen reader finds in the latest drawing.
    AccessibilityElement accessibility() const override;

private:
    void presentFrames(bool rebuilt);
    // The walk of presentFrames: the views in the order met, their keys and laid-out frames.
    void collectShown(Element& e);
    bool sameShown(const Element& e, std::size_t& next) const;
    void showFrames(Element& e, std::size_t& next);
    // How many times `identity` was met before in this walk.
    std::uint64_t occurrence(std::uint64_t identity);
    void forgetSpentTransaction();
    // Runs the ticks due by `time`; the next time anything is due follows.
    void runTicks(double time);
    void scheduleRedraw();
    // Lays the light's pending content into the last drawing; false (and a full drawing asked
    // for) when that drawing no longer shows what the light replaces.
    bool applyLive();
    // Where the views that asked for the drawing alone (FrameRedraw::Alone) put theirs in `list`;
    // none unless every one of them is found.
    void locateAlone(const DisplayList& list, const std::vector<FrameRedraw::Scope::Drawn>& drawn);
    // Draws those views again into the last drawing, leaving the rest of it as it is; false
    // when the frame must be drawn whole.
    bool redrawAlone(double time);

    ViewHost host_;
    // The views of the latest update in the order the walk meets them (depth first), with the
    // key their frame is presented under and the frame they were laid out at.
    struct Shown {
        Element* element;
        const detail::ImplicitAnimationNode* own; // the view's own animation, if it has one
        std::uint64_t key;
        Rect target;
        bool hasTarget;
    };
    std::vector<Shown> shown_;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> counts_; // identities met in a walk, with their count
    std::size_t countsUsed_ = 0;
    Environment environment_;
    InputRouter router_;
    Presentation presentation_;
    std::optional<std::uint64_t> modal_; // the sheet or alert holding the input, if any
    Transaction pending_;
    bool hasPending_ = false;
    // While the host updates within draw(): the transaction that update runs under.
    std::optional<Transaction> updatingUnder_;

    // Views drawn again on the frame clock: until their interval is up, frames that change
    // nothing else repeat the last drawing.
    std::shared_ptr<ViewWindowContent*> self_;
    std::function<void()> requestFrame_;
    FrameRedraw::LiveReplacer replaceLive_;
    std::optional<std::pair<DisplayList, DisplayList>> livePending_; // before, after
    bool redrawWanted_ = false;                                      // a drawing or a tick is due at redrawDue_
    bool redrawAsked_ = false;
    double redrawDue_ = 0;
    bool drawWanted_ = false; // a view asked for a drawing at drawDue_
    double drawDue_ = 0;
    std::vector<std::pair<double, std::function<void(double)>>> ticks_;
    bool stepping_ = false; // the due ticks run: what they ask for, this frame shows
    bool lastMoved_ = true;
    Size lastSize_;
    DisplayList last_;
    bool lastKept_ = false; // last_ holds the last drawing
    // Since drawing() last handed last_ over (none: it did not, or a drawing was made anew since):
    // the layers of last_ whose content was laid in or drawn again; and what the call that handed
    // it over last found so.
    std::optional<std::vector<LayerPath>> changedSince_;
    std::optional<std::vector<LayerPath>> keptChanges_;
    const DisplayList& keptDrawing(Size size, double time, DisplayList& fresh);
    // The views that alone asked for the next drawing, and the path of command indices to the
    // layer holding what each drew in last_.
    struct AloneView {
        const Element* element;
        std::vector<std::size_t> path;
    };
    std::vector<AloneView> alone_;
    bool aloneKept_ = false; // what they draw is also kept to show as they leave
    bool keptStale_ = false; // and they were drawn alone since the last whole drawing
};

} // namespace ui
