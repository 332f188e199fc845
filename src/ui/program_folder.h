#pragma once
// The window's program folder is the one qrv47ctl and the register use: see
// station/program_folder.h.

#include "station/program_folder.h"

namespace qrv47::ui {

using station::ensure_program_folder;
using station::program_folder_path;

}  // namespace qrv47::ui
