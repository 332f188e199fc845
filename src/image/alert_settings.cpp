/*
 * Converts Alerts and Status list entries to image bits and back. Each write_ function changes
 * only its own field's bits, and its reader returns entry 0 when the bits name nothing. Battery
 * levels share one descending value table, and the contrast functions only compute a grey.
 */
#include "image/alert_settings.h"

#include <algorithm>

#include "image/addresses.h"

namespace qrv47 {

std::uint8_t tone_code(int entry) {
    if (entry == 0) return 1;
    if (entry == 4) return 32;
    return static_cast<std::uint8_t>(entry + 3);
}

int tone_entry(std::uint8_t code) {
    if (code == 1) return 0;
    if (code == 32) return 4;
    // Codes 4 to 7 read back as entries 1 to 4; any other unknown code gives entry 0.
    if (code >= 4 && code <= 7) return code - 3;
    return 0;
}

void write_menu(PagerImage& image, const MenuRemoved& removed) {
    // Kept items are packed at the end in ascending order, with 0xFF filling the front: removing
    // items 0 and 3 gives FF FF 11 12 14 15 16.
    int pos = addr::kMenuList + kMenuItems - 1;
    for (int item = kMenuItems - 1; item >= 0; --item)
        if (!removed[item]) image[pos--] = static_cast<std::uint8_t>(item + 16);
    for (; pos >= addr::kMenuList; --pos) image[pos] = 0xFF;
}

MenuRemoved read_menu_items(const PagerImage& image) {
    MenuRemoved removed;
    removed.fill(true);
    for (int a = addr::kMenuList; a < addr::kMenuList + kMenuItems; ++a) {
        const int item = image[a] - 16;
        // A byte that names no item (neither 0xFF nor 0x10-0x16) is passed over.
        if (image[a] != 0xFF && item >= 0 && item < kMenuItems) removed[item] = false;
    }
    return removed;
}

void write_lockout(PagerImage& image, int entry) {
    std::uint8_t b = image[addr::kLockout];
    // Entry 0 clears bits 2-3 and entry 5 sets them; entries 1-4 set bit 3 with entry-1 in bits
    // 0-1 (entry 3 gives low nibble 0xA). Bits 4-7 are kept in every case.
    if (entry == 0) {
        b &= static_cast<std::uint8_t>(~0x0C);
    } else if (entry == 5) {
        b |= 0x0C;
    } else {
        b = static_cast<std::uint8_t>((b & ~0x0F) | 0x08 | (entry - 1));
    }
    image[addr::kLockout] = b;
}

int lockout_entry(const PagerImage& image) {
    const std::uint8_t b = image[addr::kLockout];
    // Bit 2 is tested before bit 3, so entry 5 reads back whatever bits 0-1 hold.
    if (b & 0x04) return 5;
    if (b & 0x08) return (b & 0x03) + 1;
    return 0;
}

void write_out_of_service(PagerImage& image, int entry) {
    std::uint8_t b = image[addr::kOutOfService];
    // Entry 0 clears only bit 3. Entry 4 sets bits 1-3 (0x0E), which reads back as 3 + 1.
    if (entry == 0)
        b &= static_cast<std::uint8_t>(~0x08);
    else
        b = static_cast<std::uint8_t>((b & ~0x0E) | 0x08 | ((entry - 1) << 1));
    image[addr::kOutOfService] = b;
}

int out_of_service_entry(const PagerImage& image) {
    const std::uint8_t b = image[addr::kOutOfService];
    return (b & 0x08) ? ((b >> 1) & 0x03) + 1 : 0;
}

const std::array<std::uint8_t, kBatteryEntries>& battery_values() {
    static const std::array<std::uint8_t, kBatteryEntries> v{158, 153, 148, 143, 139, 134, 129,
                                                            124, 119, 114, 109, 105, 100};
    return v;
}

std::optional<int> battery_entry(std::uint8_t value) {
    const auto& v = battery_values();
    const auto it = std::find(v.begin(), v.end(), value);
    if (it == v.end()) return std::nullopt;
    return static_cast<int>(it - v.begin());
}

void write_battery_level(PagerImage& image, int level, int entry) {
    // The entry indexes battery_values(), so a higher entry stores a lower value, and at() throws
    // std::out_of_range for an entry past 12. 0x380 is refreshed from Low on every write.
    image[kBatteryLow + level] = battery_values().at(entry);
    image[addr::kBatteryGauge] = image[kBatteryLow];
}

bool battery_levels_in_order(const PagerImage& image) {
    // Compares raw values, so Low < Med < High is needed: entries 12, 6, 0 give 100, 129, 158.
    return image[kBatteryLow] < image[kBatteryLow + 1] &&
           image[kBatteryLow + 1] < image[kBatteryLow + 2];
}

std::uint8_t contrast_grey_on_move(int value) {
    // Value 3 gives grey 50; 8 and above give black.
    return static_cast<std::uint8_t>(std::clamp(80 - 10 * value, 0, 255));
}

std::uint8_t contrast_grey_on_display(int value) {
    // Values above 51 would overflow a colour channel; they are painted white.
    return static_cast<std::uint8_t>(std::clamp(5 * value, 0, 255));
}

}  // namespace qrv47
