#pragma once
// Where two drawings of the same surface differ, so that a window repaints only what changed:
// a countdown's digits, or the light behind a card, and not the whole window.

#include "ui/draw/DisplayList.hpp"

#include <optional>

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

} // namespace ui
