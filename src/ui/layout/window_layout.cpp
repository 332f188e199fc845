// Design geometry of the main window's client area (twips; fonts in twips, 20 a point).
#include "ui/layout/window_layout.h"

namespace qrv47::ui {

// Each tab label has the same rectangle as its button. The button is created after the label, so
// it lies above it, and hiding the selected tab's button uncovers its label. The four page panels
// also share one rectangle.
const DesignTable& window_design() {
    using K = DesignItem::Kind;
    // The table is built on the first call and lives for the rest of the program. The status
    // line's top of 6405 is one pixel (15 twips) below the pages' bottom, 315 + 6075 = 6390. A
    // font of 160 twips is 8 points.
    static const DesignTable table{
        {"EMoptCode", "picTabBack", K::Bound, nullptr, 270, 60, 1908, 252, 160},
        {"Label14", "picTabBack", K::Bound, nullptr, 270, 60, 1908, 252, 160},
        {"EMoptStatus", "picTabBack", K::Bound, nullptr, 2190, 60, 1908, 252, 160},
        {"Label15", "picTabBack", K::Bound, nullptr, 2190, 60, 1908, 252, 160},
        {"EMoptPrompts", "picTabBack", K::Bound, nullptr, 4110, 60, 1908, 252, 160},
        {"lblPEdit", "picTabBack", K::Bound, nullptr, 4110, 60, 1908, 252, 160},
        {"ModifyOpt", "picTabBack", K::Bound, nullptr, 6180, 105, 1488, 204, 160},
        {"WriteOpt", "picTabBack", K::Bound, nullptr, 7755, 105, 1428, 204, 160},
        {"picSet1", "picTabBack", K::Bound, nullptr, 120, 315, 9285, 6075, 160},
        {"picSet2", "picTabBack", K::Bound, nullptr, 120, 315, 9285, 6075, 160},
        {"picSet5", "picTabBack", K::Bound, nullptr, 120, 315, 9285, 6075, 160},
        {"picSet6", "picTabBack", K::Bound, nullptr, 120, 315, 9285, 6075, 160},
        {"lblMsg", "picTabBack", K::Bound, nullptr, 120, 6405, 9285, 255, 160},
    };
    return table;
}

}  // namespace qrv47::ui
