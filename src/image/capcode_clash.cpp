/*
 * Finds capcode values that would be taken twice and words the warnings.
 * duplicate_enabled_capcodes checks one image. BatchCapcodes, primed by start() with the batch's
 * first pager, checks each later pager's increased capcodes 1 and 2 against the other slots and
 * against values already handed out. Disabled slots take part in neither check.
 */
#include "image/capcode_clash.h"

#include "image/capcode.h"

namespace qrv47 {

namespace {
std::string slot_name(int slot) {
    return "capcode " + std::to_string(slot + 1);
}
std::string capitalised(std::string s) {
    // Shifting by 'a' - 'A' assumes a lower-case first letter, which slot_name always gives.
    if (!s.empty()) s[0] = static_cast<char>(s[0] - 'a' + 'A');
    return s;
}
}  // namespace

std::optional<CapcodeClash> duplicate_enabled_capcodes(const PagerImage& image) {
    // Pairs are tried in slot order, so the lowest clashing pair is reported.
    for (int a = 0; a < kCapcodeSlots; ++a) {
        if (!capcode_enabled(image, a)) continue;
        for (int b = a + 1; b < kCapcodeSlots; ++b) {
            if (!capcode_enabled(image, b)) continue;
            const std::uint32_t value = read_capcode_value(image, a);
            if (value == read_capcode_value(image, b)) return CapcodeClash{a, b, value, false};
        }
    }
    return std::nullopt;
}

std::string duplicate_capcode_text(const CapcodeClash& c) {
    return capitalised(slot_name(c.slot)) + " and " + slot_name(c.other) + " are both " +
           format_capcode(c.value);
}

std::string duplicate_capcode_question(const CapcodeClash& c) {
    return duplicate_capcode_text(c) +
           ": the pager would take one address twice.\r\nWrite it anyway?";
}

void BatchCapcodes::start(const PagerImage& image, bool increase1, bool increase2) {
    // Before start() both flags are false, and clash() finds nothing.
    increased_ = {increase1, increase2};
    for (int slot = 0; slot < 2; ++slot) first_[slot] = read_capcode_value(image, slot);
}

std::optional<CapcodeClash> BatchCapcodes::clash(const PagerImage& image) const {
    for (int slot = 0; slot < 2; ++slot) {
        if (!increased_[slot] || !capcode_enabled(image, slot)) continue;
        const std::uint32_t value = read_capcode_value(image, slot);
        for (int other = 0; other < kCapcodeSlots; ++other) {
            if (other == slot || !capcode_enabled(image, other)) continue;
            const std::uint32_t now = read_capcode_value(image, other);
            // Equality is checked first, so a same-pager clash is reported as such even when it
            // also falls in the handed-out range. For example, if capcode 2 began at 100 and now
            // holds 105, a capcode 1 of 102 stops the batch.
            if (value == now) return CapcodeClash{slot, other, value, false};
            // The other increased slot has handed out first..now-1 to the batch's pagers.
            if (other < 2 && increased_[other] && value >= first_[other] && value < now)
                return CapcodeClash{slot, other, value, true};
        }
    }
    return std::nullopt;
}

std::string batch_clash_message(const CapcodeClash& c) {
    const std::string value = format_capcode(c.value);
    const std::string why =
        c.earlier_pager ? capitalised(slot_name(c.slot)) + " would be " + value + ", which " +
                              slot_name(c.other) + " already gave to an earlier pager of this batch"
                        : capitalised(slot_name(c.slot)) + " would be " + value +
                              ", the value of " + slot_name(c.other) + " in the same pager";
    return why + "; the batch stops before this pager.";
}

}  // namespace qrv47
