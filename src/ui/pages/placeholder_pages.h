#pragma once
// Empty panels with the names of the "Alerts and Status" and "Prompts Edit" pages, so that the
// tabs, the resizing and the mode switch work before those pages are built.

#include "ui/pages/page.h"

namespace qrv47::ui {

std::unique_ptr<Page> make_status_placeholder();
std::unique_ptr<Page> make_prompts_placeholder();

}  // namespace qrv47::ui
