#pragma once
// The "Alerts and Status" page (picSet2): the pager's menu and alert tone, the alert and
// status settings with the battery gauge and the contrast slider, manual write with the
// access code, and the power-up logo with its font, alignment and the prompt language.

#include "ui/focus_order.h"
#include "ui/pages/page.h"

namespace qrv47::ui {

const DesignTable& alerts_page_design();
const FocusOrder& alerts_page_focus_order();
std::unique_ptr<Page> make_alerts_page();

}  // namespace qrv47::ui
