// Design rectangles of the two "Prompts Edit" pages, in twips, with font sizes in points.
// A Russian row is 18.3 cells of 160 twips: the left of its last cell plus 1.3 cells.
#include "ui/prompt_pages.h"

namespace qrv47::ui {

// Returns the Latin page's table, whose names are the objectNames set in LatinPromptsPage's
// constructor. Prompts 1 to 15 fill the left column and 16 to 30 the right, with one row every 345
// twips. A label starts at 120 or 4680 and is 1560 wide, so it ends 30 twips before its box at
// 1710 or 6270, and it sits 30 twips lower than its box. The four commands share the row at 5430,
// which is 165 twips below the last box's bottom (4950 + 315 = 5265).
const std::vector<Place>& latin_prompts_layout() {
    // The table is built once, on the first call, as a function-local static, and is returned by
    // reference, so every caller reads the same vector. The 2640-twip width of a txtPrompt box is
    // only a starting value: render, which the constructor calls after apply_layout, resizes each
    // box by the spaces rule in apply_prompt_width. The align buttons step 1500 twips, which
    // leaves 60 twips between buttons 1440 wide, and the last button ends at 9120.
    static const std::vector<Place> places{
        {"lblPrompt1", 120, 150, 1560, 270, 8},    {"txtPrompt1", 1710, 120, 2640, 315, 9},
        {"lblPrompt2", 120, 495, 1560, 270, 8},    {"txtPrompt2", 1710, 465, 2640, 315, 9},
        {"lblPrompt3", 120, 840, 1560, 270, 8},    {"txtPrompt3", 1710, 810, 2640, 315, 9},
        {"lblPrompt4", 120, 1185, 1560, 270, 8},   {"txtPrompt4", 1710, 1155, 2640, 315, 9},
        {"lblPrompt5", 120, 1530, 1560, 270, 8},   {"txtPrompt5", 1710, 1500, 2640, 315, 9},
        {"lblPrompt6", 120, 1875, 1560, 270, 8},   {"txtPrompt6", 1710, 1845, 2640, 315, 9},
        {"lblPrompt7", 120, 2220, 1560, 270, 8},   {"txtPrompt7", 1710, 2190, 2640, 315, 9},
        {"lblPrompt8", 120, 2565, 1560, 270, 8},   {"txtPrompt8", 1710, 2535, 2640, 315, 9},
        {"lblPrompt9", 120, 2910, 1560, 270, 8},   {"txtPrompt9", 1710, 2880, 2640, 315, 9},
        {"lblPrompt10", 120, 3255, 1560, 270, 8},  {"txtPrompt10", 1710, 3225, 2640, 315, 9},
        {"lblPrompt11", 120, 3600, 1560, 270, 8},  {"txtPrompt11", 1710, 3570, 2640, 315, 9},
        {"lblPrompt12", 120, 3945, 1560, 270, 8},  {"txtPrompt12", 1710, 3915, 2640, 315, 9},
        {"lblPrompt13", 120, 4290, 1560, 270, 8},  {"txtPrompt13", 1710, 4260, 2640, 315, 9},
        {"lblPrompt14", 120, 4635, 1560, 270, 8},  {"txtPrompt14", 1710, 4605, 2640, 315, 9},
        {"lblPrompt15", 120, 4980, 1560, 270, 8},  {"txtPrompt15", 1710, 4950, 2640, 315, 9},
        {"lblPrompt16", 4680, 150, 1560, 270, 8},  {"txtPrompt16", 6270, 120, 2640, 315, 9},
        {"lblPrompt17", 4680, 495, 1560, 270, 8},  {"txtPrompt17", 6270, 465, 2640, 315, 9},
        {"lblPrompt18", 4680, 840, 1560, 270, 8},  {"txtPrompt18", 6270, 810, 2640, 315, 9},
        {"lblPrompt19", 4680, 1185, 1560, 270, 8}, {"txtPrompt19", 6270, 1155, 2640, 315, 9},
        {"lblPrompt20", 4680, 1530, 1560, 270, 8}, {"txtPrompt20", 6270, 1500, 2640, 315, 9},
        {"lblPrompt21", 4680, 1875, 1560, 270, 8}, {"txtPrompt21", 6270, 1845, 2640, 315, 9},
        {"lblPrompt22", 4680, 2220, 1560, 270, 8}, {"txtPrompt22", 6270, 2190, 2640, 315, 9},
        {"lblPrompt23", 4680, 2565, 1560, 270, 8}, {"txtPrompt23", 6270, 2535, 2640, 315, 9},
        {"lblPrompt24", 4680, 2910, 1560, 270, 8}, {"txtPrompt24", 6270, 2880, 2640, 315, 9},
        {"lblPrompt25", 4680, 3255, 1560, 270, 8}, {"txtPrompt25", 6270, 3225, 2640, 315, 9},
        {"lblPrompt26", 4680, 3600, 1560, 270, 8}, {"txtPrompt26", 6270, 3570, 2640, 315, 9},
        {"lblPrompt27", 4680, 3945, 1560, 270, 8}, {"txtPrompt27", 6270, 3915, 2640, 315, 9},
        {"lblPrompt28", 4680, 4290, 1560, 270, 8}, {"txtPrompt28", 6270, 4260, 2640, 315, 9},
        {"lblPrompt29", 4680, 4635, 1560, 270, 8}, {"txtPrompt29", 6270, 4605, 2640, 315, 9},
        {"lblPrompt30", 4680, 4980, 1560, 270, 8}, {"txtPrompt30", 6270, 4950, 2640, 315, 9},
        {"optDefault", 120, 5430, 1650, 390, 8},   {"optAlign0", 4680, 5430, 1440, 390, 8},
        {"optAlign1", 6180, 5430, 1440, 390, 8},   {"optAlign2", 7680, 5430, 1440, 390, 8},
    };
    // The reference stays valid for the rest of the program, since the vector is static.
    return places;
}

// Returns the Russian page's table, which has the Latin page's row pitch and command row. Its
// labels start 60 twips further left, at 60 and 4650, and are numbered 1 to 30. The cell rows are
// named Image1Row0 to Image1Row29, matching the zero-based index the constructor uses for rows and
// the r + 1 it uses for labels.
const std::vector<Place>& russian_prompts_layout() {
    // A row is 2928 twips wide (18.3 × 160) and 300 high, and it starts 30 twips after its label
    // ends: 60 + 1560 + 30 = 1650 on the left and 4650 + 1560 + 30 = 6240 on the right. A left row
    // ends at 4578, before the right labels begin. optRusD, optRusL, optRusC and optRusR take the
    // same rectangles as optDefault and optAlign0 to optAlign2.
    static const std::vector<Place> places{
        {"lblRusPrompt1", 60, 150, 1560, 270, 8},     {"Image1Row0", 1650, 120, 2928, 300, 8},
        {"lblRusPrompt2", 60, 495, 1560, 270, 8},     {"Image1Row1", 1650, 465, 2928, 300, 8},
        {"lblRusPrompt3", 60, 840, 1560, 270, 8},     {"Image1Row2", 1650, 810, 2928, 300, 8},
        {"lblRusPrompt4", 60, 1185, 1560, 270, 8},    {"Image1Row3", 1650, 1155, 2928, 300, 8},
        {"lblRusPrompt5", 60, 1530, 1560, 270, 8},    {"Image1Row4", 1650, 1500, 2928, 300, 8},
        {"lblRusPrompt6", 60, 1875, 1560, 270, 8},    {"Image1Row5", 1650, 1845, 2928, 300, 8},
        {"lblRusPrompt7", 60, 2220, 1560, 270, 8},    {"Image1Row6", 1650, 2190, 2928, 300, 8},
        {"lblRusPrompt8", 60, 2565, 1560, 270, 8},    {"Image1Row7", 1650, 2535, 2928, 300, 8},
        {"lblRusPrompt9", 60, 2910, 1560, 270, 8},    {"Image1Row8", 1650, 2880, 2928, 300, 8},
        {"lblRusPrompt10", 60, 3255, 1560, 270, 8},   {"Image1Row9", 1650, 3225, 2928, 300, 8},
        {"lblRusPrompt11", 60, 3600, 1560, 270, 8},   {"Image1Row10", 1650, 3570, 2928, 300, 8},
        {"lblRusPrompt12", 60, 3945, 1560, 270, 8},   {"Image1Row11", 1650, 3915, 2928, 300, 8},
        {"lblRusPrompt13", 60, 4290, 1560, 270, 8},   {"Image1Row12", 1650, 4260, 2928, 300, 8},
        {"lblRusPrompt14", 60, 4635, 1560, 270, 8},   {"Image1Row13", 1650, 4605, 2928, 300, 8},
        {"lblRusPrompt15", 60, 4980, 1560, 270, 8},   {"Image1Row14", 1650, 4950, 2928, 300, 8},
        {"lblRusPrompt16", 4650, 150, 1560, 270, 8},  {"Image1Row15", 6240, 120, 2928, 300, 8},
        {"lblRusPrompt17", 4650, 495, 1560, 270, 8},  {"Image1Row16", 6240, 465, 2928, 300, 8},
        {"lblRusPrompt18", 4650, 840, 1560, 270, 8},  {"Image1Row17", 6240, 810, 2928, 300, 8},
        {"lblRusPrompt19", 4650, 1185, 1560, 270, 8}, {"Image1Row18", 6240, 1155, 2928, 300, 8},
        {"lblRusPrompt20", 4650, 1530, 1560, 270, 8}, {"Image1Row19", 6240, 1500, 2928, 300, 8},
        {"lblRusPrompt21", 4650, 1875, 1560, 270, 8}, {"Image1Row20", 6240, 1845, 2928, 300, 8},
        {"lblRusPrompt22", 4650, 2220, 1560, 270, 8}, {"Image1Row21", 6240, 2190, 2928, 300, 8},
        {"lblRusPrompt23", 4650, 2565, 1560, 270, 8}, {"Image1Row22", 6240, 2535, 2928, 300, 8},
        {"lblRusPrompt24", 4650, 2910, 1560, 270, 8}, {"Image1Row23", 6240, 2880, 2928, 300, 8},
        {"lblRusPrompt25", 4650, 3255, 1560, 270, 8}, {"Image1Row24", 6240, 3225, 2928, 300, 8},
        {"lblRusPrompt26", 4650, 3600, 1560, 270, 8}, {"Image1Row25", 6240, 3570, 2928, 300, 8},
        {"lblRusPrompt27", 4650, 3945, 1560, 270, 8}, {"Image1Row26", 6240, 3915, 2928, 300, 8},
        {"lblRusPrompt28", 4650, 4290, 1560, 270, 8}, {"Image1Row27", 6240, 4260, 2928, 300, 8},
        {"lblRusPrompt29", 4650, 4635, 1560, 270, 8}, {"Image1Row28", 6240, 4605, 2928, 300, 8},
        {"lblRusPrompt30", 4650, 4980, 1560, 270, 8}, {"Image1Row29", 6240, 4950, 2928, 300, 8},
        {"optRusD", 120, 5430, 1650, 390, 8},         {"optRusL", 4680, 5430, 1440, 390, 8},
        {"optRusC", 6180, 5430, 1440, 390, 8},        {"optRusR", 7680, 5430, 1440, 390, 8},
    };
    // This table is also a function-local static, built once and shared by every call.
    return places;
}

}  // namespace qrv47::ui
