#pragma once
// The arithmetic of the picture-faced buttons, apart from any widget so it can be checked
// without a screen.

#include <cstdint>

namespace qrv47::ui {

inline constexpr int kTwipsPerPixel = 15;

// The close button is always 17 x 18 pixels, whatever size its host gives it.
inline constexpr int kCloseWidthTwips = 255;
inline constexpr int kCloseHeightTwips = 270;
inline constexpr int kCloseWidthPixels = kCloseWidthTwips / kTwipsPerPixel;
inline constexpr int kCloseHeightPixels = kCloseHeightTwips / kTwipsPerPixel;

struct Offset {
    int left = 0;
    int top = 0;
    friend bool operator==(Offset a, Offset b) { return a.left == b.left && a.top == b.top; }
};

// Where a caption of the given size sits in the button's inner area: half the spare room,
// rounded half up (towards zero for a caption wider than the button, as the original
// truncation does).
int centred_offset(int inner, int caption);
Offset centred_caption(int inner_width, int inner_height, int caption_width, int caption_height);

// Caption colours of the captioned button, as 0x00BBGGRR like its stored properties.
inline constexpr std::uint32_t kDisabledCaption = 0xC0C0C0;
inline constexpr std::uint32_t kDefaultUpColour = 0xFFFFFF;
inline constexpr std::uint32_t kDefaultDownColour = 0x000000;

// The caption colour for the button's state.
std::uint32_t caption_colour(bool enabled, bool pressed, std::uint32_t up, std::uint32_t down);

}  // namespace qrv47::ui
