// The band list and the frequency box.
#include "editor/editor.h"
#include "editor/field_edit.h"
#include "editor/numeric_text.h"
#include "image/addresses.h"
#include "image/frequency.h"

namespace qrv47::editor {

namespace {
// This is the position in chkCtl of the check box that is hidden for the VhfGp band.
constexpr int kChkFreqMod = 4;
}

// This is the path the code uses. It is not blocked by busy(), and the handler runs only when
// set_selection returns true.
void Editor::set_band(int entry) {
    if (cboDft.set_selection(entry)) on_band_changed();
}

void Editor::select_band(int entry) {
    if (busy()) return;
    if (cboDft.choose(entry)) on_band_changed();
}

// The flag is used up by one call. It lets a loaded table select its band without that band's
// defaults overwriting the image.
void Editor::on_band_changed() {
    if (state.SuppressDefaults) {
        state.SuppressDefaults = false;
        return;
    }
    const int b = cboDft.selected;
    const Band& band = bands()[b];
    (void)write_field(image, addr::kFeatureSwitches, 0, band.freq_mod_disabled, 1);
    chkCtl[kChkFreqMod].visible = b != static_cast<int>(BandIndex::VhfGp);
    state.BandMultiplier = band.multiplier;
    // A band with no default frequency gets the last VHF frequency accepted in the box.
    txtFreq.text = band.default_frequency ? band.default_frequency : state.LastVhfFrequency;
    // A refused default is reported; the band's other defaults are applied all the same.
    freq_focus_lost();
    (void)write_field(image, addr::kBaudCode, 4, band.baud_code, 2);
    image[addr::kBaudTiming] = band.timing_372;
    image[addr::kBaudTiming + 1] = band.timing_373;
    init_ctl();
}

void Editor::apply_loaded_band() {
    // The GP marker picks VhfGp. Otherwise band_of_image decides, and when it finds no band the
    // list is left alone.
    if (image[addr::kSynthMarker] == addr::kGpSynthMarker) {
        state.SuppressDefaults = true;
        set_band(static_cast<int>(BandIndex::VhfGp));
        chkCtl[kChkFreqMod].visible = false;
    } else {
        chkCtl[kChkFreqMod].visible = true;
        if (const auto b = band_of_image(image)) {
            state.SuppressDefaults = true;
            set_band(*b);
            // The handler was suppressed, so the band's multiplier is set here instead.
            state.BandMultiplier = bands()[*b].multiplier;
        }
    }
    // When the list already showed that band its handler did not run; the flag must not
    // linger and swallow the operator's next band selection.
    state.SuppressDefaults = false;
}

void Editor::freq_focus_lost() {
    // Megahertz ("152.24", "152.2400MHz") become the box's digits of 100 Hz.
    if (const auto digits = frequency_digits(txtFreq.text)) txtFreq.text = *digits;
    const std::string t = txtFreq.text;
    if (t.empty()) {
        state.FrequencyErrorFlag = false;
        read_freq();
        return;
    }
    const auto value = parse_numeric(t);
    if (!value) {
        op_.message(kNotDecimal, Icon::Warning);
        read_freq();
        return_focus(TextRef::freq());
        return;
    }
    // With no band selected, band 0's range and spacing rules are used.
    const int b = cboDft.selected < 0 ? 0 : cboDft.selected;
    const FrequencyRange range = band_range(b);
    // Out of range, the text stays in the box and the error flag is set, so commit_entry refuses
    // the pending save or open.
    if (*value > range.hi || *value < range.lo) {
        op_.message(range_error_message(b), Icon::Warning);
        state.FrequencyErrorFlag = true;
        return_focus(TextRef::freq());
        return;
    }
    const auto spacing = choose_spacing(b, *value, state.ChannelSpacing);
    if (!spacing) {
        op_.message("Channel Spacing Error!", Icon::Warning);
        state.FrequencyErrorFlag = true;
        return_focus(TextRef::freq());
        return;
    }
    // Only bands that list spacings store the chosen spacing and its image code.
    if (!bands()[b].spacings_hz.empty()) {
        state.ChannelSpacing = *spacing;
        if (const auto code = spacing_code(*spacing)) image[addr::kSpacingCode] = *code;
    }
    // This value is remembered as the default for bands that have none.
    if (b == static_cast<int>(BandIndex::Vhf) || b == static_cast<int>(BandIndex::VhfGp))
        state.LastVhfFrequency = t;
    SetFreqPLL(image, b, *value, state.ChannelSpacing, state.BandMultiplier);
    read_freq();
}

}  // namespace qrv47::editor
