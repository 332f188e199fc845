#pragma once
// The "Code and Features" page: the mail-drop summary, the frequency frame, the six capcode
// rows with their function bits, and the auto-increase options.

#include "ui/pages/page.h"

namespace qrv47::ui {

const DesignTable& code_page_design();
std::unique_ptr<Page> make_code_page();

}  // namespace qrv47::ui
