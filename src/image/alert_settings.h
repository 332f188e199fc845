#pragma once
// Settings of the "Alerts and Status" page whose encoding is not a plain bit field: alert tone,
// pager menu list, sequential lock-out, out-of-service time, battery gauge, contrast.

#include <array>
#include <cstdint>
#include <optional>

#include "image/pager_image.h"

namespace qrv47 {

// Alert tone (0x0F7): entries "Tone 1".."Tone 4", "Vibration".
inline constexpr int kToneEntries = 5;
std::uint8_t tone_code(int entry);
int tone_entry(std::uint8_t code);  // unknown codes show "Tone 1"

// Pager menu list (0x0C0-0x0C6): seven items, each removable.
inline constexpr int kMenuItems = 7;
using MenuRemoved = std::array<bool, kMenuItems>;
void write_menu(PagerImage& image, const MenuRemoved& removed);
MenuRemoved read_menu_items(const PagerImage& image);

// Sequential lock-out (0x03C bits 0-3): "disable", 30, 60, 120, 175, 240 seconds.
inline constexpr int kLockoutEntries = 6;
void write_lockout(PagerImage& image, int entry);
int lockout_entry(const PagerImage& image);

// Out-of-service time (0x03D bits 1-3): "Disable", 1, 2, 5, 10 min.
inline constexpr int kOutOfServiceEntries = 5;
void write_out_of_service(PagerImage& image, int entry);
int out_of_service_entry(const PagerImage& image);

// Battery gauge: 0x381 Low, 0x382 Med, 0x383 High (volts x 100); 0x380 copies Low.
inline constexpr int kBatteryLevels = 3;
inline constexpr int kBatteryEntries = 13;
inline constexpr int kBatteryLow = 0x381;  // Low; Med and High follow
const std::array<std::uint8_t, kBatteryEntries>& battery_values();
std::optional<int> battery_entry(std::uint8_t value);
void write_battery_level(PagerImage& image, int level, int entry);
bool battery_levels_in_order(const PagerImage& image);

// Grey of the contrast sample: as the slider moves, and as an image is shown.
std::uint8_t contrast_grey_on_move(int value);
std::uint8_t contrast_grey_on_display(int value);

}  // namespace qrv47
