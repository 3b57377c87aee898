#pragma once
// A canvas drawn from values that animate, as PathShape(data, path) is for shapes. The canvas
// hands its drawing the value as on screen: when `value` changes under an animation, the
// drawing gets the in-between values (gradient stops, shadow layers by position, surplus ones
// faded) read through the presentation, keyed by the canvas's identity. Any type with
// ui::Animatable<T> (numbers, colours, lists of them, records that specialise it) serves.

#include "ui/motion/Presentation.hpp"
#include "ui/view/Views.hpp"

#include <cstdint>
#include <functional>
#include <utility>

namespace ui {

namespace detail {
// A canvas whose drawing also gets the identity of its element.
View identifiedCanvas(std::function<void(CanvasContext&, std::uint64_t identity)> draw);
} // namespace detail

template <AnimatableValue T>
View AnimatableCanvas(T value, std::function<void(CanvasContext&, const T&)> draw) {
    return detail::identifiedCanvas(
        [value = std::move(value), draw = std::move(draw)](CanvasContext& ctx, std::uint64_t identity) {
            if (draw) draw(ctx, presented(identity, Presentation::shapeData, value));
        });
}

} // namespace ui
