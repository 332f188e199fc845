#pragma once
// The "Code and Features" page: the mail-drop summary, the frequency frame, the six capcode
// rows with their function bits, and the auto-increase options.

#include "ui/focus_order.h"
#include "ui/pages/page.h"

namespace qrv47::ui {

const DesignTable& code_page_design();
const FocusOrder& code_page_focus_order();
std::unique_ptr<Page> make_code_page();

}  // namespace qrv47::ui
