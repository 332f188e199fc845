#pragma once
#include "ui/layout/design.h"

namespace qrv47::ui {

// The tab buttons and their labels, the mode options, the pages and the status label.
const DesignTable& window_design();

}  // namespace qrv47::ui
