/*
 * Reads and writes the 20-byte prompt records of the image and the Russian 30 x 18 grid laid over
 * them. prompts() is the fixed table of record addresses, font classes and labels that the other
 * functions index. prompt_display_text and commit_prompt convert between a record and an editor's
 * text, and committing index 0's record also sets the logo switch. align_text trims and places
 * text in a box, and align_russian_row applies it in place to one grid row, found through
 * russian_row_record.
 */
#include "image/prompt_record.h"

#include <algorithm>

#include "image/addresses.h"
#include "image/default_tables.h"

namespace qrv47 {

const std::array<PromptInfo, kPromptCount>& prompts() {
    using F = FontClass;
    // Built once, on the first call. Addresses step by 0x14 from 0x100 to 0x330, then resume at
    // 0x3B0.
    static const std::array<PromptInfo, kPromptCount> table{{
        {0x100, F::Large, "Power Up Logo"}, {0x114, F::Large, "NO PAGES"},
        {0x128, F::Small, "UP OR ESCAPE"},  {0x13C, F::Small, "MESSAGE LOCK"},
        {0x150, F::Small, "MESSAGE UNLOCK"}, {0x164, F::Small, "DELETE"},
        {0x178, F::Small, "DELETE ALL"},    {0x18C, F::Small, "MOVE TO MEMO"},
        {0x1A0, F::Small, "SET SCROLL"},    {0x1B4, F::Small, "SET TIME"},
        {0x1C8, F::Small, "SET ALARM"},     {0x1DC, F::Small, "SET ALERT"},
        {0x1F0, F::Small, "PAGER OFF"},     {0x204, F::Large, "TONE ONLY"},
        {0x218, F::Large, "SLEEP"},         {0x22C, F::Large, "SILENT"},
        {0x240, F::Large, "PAGER OFF ?"},   {0x254, F::Large, "DELETE?"},
        {0x268, F::Large, "DELETE ALL ?"},  {0x27C, F::Large, "TIME SET"},
        {0x290, F::Large, "ALARM SET"},     {0x2A4, F::Large, "SCROLL SET"},
        {0x2B8, F::Small, "AUTO SLEEP SET"}, {0x2CC, F::Large, "START END"},
        {0x2E0, F::Small, "MESSAGE AREA"},  {0x2F4, F::Small, "MAIL DROP AREA"},
        {0x308, F::Large, "SILENT & BEEP"}, {0x31C, F::Small, "ZOOM IN"},
        {0x330, F::Small, "ZOOM OUT"},      {0x3B0, F::Small, "CHIRP ON"},
        {0x3C4, F::Small, "CHIRP OFF"},
    }};
    return table;
}

std::optional<int> prompt_index_at(int address) {
    // Only an exact record start matches, so 0x115 gives nullopt.
    for (int i = 0; i < kPromptCount; ++i)
        if (prompts()[i].address == address) return i;
    return std::nullopt;
}

std::string prompt_display_text(const PagerImage& image, int address) {
    // Only the attribute's low nibble counts here. With attribute 0x23 and length 4, the text is
    // three spaces then four bytes, and a length byte of 30 still reads only kPromptTextCapacity
    // bytes.
    const int lead = image[address] & 0x0F;
    const int n = std::min<int>(image[address + 1], kPromptTextCapacity);
    std::string s(static_cast<std::size_t>(lead), ' ');
    for (int i = 0; i < n; ++i) s += static_cast<char>(image[address + 2 + i]);
    return s;
}

// Example: "   HELLO  " gives lead 3 and rest "HELLO  ", which fits. The trailing spaces are
// dropped, so the record stores attribute nibble 3, length 5 and "HELLO".
PromptCommit commit_prompt(PagerImage& image, int address, const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    const std::size_t lead_count = first == std::string::npos ? text.size() : first;
    const std::string rest = first == std::string::npos ? std::string() : text.substr(first);
    if (rest.size() > static_cast<std::size_t>(kPromptTextCapacity)) return PromptCommit::TooLong;

    int lead = static_cast<int>(lead_count);
    std::string prefix;
    // Leading spaces beyond 15 become literal spaces at the start of the text: 20 leading spaces
    // give attribute 15 and a 5-space prefix.
    if (lead > kMaxLeadingSpaces - 1) {
        prefix.assign(static_cast<std::size_t>(lead - kMaxLeadingSpaces), ' ');
        lead = kMaxLeadingSpaces;
    }
    const std::size_t last = rest.find_last_not_of(' ');
    std::string stored = prefix + (last == std::string::npos ? std::string() : rest.substr(0, last + 1));
    // Spaces kept beyond the 15 the attribute can count must still fit the record; typing
    // limits keep this so, but a pasted or scripted text must not run into the next record.
    if (stored.size() > static_cast<std::size_t>(kPromptTextCapacity)) return PromptCommit::TooLong;

    const bool logo = address == prompts()[0].address;
    const bool empty = stored.empty();
    // An empty text is stored as one space of length 1, so the length byte is never 0. The logo's
    // emptiness was already taken above.
    if (empty) stored = " ";
    // The attribute's high nibble is kept, and only the count is replaced.
    image[address] = static_cast<std::uint8_t>((image[address] & 0xF0) | lead);
    image[address + 1] = static_cast<std::uint8_t>(stored.size());
    for (std::size_t i = 0; i < stored.size(); ++i)
        image[address + 2 + i] = static_cast<std::uint8_t>(stored[i]);
    if (logo) {
        // Only bits 0-1 of the switch byte change.
        image[addr::kLogoSwitch] = static_cast<std::uint8_t>((image[addr::kLogoSwitch] & ~0x03) |
                                                             (empty ? kLogoOff : kLogoOn));
    }
    return PromptCommit::Stored;
}

std::string align_text(const std::string& text, int max_length, Align align) {
    // An empty text still gets its spaces: centring or right-aligning an empty logo stores the
    // leading spaces the box width gives, as a typed run of spaces would.
    const std::size_t first = text.find_first_not_of(' ');
    const std::string t = first == std::string::npos
                              ? std::string()
                              : text.substr(first, text.find_last_not_of(' ') - first + 1);
    // Example with max_length 6 and text " AB ": t is "AB" and room is 4, so Center gives "  AB"
    // and Right gives "    AB". No trailing padding is added.
    const int room = std::max(0, max_length - static_cast<int>(t.size()));
    switch (align) {
        case Align::Left: return t;
        case Align::Center: return std::string(static_cast<std::size_t>(room / 2), ' ') + t;
        case Align::Right: return std::string(static_cast<std::size_t>(room), ' ') + t;
    }
    return t;
}

int russian_cell_address(int cell) {
    // Rows 0-27 are prompts 1-28 at 0x114 onwards; rows 28 and 29 the chirp records.
    return cell < 28 * kRussianRowStride ? cell + 0x116 : cell + 0x182;
}

// std::array::at throws std::out_of_range for a row outside 0-29.
int russian_row_record(int row) { return prompts().at(row + 1).address; }

void align_russian_row(PagerImage& image, int row, Align align) {
    const int text = russian_row_record(row) + 2;
    // All 18 text bytes are read whatever the record's length byte says. The result is padded back
    // to 18 on the right, so every cell is rewritten.
    std::string cells(image.begin() + text, image.begin() + text + kRussianColumns);
    const std::string aligned = align_text(cells, kRussianColumns, align);
    std::string padded = aligned + std::string(kRussianColumns - aligned.size(), ' ');
    for (int c = 0; c < kRussianColumns; ++c) image[text + c] = static_cast<std::uint8_t>(padded[c]);
}

}  // namespace qrv47
