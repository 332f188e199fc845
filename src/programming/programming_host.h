#pragma once
// What the programming operations need from the window that opened them: the image being
// edited, the band and contrast state that the pre-write checks consult, and the redraws
// that follow a write or a read.

#include <cstdint>

#include "image/pager_image.h"

namespace qrv47 {

class ProgrammingHost {
public:
    virtual ~ProgrammingHost() = default;

    virtual PagerImage& edited_image() = 0;
    // The band list is on "130-180MHz-GP(RoHS)".
    virtual bool gp_band_selected() const = 0;
    // The operator moved the contrast slider off the value last loaded.
    virtual bool slider_changed() const = 0;
    // A contrast value taken from the pager: remembered as the slider's loaded value and given
    // to the slider, which clamps it to its range and writes what it shows into the image.
    virtual void take_pager_contrast(std::uint8_t value) = 0;
    // A contrast value taken from the pager that is only remembered as the slider's loaded
    // value; the slider and the image stay as they are.
    virtual void note_pager_contrast(std::uint8_t value) = 0;
    // Redraws every control from the image (init_ctl).
    virtual void redraw() = 0;
    // After a read: the band and synthesiser variant of the image, applied without defaults.
    virtual void apply_band_of_image() = 0;
};

}  // namespace qrv47
