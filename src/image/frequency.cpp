/*
 * Holds the band table and converts between an entered frequency, its channel spacing, and the
 * synthesiser words written into the image. Frequencies are in units of 100 Hz, which is why the
 * MHz band captions are scaled by 10000. offset_hz turns a frequency into a whole-hertz offset
 * from kIntermediateHz, choose_spacing picks a spacing that divides that offset, and SetFreqPLL
 * writes the decimal digits, the PLL-R and PLL-N words and the synthesiser marker. band_of_image
 * and the readers at the end go the other way, recovering the band and the text from the stored
 * bytes.
 */
#include "image/frequency.h"

#include <cfenv>
#include <cmath>
#include <cstdio>

#include "image/addresses.h"

namespace qrv47 {

const std::array<Band, kBandCount>& bands() {
    // The order must match BandIndex and the band list in the field table. The spacings are in
    // hertz and listed largest first; the 929-932MHz band has none.
    static const std::array<Band, kBandCount> table{{
        {"130-180MHz", 2, nullptr, 3, 2, 17, 0, {12500, 10000, 6250, 5000, 2500}},
        {"130-180MHz-GP(RoHS)", 1, nullptr, 3, 2, 17, 1, {12500, 6250, 2500}},
        {"400-499MHz", 3, "4620000", 3, 2, 17, 0, {12500, 10000, 6250, 5000, 2500}},
        {"929-932MHz", 5, "9310125", 1, 5, 31, 0, {}},
    }};
    return table;
}

FrequencyRange band_range(int band) {
    // Reads the MHz figures from fixed positions in the caption. For example, "130-180MHz" gives
    // 1300000 to 1800000 in 100 Hz units. at() throws for a band outside the table.
    const std::string s = bands().at(band).caption;
    return {static_cast<std::uint32_t>(std::stoul(s.substr(0, 3))) * 10000u,
            static_cast<std::uint32_t>(std::stoul(s.substr(4, 3))) * 10000u};
}

std::string range_error_message(int band) {
    const std::string s = bands().at(band).caption;
    // Built from the same caption digits. For example, band 0 gives "Frequency setting
    // error(1300000 < = Frequency < =1800000 )".
    return "Frequency setting error(" + s.substr(0, 3) + "0000 < = Frequency < =" + s.substr(4, 3) +
           "0000 )";
}

double round_half_even(double v) {
    // nearbyint follows the current rounding mode, which is round-to-nearest-even unless a
    // caller changed it; say so explicitly rather than rely on it.
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(v);
    std::fesetround(saved);
    return r;
}

namespace {

// Offset frequency in Hz of an exact entry, when it is a whole number of hertz.
std::optional<std::int64_t> offset_hz(double frequency) {
    // Multiplying by 100 turns 100 Hz units into hertz. The result is accepted only when it lies
    // within 1e-6 of a whole number.
    const double f = frequency * 100.0 - kIntermediateHz;
    const double whole = std::round(f);
    if (std::fabs(f - whole) > 1e-6) return std::nullopt;
    return static_cast<std::int64_t>(whole);
}

bool divides(std::int64_t offset, double spacing_khz) {
    // Needs a whole, positive number of hertz. For example, 6.25 kHz is 6250 Hz, which is
    // accepted, but a fraction of a hertz is rejected.
    const double hz = spacing_khz * 1000.0;
    const double whole = std::round(hz);
    if (whole <= 0 || std::fabs(hz - whole) > 1e-9) return false;
    return offset % static_cast<std::int64_t>(whole) == 0;
}

void put24(PagerImage& image, int address, std::uint32_t v) {
    // Big-endian: bits above the lowest 24 of v are dropped.
    image[address] = static_cast<std::uint8_t>((v >> 16) & 0xFF);
    image[address + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
    image[address + 2] = static_cast<std::uint8_t>(v & 0xFF);
}

}  // namespace

std::optional<double> choose_spacing(int band, double frequency, double spacing_in_effect_khz) {
    const auto offset = offset_hz(frequency);
    if (!offset) return std::nullopt;
    const Band& b = bands().at(band);
    if (b.spacings_hz.empty()) {
        if (divides(*offset, spacing_in_effect_khz)) return spacing_in_effect_khz;
        return std::nullopt;
    }
    // Returns the first listed spacing that divides the offset. For example, an offset of 18750 Hz
    // fails 12500 and 10000 and gives 6.25. Bands with no list keep the spacing in effect only if
    // it divides the offset.
    for (std::uint32_t hz : b.spacings_hz)
        if (*offset % hz == 0) return hz / 1000.0;
    return std::nullopt;
}

std::optional<std::uint8_t> spacing_code(double spacing_khz) {
    struct Entry {
        double khz;
        std::uint8_t code;
    };
    // Compared with exact equality, which works for values produced as hz/1000.0, because each
    // listed value is exact in binary. 20 and 25 kHz have no code to write.
    static const Entry written[] = {{5.0, 0}, {6.25, 1}, {10.0, 2}, {12.5, 3}, {2.5, 6}};
    for (const auto& e : written)
        if (e.khz == spacing_khz) return e.code;
    return std::nullopt;
}

std::optional<double> decode_spacing(std::uint8_t code) {
    static const double shown[] = {5.0, 6.25, 10.0, 12.5, 20.0, 25.0};
    // Only codes 0-5 decode; any other code, including 6, gives nothing.
    if (code < 6) return shown[code];
    return std::nullopt;
}

std::string format_spacing(double spacing_khz) {
    // Shortest decimal form: spacings are multiples of 0.01 kHz.
    char buf[32];
    // Prints two decimals and then trims the zeros. 12.5 gives "12.5KHz", 10.0 goes through "10."
    // to "10KHz", and 6.25 stays "6.25KHz".
    std::snprintf(buf, sizeof buf, "%.2f", spacing_khz);
    std::string s = buf;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s + "KHz";
}

void SetFreqPLL(PagerImage& image, int band, double frequency, double spacing_khz,
                std::uint8_t multiplier) {
    // d is the spacing in hertz, and it divides every N and R computed below.
    const double d = round_half_even(spacing_khz * 1000.0);
    // The stored digits and the N word of the integer-N bands use the entry rounded.
    const auto f = static_cast<std::uint32_t>(round_half_even(frequency));
    std::uint32_t digits = f;
    // Fills from the last digit backwards, so the most significant digit is at kFrequency. Any
    // digits beyond kFrequencyDigits are dropped.
    for (int i = addr::kFrequencyDigits - 1; i >= 0; --i) {
        image[addr::kFrequency + i] = static_cast<std::uint8_t>(digits % 10);
        digits /= 10;
    }

    // The GP band uses the unrounded entry, whereas the other bands use the rounded one from f.
    if (band == static_cast<int>(BandIndex::VhfGp)) {
        // The GP synthesiser takes the exact entry and a fixed reference per spacing class.
        const double exact_offset = frequency * 100.0 - kIntermediateHz;
        const auto l = static_cast<std::int64_t>(round_half_even(exact_offset));
        std::uint8_t r_hi = 0x08, r_lo = 0x2F;  // R = 2095
        // The reference is chosen by the largest class that divides the offset: 12500 gives R=419,
        // 6250 gives 838, and anything else gives 2095. The third R byte is always 0x11.
        if (l % 12500 == 0) {
            r_hi = 0x01, r_lo = 0xA3;  // R = 419
        } else if (l % 6250 == 0) {
            r_hi = 0x03, r_lo = 0x46;  // R = 838
        }
        image[addr::kPllR] = r_hi;
        image[addr::kPllR + 1] = r_lo;
        image[addr::kPllR + 2] = 0x11;
        const auto n = static_cast<std::uint32_t>(round_half_even(exact_offset / d));
        // For the GP synthesiser, N is shifted left by 7; the other bands shift it by 1.
        put24(image, addr::kPllN, n << 7);
        image[addr::kSynthMarker] = addr::kGpSynthMarker;
        return;
    }

    const double offset = static_cast<double>(f) * 100.0 - kIntermediateHz;
    const auto n = static_cast<std::uint32_t>(round_half_even(offset / d));
    put24(image, addr::kPllN, n << 1);
    // R is multiplier times kReferenceHz over the spacing, shifted left once. Its high byte is
    // written as zero, so only 16 bits are kept.
    const auto r = static_cast<std::uint32_t>(round_half_even(multiplier * kReferenceHz / d)) << 1;
    image[addr::kPllR] = 0;
    image[addr::kPllR + 1] = static_cast<std::uint8_t>((r >> 8) & 0xFF);
    // The shift leaves bit 0 clear, so the +1 only sets it and never carries into the next byte.
    image[addr::kPllR + 2] = static_cast<std::uint8_t>((r & 0xFF) + 1);
    image[addr::kSynthMarker] = addr::kOtherSynthMarker;
}

std::uint64_t stored_frequency(const PagerImage& image) {
    std::uint64_t v = 0;
    // Reads the digits as decimal, most significant first, matching the order SetFreqPLL writes.
    for (int i = 0; i < addr::kFrequencyDigits; ++i) v = v * 10 + image[addr::kFrequency + i];
    return v;
}

std::string stored_frequency_text(const PagerImage& image) {
    return std::to_string(stored_frequency(image));
}

std::string hex_word(const PagerImage& image, int address) {
    // Big-endian, printed in uppercase hex without leading zeros.
    const std::uint32_t v = (std::uint32_t{image[address]} << 16) |
                            (std::uint32_t{image[address + 1]} << 8) | image[address + 2];
    char buf[16];
    std::snprintf(buf, sizeof buf, "%X", v);
    return buf;
}

std::optional<int> band_of_image(const PagerImage& image) {
    // The GP band is recognised only by its marker, and is checked first because its leading digit
    // matches the other VHF band.
    if (image[addr::kSynthMarker] == addr::kGpSynthMarker) return static_cast<int>(BandIndex::VhfGp);
    // Otherwise the band is chosen by the first frequency digit, in 100 Hz units: 1 for 130-180
    // MHz, 4 for 400-499 MHz and 9 for 929-932 MHz.
    switch (image[addr::kFrequency]) {
        case 1: return static_cast<int>(BandIndex::Vhf);
        case 4: return static_cast<int>(BandIndex::Uhf);
        case 9: return static_cast<int>(BandIndex::Band900);
        default: return std::nullopt;
    }
}

}  // namespace qrv47
