#include <gtest/gtest.h>

#include "ui/controls/slider_model.h"

namespace qrv47::ui {
namespace {

// The contrast slider as the window holds it: 1 to 8 on a 1155-twip track, 150-twip thumb.
SliderModel contrast_slider() {
    SliderModel s;
    s.set_size(1155, 300);
    s.set_maximum(8);
    s.set_minimum(1);
    s.set_slider_width(150);
    s.set_value(4);
    return s;
}

TEST(SliderModel, PressMovesTheThumbInStepsOf15TwipsAndReadsTheValue) {
    struct Case {
        double press;
        int edge;
        int value;
    };
    const Case cases[] = {
        {700, 615, 5},   {100, 15, 1}, {0, 0, 1},    {75, 0, 1},   {1100, 1005, 8},
        {5000, 1005, 8}, {-40, 0, 1},  {104, 15, 1}, {105, 30, 1}, {381, 300, 3},
    };
    for (const Case& c : cases) {
        SliderModel s = contrast_slider();
        s.press(c.press);
        EXPECT_EQ(s.thumb_edge(), c.edge) << "press at " << c.press;
        EXPECT_EQ(s.thumb_edge() % 15, 0);
        EXPECT_EQ(s.value(), c.value) << "press at " << c.press;
    }
}

TEST(SliderModel, EveryValuePlacesTheThumbAlongTheTrack) {
    SliderModel s = contrast_slider();
    for (int v = 1; v <= 8; ++v) {
        s.set_value(v);
        EXPECT_EQ(s.thumb_edge(), static_cast<int>(1005.0 * (v - 1) / 7)) << v;
        // A press on the thumb's centre gives the same value back.
        s.press(s.thumb_edge() + 75);
        EXPECT_EQ(s.value(), v);
    }
}

TEST(SliderModel, SettersKeepTheInvariants) {
    SliderModel s = contrast_slider();
    s.set_value(0);
    EXPECT_EQ(s.value(), 1);
    s.set_value(99);
    EXPECT_EQ(s.value(), 8);

    s.set_maximum(1);  // not above Min
    s.set_maximum(0);
    s.set_minimum(8);  // not below Max
    s.set_minimum(9);
    EXPECT_EQ(s.minimum(), 1);
    EXPECT_EQ(s.maximum(), 8);

    s.set_value(7);
    s.set_maximum(5);  // lowering Max below the value pulls the value down
    EXPECT_EQ(s.value(), 5);
    s.set_minimum(-3);
    s.set_value(-1);
    s.set_minimum(0);  // raising Min above the value pulls it up
    EXPECT_EQ(s.value(), 0);

    s.set_slider_width(1155);  // not shorter than the track
    s.set_slider_width(2000);
    EXPECT_EQ(s.slider_width(), 150);
    s.set_slider_width(300);
    EXPECT_EQ(s.slider_width(), 300);
}

TEST(SliderModel, VerticalReadsMaxAtTheTop) {
    SliderModel s;
    s.set_size(300, 1155);
    s.set_orientation(SliderModel::Vertical);
    s.set_slider_width(150);
    s.set_maximum(8);
    s.set_minimum(1);
    s.set_value(8);
    EXPECT_EQ(s.value(), 8);
    EXPECT_EQ(s.thumb_edge(), 0);
    s.set_value(1);
    EXPECT_EQ(s.thumb_edge(), 1005);
    s.press(100);  // near the top
    EXPECT_EQ(s.value(), 8);
    // A thumb as long as the control's width no longer fits once the track runs downwards.
    s.set_slider_width(1155);
    EXPECT_EQ(s.slider_width(), 150);
}

TEST(SliderModel, EqualMinAndMaxLeaveThumbAndValueAlone) {
    SliderModel s;
    s.set_size(1155, 300);
    s.load(3, 3, 3, 150);  // as saved properties may hold
    const int edge = s.thumb_edge();
    s.set_value(3);
    EXPECT_EQ(s.thumb_edge(), edge);
    s.press(700);
    EXPECT_EQ(s.value(), 3);
}

TEST(SliderModel, RoundsHalvesToEven) {
    EXPECT_EQ(round_half_even(2.5), 2);
    EXPECT_EQ(round_half_even(3.5), 4);
    EXPECT_EQ(round_half_even(-0.5), 0);
    EXPECT_EQ(round_half_even(1.4999), 1);
}

}  // namespace
}  // namespace qrv47::ui
