// Design rectangles of the "Alerts and Status" page, in twips (15 to a pixel at the design
// size), with font sizes in points.  Moving a control is a change of this table only.
#include "ui/alerts_page.h"

namespace qrv47::ui {

// Returns one shared table that the page's layout code looks up by control name. Each entry gives
// a name, a rectangle and a font size. For example, "chkCtl22" sits at 180, 240 twips, which is
// 12, 16 pixels at the design size; its 2850-twip width is 190 pixels.
const std::vector<Place>& alerts_page_layout() {
    // The table is a function-local static, so it is built once, on the first call, and C++ makes
    // that first build thread-safe. The check-box column steps 270 twips per row, which equals
    // each box's height, so the rows touch without overlapping. A "lbl_" entry is placed above its
    // control: lbl_cboCtl3 is 210 high at 270, and cboCtl3 starts at 480. The two text boxes use
    // size 9; every other entry uses 8.
    static const std::vector<Place> places{
        {"fraAlerts", 60, 0, 9165, 3570, 8},         {"chkCtl22", 180, 240, 2850, 270, 8},
        {"chkCtl18", 180, 510, 2850, 270, 8},        {"chkCtl0", 180, 780, 2850, 270, 8},
        {"chkCtl6", 180, 1050, 2850, 270, 8},        {"chkCtl23", 180, 1320, 2850, 270, 8},
        {"chkCtl2", 180, 1590, 2850, 270, 8},        {"chkCtl20", 180, 1860, 2850, 270, 8},
        {"chkCtl17", 180, 2130, 2850, 270, 8},       {"chkCtl3", 180, 2400, 2850, 270, 8},
        {"chkCtl21", 180, 2670, 2850, 270, 8},       {"chkCtl1", 180, 2940, 2850, 270, 8},
        {"chkCtl19", 180, 3210, 2850, 270, 8},       {"lbl_cboCtl3", 3180, 270, 3000, 210, 8},
        {"cboCtl3", 3180, 480, 1650, 300, 8},        {"lbl_cboCtl5", 3180, 810, 3000, 210, 8},
        {"cboCtl5", 3180, 1020, 1650, 300, 8},       {"lbl_cboCtl4", 3180, 1350, 3000, 210, 8},
        {"cboCtl4", 3180, 1560, 1650, 300, 8},       {"lbl_cboCtl2", 3180, 1890, 3000, 210, 8},
        {"cboCtl2", 3180, 2100, 1650, 300, 8},       {"lbl_cboSLC", 3180, 2430, 3000, 210, 8},
        {"cboSLC", 3180, 2640, 1650, 300, 8},        {"lbl_cboORC", 3180, 2970, 3000, 210, 8},
        {"cboORC", 3180, 3180, 1650, 300, 8},        {"lbl_cboBatLev2", 6360, 270, 2700, 210, 8},
        {"cboBatLev2", 6360, 480, 1260, 300, 8},     {"lbl_cboBatLev1", 6360, 810, 2700, 210, 8},
        {"cboBatLev1", 6360, 1020, 1260, 300, 8},    {"lbl_cboBatLev0", 6360, 1350, 2700, 210, 8},
        {"cboBatLev0", 6360, 1560, 1260, 300, 8},    {"lbl_Slider1", 6360, 2250, 2700, 210, 8},
        {"Slider1", 6360, 2505, 1155, 330, 8},       {"lblContrast", 7590, 2505, 780, 330, 8},
        {"lblValue", 8430, 2505, 450, 330, 8},       {"fraMenu", 60, 3630, 2250, 2415, 8},
        {"chkMenu0", 180, 3870, 2040, 255, 8},       {"chkMenu1", 180, 4125, 2040, 255, 8},
        {"chkMenu2", 180, 4380, 2040, 255, 8},       {"chkMenu3", 180, 4635, 2040, 255, 8},
        {"chkMenu4", 180, 4890, 2040, 255, 8},       {"chkMenu5", 180, 5145, 2040, 255, 8},
        {"chkMenu6", 180, 5400, 2040, 255, 8},       {"lbl_cboTone", 180, 5715, 780, 270, 8},
        {"cboTone", 990, 5685, 1200, 300, 8},        {"fraManual", 2370, 3630, 2850, 2415, 8},
        {"chkCtl16", 2490, 3870, 2670, 270, 8},      {"chkCtl4", 2490, 4155, 2670, 270, 8},
        {"chkCtl5", 2490, 4440, 2670, 270, 8},       {"chkCtl7", 2490, 4725, 2670, 270, 8},
        {"lbl_txtPass", 2490, 5100, 1380, 270, 8},   {"txtPass", 3900, 5070, 900, 300, 9},
        {"fraPrompts", 5280, 3630, 3945, 2415, 8},   {"lbl_cboCtl6", 5400, 3870, 1950, 270, 8},
        {"cboCtl6", 7380, 3840, 1350, 300, 8},       {"lbl_cboLogo", 5400, 4230, 1950, 270, 8},
        {"cboLogo", 7380, 4200, 1725, 300, 8},       {"lbl_cboLng", 5400, 4590, 1950, 270, 8},
        {"cboLng", 7380, 4560, 1350, 300, 8},        {"lbl_txtPrompt0", 5400, 4950, 1200, 270, 8},
        {"txtPrompt0", 6600, 4920, 2520, 300, 9},    {"optLogoAlign0", 5400, 5310, 1200, 330, 8},
        {"optLogoAlign1", 6645, 5310, 1200, 330, 8}, {"optLogoAlign2", 7890, 5310, 1200, 330, 8},
    };
    // The reference stays valid for the whole run because the vector is static; callers read it
    // and do not get a copy.
    return places;
}

}  // namespace qrv47::ui
