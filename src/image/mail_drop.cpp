/*
 * Keeps the personal store's and the mail drops' memory, history and alert bytes in step with the
 * list entries the editor shows, and fits new choices under the shared limits. Entry readers turn
 * stored bytes into list indexes, while writers and the fit_ functions go the other way. The fit
 * functions use the *_of_others sums. A mail-drop alert lives in two places, an on bit and a
 * length byte, and the on bit is checked first.
 */
#include "image/mail_drop.h"

#include <algorithm>
#include <cstdio>

#include "image/addresses.h"

namespace qrv47 {

namespace {
int alert_byte(int drop) { return addr::kMailDropMap + drop / 8; }
// The fourteen drops fill two bytes, most significant bit first: drop 0 is bit 7 of the first
// byte, and drop 8 is bit 7 of the second.
int alert_bit(int drop) { return 7 - drop % 8; }
constexpr std::uint8_t kPersonalAlerts[kPersonalAlertEntries] = {2, 8, 16, 32, 255};
// Indexed by list entry. Entry 0's value is never written, because write_mail_alert clears the on
// bit instead.
constexpr std::uint8_t kMailAlerts[kMailAlertEntries] = {0, 0, 1, 16};  // entry 0 disables
}  // namespace

bool mail_alert_on(const PagerImage& image, int drop) {
    return (image[alert_byte(drop)] >> alert_bit(drop)) & 1;
}

void set_mail_alert_on(PagerImage& image, int drop, bool on) {
    const int a = alert_byte(drop);
    const auto mask = static_cast<std::uint8_t>(1u << alert_bit(drop));
    image[a] = on ? static_cast<std::uint8_t>(image[a] | mask) : static_cast<std::uint8_t>(image[a] & ~mask);
}

int history_total(const PagerImage& image) {
    int sum = 0;
    for (int d = 0; d < kMailDrops; ++d) sum += image[addr::kMailDropHistory + d];
    return sum;
}

int memory_total(const PagerImage& image) {
    int sum = image[addr::kPersonalMemory];
    for (int d = 0; d < kMailDrops; ++d) sum += image[addr::kMailDropMemory + d];
    return sum;
}

int history_of_others(const PagerImage& image, int drop) {
    return history_total(image) - image[addr::kMailDropHistory + drop];
}

int memory_of_others(const PagerImage& image, int list) {
    const int own = list == kMailDrops ? image[addr::kPersonalMemory] : image[addr::kMailDropMemory + list];
    return memory_total(image) - own;
}

namespace {
std::optional<int> in_range(int entry, int count) {
    if (entry < 0 || entry >= count) return std::nullopt;
    return entry;
}
}  // namespace

std::optional<int> mail_memory_entry(const PagerImage& image, int drop) {
    // The stored byte is 8 × (entry + 1) in 1/16 KB; for example, byte 24 gives entry 2 (1.5 KB).
    // Bytes below 8 give -1 and so nullopt.
    return in_range(image[addr::kMailDropMemory + drop] / 8 - 1, kMailMemoryEntries);
}
std::optional<int> personal_memory_entry(const PagerImage& image) {
    const int b = image[addr::kPersonalMemory];
    // This check is needed because (b - 48) / 16 truncates toward zero: byte 40 would otherwise
    // give -8 / 16 = 0, the 3 KB entry.
    if (b < 48) return std::nullopt;
    return in_range((b - 48) / 16, kPersonalMemoryEntries);
}
std::optional<int> history_entry(const PagerImage& image, int drop) {
    return in_range(image[addr::kMailDropHistory + drop] - 1, kHistoryEntries);
}
std::optional<int> mail_alert_entry(const PagerImage& image, int drop) {
    // With the on bit clear, the length byte is ignored and the entry is "Disable".
    if (!mail_alert_on(image, drop)) return 0;
    switch (image[addr::kMailDropAlert + drop]) {
        case 0: return 1;
        case 1: return 2;
        case 16: return 3;
        default: return std::nullopt;
    }
}
std::optional<int> personal_alert_entry(const PagerImage& image) {
    const std::uint8_t b = image[addr::kPersonalAlert];
    for (int e = 0; e < kPersonalAlertEntries; ++e)
        if (kPersonalAlerts[e] == b) return e;
    return std::nullopt;
}

void write_personal_alert(PagerImage& image, int entry) {
    image[addr::kPersonalAlert] = kPersonalAlerts[entry];
}

void write_mail_alert(PagerImage& image, int drop, int entry) {
    // Disabling leaves the length byte as it was; only the on bit changes.
    if (entry == 0) {
        set_mail_alert_on(image, drop, false);
        return;
    }
    set_mail_alert_on(image, drop, true);
    image[addr::kMailDropAlert + drop] = kMailAlerts[entry];
}

namespace {
// Whole-number division rounding down, so a negative room never rounds up to a fit.
int floor_div(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
}  // namespace

int fit_history(int wanted, int others) {
    // The stored byte is depth + 1. Example: with others 65, wanted 9 needs 75 > 70, so 70 - 1 -
    // 65 = 4 is returned, storing 5 for a total of 70.
    if (wanted + 1 + others <= kHistoryLimit) return wanted;
    return std::max(0, kHistoryLimit - 1 - others);
}

int fit_mail_memory(int wanted, int others) {
    if (8 * (wanted + 1) + others <= kMemoryLimit) return wanted;
    // Example: with others 410, wanted 5 (byte 48) gives 458 > 432. floor_div(22, 8) - 1 = 1 is
    // returned, so the byte is 16 and the total 426.
    return std::max(0, floor_div(kMemoryLimit - others, 8) - 1);
}

int fit_personal_memory(int wanted, int others) {
    if (16 * wanted + 48 + others <= kMemoryLimit) return wanted;
    // The stored byte is 16 × entry + 48. Example: with others 300, wanted 12 gives 540 > 432.
    // floor_div(84, 16) = 5 is returned, so the byte is 128 and the total 428.
    return std::max(0, floor_div(kMemoryLimit - 48 - others, 16));
}

std::string summary_memory(const PagerImage& image, int column) {
    char buf[16];
    if (column == 0) {
        // Personal memory shows whole KB, e.g. byte 48 as "03". Mail drops show tenths, e.g. byte
        // 8 as "0.5".
        std::snprintf(buf, sizeof buf, "%02d", image[addr::kPersonalMemory] / 16);
    } else {
        std::snprintf(buf, sizeof buf, "%.1f", image[addr::kMailDropMemory + column - 1] / 16.0);
    }
    return buf;
}

std::string summary_history(const PagerImage& image, int column) {
    if (column == 0) return "15";
    char buf[16];
    // Shows the depth, byte - 1, e.g. byte 10 as "09". The personal column is fixed at 15.
    std::snprintf(buf, sizeof buf, "%02d", image[addr::kMailDropHistory + column - 1] - 1);
    return buf;
}

std::optional<std::string> summary_alert(const PagerImage& image, int column) {
    if (column == 0) {
        switch (image[addr::kPersonalAlert]) {
            case 2: return "02";
            case 8: return "08";
            case 16: return "16";
            case 32: return "32";
            case 255: return "CT";
            default: return std::nullopt;
        }
    }
    const int drop = column - 1;
    if (!mail_alert_on(image, drop)) return "--";
    switch (image[addr::kMailDropAlert + drop]) {
        case 0: return "BP";
        case 1: return "01";
        case 16: return "16";
        default: return std::nullopt;
    }
}

}  // namespace qrv47
