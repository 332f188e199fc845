#pragma once
// The window-wide state the editor's handlers share.  One instance, owned by the Editor.

#include <cstdint>
#include <string>

#include "common/link_type.h"

namespace qrv47::editor {

using qrv47::LinkType;

struct EditorState {
    // Set around programmatic changes of the band and language lists so that their
    // selection handlers load no defaults; the handler that sees it clears it.
    bool SuppressDefaults = false;
    std::uint8_t BandMultiplier = 0;
    // Channel spacing in effect, kHz.
    double ChannelSpacing = 0.0;
    // Frequency text last accepted in one of the 130-180 MHz bands.
    std::string LastVhfFrequency;
    // The frequency box refused an entry; the next Pager command is dropped.
    bool FrequencyErrorFlag = false;
    // Capcode the function-bit dialog edits, as a group index (3 = capcode 1).
    std::uint8_t FunctionBitGroup = 0;
    // The operator moved the contrast slider off the value last loaded.
    bool SliderChanged = false;
    std::uint8_t PagerSliderValue = 0;
    // Batch options; not part of the image.
    bool AutoIncrease1 = false;
    bool AutoIncrease2 = false;

    // Table file that File>Save writes, and the folder the program runs from.
    std::string current_file;
    std::string program_folder;
};

}  // namespace qrv47::editor
