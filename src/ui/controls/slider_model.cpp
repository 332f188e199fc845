/*
 * Twip arithmetic of the slider. position_ holds the value counted from the left or top end. After
 * each setter, place_thumb derives edge_, the thumb's leading edge, from position_. press does the
 * reverse: it sets edge_ directly and reads position_ back from it.
 */
#include "ui/controls/slider_model.h"

#include <cmath>

namespace qrv47::ui {

int round_half_even(double x) {
    return static_cast<int>(std::nearbyint(x));
}

int SliderModel::value() const {
    // A vertical slider flips the axis: with a range of 0 to 100, a position of 30 from the top
    // reads as the value 70.
    return orientation_ == Vertical ? min_ + max_ - position_ : position_;
}

void SliderModel::place_thumb() {
    if (max_ == min_) return;
    const double room = track_length() - thumb_;
    // Example: track 1155, thumb 315, range 0 to 100 at position 50 gives 840 * 50 / 100 = 420.
    edge_ = static_cast<int>(room * (position_ - min_) / (max_ - min_));
}

void SliderModel::set_minimum(int m) {
    if (m >= max_) return;
    min_ = m;
    if (position_ < m) position_ = m;
    place_thumb();
}

void SliderModel::set_maximum(int m) {
    if (m <= min_) return;
    max_ = m;
    if (position_ > m) position_ = m;
    place_thumb();
}

void SliderModel::set_value(int v) {
    if (v < min_) v = min_;
    if (v > max_) v = max_;
    position_ = orientation_ == Vertical ? min_ + max_ - v : v;
    place_thumb();
}

void SliderModel::set_slider_width(int t) {
    const bool fits =
        (orientation_ == Vertical && height_ > t) || (orientation_ == Horizontal && width_ > t);
    if (!fits) return;
    thumb_ = t;
    place_thumb();
}

void SliderModel::set_orientation(int o) {
    orientation_ = o;
    // Checks the thumb against the new axis; a thumb too long for that axis keeps its old width.
    set_slider_width(thumb_);
    place_thumb();
}

void SliderModel::load(int min, int max, int position, int slider_width) {
    min_ = min;
    max_ = max;
    position_ = position;
    thumb_ = slider_width;
    place_thumb();
}

void SliderModel::set_size(int width, int height) {
    width_ = width;
    height_ = height;
    place_thumb();
}

void SliderModel::press(double p) {
    const int room = track_length() - thumb_;
    int pos = round_half_even(p - thumb_ / 2.0);
    pos = pos / kTwipsPerPixel * kTwipsPerPixel;  // integer division truncates towards zero
    if (pos < 0)
        pos = 0;
    else if (pos > room)
        pos = room;
    edge_ = pos;
    // Without a scale (Min = Max, or a control too short for its thumb) the position stays.
    if (max_ == min_ || room <= 0) return;
    // Example: room 840 over a range of 100 gives a scale of 8.4, so a thumb at pos 420 reads as
    // position 50.
    const float scale = static_cast<float>(room) / static_cast<float>(max_ - min_);
    position_ = min_ + round_half_even(pos / static_cast<double>(scale));
    // Single-precision rounding must not carry the value past either end.
    if (position_ < min_) position_ = min_;
    if (position_ > max_) position_ = max_;
}

}  // namespace qrv47::ui
