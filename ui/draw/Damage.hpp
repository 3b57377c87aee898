#pragma once
// Where two drawings of the same surface differ, so that a window repaints only what changed:
// a countdown's digits, or the light behind a card, and not the whole window.

#include "ui/draw/DisplayList.hpp"

#include <optional>
#include <utility>
#include <vector>

namespace ui {

// The part of the surface (in the lists' own space) that painting `after` instead of `before`
// can change, or none when both paint the same. It may be larger than the pixels that really
// change, never smaller: a blur widens what changes beneath it, and a frosted layer whose
// backdrop changed is repainted whole.
std::optional<Rect> changedBounds(const DisplayList& before, const DisplayList& after);

// changedBounds(shown, next), bringing `shown` to `next` on the way: only what differs is copied
// (a frame in which a few views were drawn again, a countdown's digits, copies their commands and
// not the whole drawing), and what stays keeps its memory.
std::optional<Rect> takeChanges(DisplayList& shown, const DisplayList& next);

// takeChanges(shown, next) for a `next` known to differ from `shown` only in the content of the
// layers at `sites` (the layers on the way there and the layers themselves with the same effects in
// both): only there are they compared, which gives the same answer. Should the sites not lead to
// such layers in both, the lists are compared whole.
std::optional<Rect> takeChanges(DisplayList& shown, const DisplayList& next, const std::vector<LayerPath>& sites);

// The same between lists of different shapes that hold the same layers at different places: each
// site is its layer's path in `shown` and in `next`. What lies around the layers is not looked at;
// the changes reach `shown` and, for frosted layers, are widened by those of `shown` as it ends.
// None (and `shown` left as it was) when a site does not lead to layers of the same effects in both.
struct ChangedSites {
    std::optional<Rect> changed;
};
std::optional<ChangedSites> takeChangesAt(DisplayList& shown, const DisplayList& next,
                                          const std::vector<std::pair<LayerPath, LayerPath>>& sites);

} // namespace ui
