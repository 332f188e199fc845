#pragma once
// The editor each qrv47ctl command works in, started as the window starts.

#include <memory>
#include <string>

#include "cli/cli_operator.h"
#include "common/link_type.h"
#include "editor/editor.h"

namespace qrv47::cli {

// Defaults built, first band selected, every control bound.  No default.tbl is loaded: a
// command works on the file it names.
std::unique_ptr<editor::Editor> start_editor(CliOperator& op, LinkType link = kBuildLinkType);

// File>Open with the name given; false when the editor refused the file (it said why).
bool open_table(editor::Editor& ed, const std::string& path);

// File>Save As... with the name given (asking before an existing file is replaced); false
// when nothing was saved.
bool save_table_as(editor::Editor& ed, const std::string& path);

}  // namespace qrv47::cli
