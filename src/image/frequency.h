#pragma once
// Frequency bands, channel spacing and the PLL synthesiser words.
//
// Frequencies are in units of 100 Hz ("1530000" is 153.0000 MHz).  The synthesiser works on
// the offset frequency, the channel frequency less the 21.4 MHz intermediate frequency.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "image/pager_image.h"

namespace qrv47 {

inline constexpr double kIntermediateHz = 21'400'000.0;
inline constexpr double kReferenceHz = 12'800'000.0;

enum class BandIndex { Vhf = 0, VhfGp = 1, Uhf = 2, Band900 = 3 };
inline constexpr int kBandCount = 4;

struct Band {
    const char* caption;        // the band list's entry; characters 1-3 and 5-7 give the range
    std::uint8_t multiplier;    // MUTL
    const char* default_frequency;  // nullptr: start from the last VHF frequency
    std::uint8_t baud_code;     // 0x375 bits 4-5
    std::uint8_t timing_372, timing_373;
    std::uint8_t freq_mod_disabled;  // 0x036 bit 0
    std::vector<std::uint32_t> spacings_hz;  // candidates, first match wins; empty: keep current
};

const std::array<Band, kBandCount>& bands();

// The band's accepted range, lo..hi inclusive, in units of 100 Hz.
struct FrequencyRange {
    std::uint32_t lo, hi;
};
FrequencyRange band_range(int band);
// "Frequency setting error(1300000 < = Frequency < =1800000 )"
std::string range_error_message(int band);

// The first candidate spacing of the band (or, for a band without candidates, the spacing in
// effect) that divides the offset frequency of `frequency` (exact value, 100 Hz units).
// Returns the spacing in kHz, or nullopt when none divides it.
std::optional<double> choose_spacing(int band, double frequency, double spacing_in_effect_khz);

// Spacing code of 0x397 for a spacing in kHz; nullopt for one the editor never writes.
std::optional<std::uint8_t> spacing_code(double spacing_khz);
// Spacing in kHz shown for a stored code; nullopt for codes that leave the spacing in effect.
std::optional<double> decode_spacing(std::uint8_t code);
// "12.5KHz", "5KHz", "6.25KHz"
std::string format_spacing(double spacing_khz);

// Stores an accepted frequency: the seven digits, the R and N words and the synthesiser
// marker.  `frequency` is the exact entry; `spacing_khz` the spacing in effect.
void SetFreqPLL(PagerImage& image, int band, double frequency, double spacing_khz,
                std::uint8_t multiplier);

// The seven stored digits as a number (leading zeros vanish).  A digit byte above 9 is taken
// at its value, as the digit arithmetic would.
std::uint64_t stored_frequency(const PagerImage& image);
std::string stored_frequency_text(const PagerImage& image);
// A 24-bit word in upper-case hexadecimal without leading zeros ("1001", "5240", "0").
std::string hex_word(const PagerImage& image, int address);

// The band a loaded image belongs to: marker 0xAA gives band 1; otherwise the leading
// frequency digit 1, 4 or 9 gives band 0, 2 or 3; anything else nullopt.
std::optional<int> band_of_image(const PagerImage& image);

// Round to nearest, ties to even.
double round_half_even(double v);

}  // namespace qrv47
