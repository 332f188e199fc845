#pragma once
// Prompt records: the power-up logo and the 30 menu prompts, 20 bytes each — leading-space
// count (bits 0-3 of the attribute byte), text length, up to 18 characters.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "image/pager_image.h"

namespace qrv47 {

inline constexpr int kPromptCount = 31;      // index 0 is the logo
inline constexpr int kRussianRows = 30;      // prompts 1-30
inline constexpr int kRussianColumns = 18;
inline constexpr int kRussianRowStride = 20; // cell index = row * 20 + column
inline constexpr int kMaxLeadingSpaces = 15;

enum class FontClass { Small = 0, Large = 1 };

struct PromptInfo {
    int address;
    FontClass font;      // English font class; the logo's follows the logo font setting
    const char* label;
};
const std::array<PromptInfo, kPromptCount>& prompts();

// Index of the prompt whose record starts at `address`, if any.
std::optional<int> prompt_index_at(int address);

// What an editor box shows: the leading spaces, then the counted characters.  A foreign
// length byte above 18 shows the 18 bytes the record can hold.
std::string prompt_display_text(const PagerImage& image, int address);

enum class PromptCommit { Stored, TooLong };
// Stores an edited text.  More than 18 characters after the leading spaces is refused and
// nothing changes.  Committing the logo also switches the power-up logo off (empty text) or
// on.
PromptCommit commit_prompt(PagerImage& image, int address, const std::string& text);

enum class Align { Left, Center, Right };
// The text trimmed and placed in a box of `max_length` characters.
std::string align_text(const std::string& text, int max_length, Align align);

// Russian prompts: address of a cell of the 30 x 18 grid.
int russian_cell_address(int cell);
// Record address of a grid row (row = prompt index - 1).
int russian_row_record(int row);
// Aligns the 18 character bytes of a row in place (32 is the space).
void align_russian_row(PagerImage& image, int row, Align align);

// Power-up logo switch (0x03B bits 0-1).
inline constexpr std::uint8_t kLogoOff = 0;
inline constexpr std::uint8_t kLogoOn = 2;

}  // namespace qrv47
