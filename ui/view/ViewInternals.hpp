#pragma once
// Shared by the view engine's sources; not for users of ui.

#include "ui/text/TextLayout.hpp"
#include "ui/view/Layout.hpp"
#include "ui/view/Views.hpp"

namespace ui::detail {

// The resolver of the update in progress; views built during layout resolve through it.
Resolver* activeResolver();
void setActiveResolver(Resolver* resolver);

// Moves a laid-out scroll view by `delta` (points, along its axis), held within its content.
bool scrollBy(Element& scrollView, Point delta);

// The clip an element puts on what it draws inside it (a scroll view's frame, a clip shape), in
// window points; input follows it. Nothing for elements that draw their content unclipped.
std::optional<Path> inputClip(const Element& element);
// Whether an element draws none of its content (a hidden view): nothing inside it takes the pointer.
bool hidesContent(const Element& element);

// Several elements where one is needed become the children of one implicit stack.
std::unique_ptr<Element> single(Elements elements, const Scope& scope, bool layered);

std::unique_ptr<Element> makeElement(ViewKind kind, const Scope& scope, const std::shared_ptr<const Node>& self);

struct TextData {
    std::vector<TextAttributes> runs;
    TextOptions options;
    std::string content; // the whole text as set, before truncation
    struct Entry {
        std::optional<double> width, height;
        bool withRuns = false;
        std::shared_ptr<const TextLayoutResult> result;
    };
    std::vector<Entry> layouts; // recent layouts by proposal
    std::shared_ptr<const TextLayoutResult> placed;
    // Measuring needs only the geometry; placing needs the runs to draw.
    const std::shared_ptr<const TextLayoutResult>& layout(std::optional<double> width, std::optional<double> height,
                                                          bool withRuns = false);
};

} // namespace ui::detail
