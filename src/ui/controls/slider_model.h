#pragma once
// The slider's arithmetic in twips, without any widget: where the thumb sits for a value, and
// which value a press or drag gives.  The widget converts pixels to twips (15 per pixel) and
// paints; everything that decides a number lives here.

#include <optional>

namespace qrv47::ui {

inline constexpr int kTwipsPerPixel = 15;

// Rounds to the nearest whole number, halves to the even neighbour.
int round_half_even(double x);

class SliderModel {
public:
    enum Orientation { Horizontal = 0, Vertical = 1 };

    // A new slider: 0 to 100 at 50, a 315-twip thumb, horizontal.
    SliderModel() = default;

    int minimum() const { return min_; }
    int maximum() const { return max_; }
    // Value at the right (horizontal) or top (vertical) end is the maximum.
    int value() const;
    int slider_width() const { return thumb_; }
    int orientation() const { return orientation_; }
    // Stored position: the value measured from the left or top end.
    int position() const { return position_; }

    // The setters ignore what would break the invariants (Min below Max, the thumb shorter
    // than the track).  set_value clamps; it always counts as a change.
    void set_minimum(int m);
    void set_maximum(int m);
    void set_value(int v);
    void set_slider_width(int t);
    void set_orientation(int o);
    // Saved properties are taken as they are, without the setters' checks.
    void load(int min, int max, int position, int slider_width);

    // The control's size in twips; the track runs along its width (horizontal) or height.
    void set_size(int width, int height);
    int track_length() const { return orientation_ == Vertical ? height_ : width_; }

    // Leading edge of the thumb along the track.  With Min = Max it stays where it was.
    int thumb_edge() const { return edge_; }

    // A press on the track (or a drag step of the thumb) at p twips along the axis: the thumb
    // moves in steps of 15 twips and the position follows.  With Min = Max the position is
    // left as it is (there is no scale to read it from).
    void press(double p);
    // Whether p falls on the thumb (a press there only starts a drag).
    bool on_thumb(double p) const { return p >= edge_ && p < edge_ + thumb_; }

private:
    void place_thumb();

    int min_ = 0;
    int max_ = 100;
    int position_ = 50;
    int thumb_ = 315;
    int orientation_ = Horizontal;
    int width_ = 0;
    int height_ = 0;
    int edge_ = 0;
};

}  // namespace qrv47::ui
