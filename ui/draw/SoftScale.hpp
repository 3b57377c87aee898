#pragma once
// A soft picture (a light's glow) drawn at fewer pixels than it is shown at, brought up to its
// size: bilinear between pixel centres, and carried on in a straight line over the outer half
// pixel, where plain clamping would flatten a glow that runs into the edge. The pixels are
// premultiplied: where the outer half pixel was carried on, no colour ends up above its alpha.

#include "ui/draw/Paint.hpp"

#include <cstdint>
#include <vector>

namespace ui {

// Made a row at a time, so that a renderer lays each row on while it is hot and no picture of
// the full size is kept.
class SoftScaleUp {
public:
    // `source` (which must outlive this) brought to `width` × `height`, of which only the columns
    // from `left` up to `right` are asked for.
    SoftScaleUp(const Bitmap& source, int width, int height, int left, int right);
    SoftScaleUp(const Bitmap& source, int width, int height) : SoftScaleUp(source, width, height, 0, width) {}

    // The same as made anew from these, keeping what does not depend on the source's pixels when
    // its size and the rest are as before (a light's next frame): its taps and its buffers.
    void reset(const Bitmap& source, int width, int height, int left, int right);

    // Nothing to make: no source or no size.
    bool isEmpty() const { return left_ >= right_ || height_ <= 0; }
    // The columns from `from` up to `to` (within those asked for) of row `y` into `out`. Rows asked
    // for from the top down cost least: each row of the source is then widened once.
    void row(int y, int from, int to, std::uint32_t* out);

private:
    // For one place along an axis: the first of the two samples it lies between and the weight of
    // the second, in 256ths (below 0 or above 256 beyond the outer centres).
    struct Tap {
        int first;
        int weight;
    };
    static std::vector<Tap> taps(int from, int to, int begin, int end);
    static bool outer(const Tap& t) { return t.weight < 0 || t.weight > 256; }
    // A row of the source across the columns asked for, each channel in 256ths of a level.
    const std::int32_t* widened(int sourceRow);

    const Bitmap* source_;
    // What it was made from, but the source's pixels: the source's size and the size and columns
    // asked for.
    int asked_[6] = {};
    int height_ = 0, left_ = 0, right_ = 0;
    std::vector<Tap> down_;
    std::vector<int> firsts_;           // of each column asked for: its first sample
    std::vector<std::int32_t> weights_; // and its weight, in each of its four channels
    std::vector<std::int16_t> weightPairs_; // and (256 − weight, weight) for each of them
    std::vector<int> outerColumns_;
    // Two widened rows (an output row blends two neighbours), held by the parity of their row.
    std::vector<std::int32_t> widened_;
    int held_[2] = {-1, -1};
    // Of the columns asked for, those from `innerFrom_` up to `innerTo_` lie between their two
    // samples: their widened levels are 0…65280.
    size_t innerFrom_ = 0, innerTo_ = 0;
    // For the rows between two source rows, the two widened rows of those columns with each
    // channel's pair of levels side by side, as 16-bit words less 32768: each row then costs a
    // multiply-add. Of the pair whose upper row is `pair_`.
    std::vector<std::int16_t> pairs_;
    int pair_[2] = {-1, -1};
};

// The whole picture brought to `width` × `height` (empty when either is).
Bitmap softScaledUp(const Bitmap& source, int width, int height);

} // namespace ui
