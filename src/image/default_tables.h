#pragma once
// The compiled-in defaults: the system and tail blocks of the default image and the prompt
// and chirp tables of the five prompt languages.  Built once, read-only afterwards.

#include <array>
#include <cstdint>
#include <optional>

#include "image/pager_image.h"

namespace qrv47 {

// Prompt languages in the order of the language list ("English" ... "Russian").
enum class Language { English = 0, Spanish = 1, French = 2, German = 3, Russian = 4 };
inline constexpr int kLanguageCount = 5;

// The code a language writes into the image (0x03E and 0x03A): 0, 5, 6, 8, 3.
std::uint8_t language_code(Language language);
// The language's name in English ("Spanish"); the window's list keeps its own captions.
const char* language_name(Language language);
// The language whose code `code` is; nothing for a code no language writes.
std::optional<Language> language_of_code(int code);

inline constexpr int kSystemBlockAddress = 0x000;
inline constexpr int kSystemBlockSize = 256;
inline constexpr int kPromptTableAddress = 0x100;
inline constexpr int kPromptTableSize = 580;  // 29 records of 20 bytes
inline constexpr int kTailBlockAddress = 0x344;
inline constexpr int kTailBlockSize = 188;
inline constexpr int kChirpTableAddress = 0x3B0;
inline constexpr int kChirpTableSize = 40;  // 2 records of 20 bytes
inline constexpr int kPromptRecordSize = 20;
inline constexpr int kPromptTextCapacity = 18;

struct DefaultTables {
    std::array<std::uint8_t, kSystemBlockSize> system_block{};
    std::array<std::uint8_t, kTailBlockSize> tail_block{};
    std::array<std::array<std::uint8_t, kPromptTableSize>, kLanguageCount> prompts{};
    std::array<std::array<std::uint8_t, kChirpTableSize>, kLanguageCount> chirps{};

    const std::array<std::uint8_t, kPromptTableSize>& prompt_table(Language l) const {
        return prompts[static_cast<int>(l)];
    }
    const std::array<std::uint8_t, kChirpTableSize>& chirp_table(Language l) const {
        return chirps[static_cast<int>(l)];
    }
};

// The tables, built on first use and shared for the rest of the run.
const DefaultTables& default_tables();

// System block at 0x000, tail block at 0x344, English prompts at 0x100.
PagerImage assemble_default_image(const DefaultTables& tables);

// Copies one language's prompt table to 0x100 and its chirp table to 0x3B0.
void copy_language(PagerImage& image, const DefaultTables& tables, Language language);

// Restores the 20-byte prompt record at `record_address` (0x100..0x330 or 0x3B0/0x3C4) from
// the language's tables.  Returns false, changing nothing, for an address that is not the
// start of a prompt record.
bool restore_prompt(PagerImage& image, const DefaultTables& tables, Language language,
                    int record_address);

}  // namespace qrv47
