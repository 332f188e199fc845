#pragma once
// Where a batch keeps its own records (the production log, a register) must be an ordinary
// file of its own.  A FIFO would hang the program at its first line, a device swallows the
// records, a folder cannot take them, and a table file named by a slip of the keyboard would
// be ruined by appended lines: each is refused before the first pager, with a message that
// says which.

#include <string>

#include "common/status.h"

namespace qrv47::station {

// `role` names the file in the message ("log", "register").  A missing file is fine (it is
// created later); an existing one must be a regular file (symbolic links followed) that does
// not look like a table: 1024-byte images carry "QRV47" at offsets 993-997.  A file that
// begins with `own_header` is the program's own record whatever its later bytes hold.  Never
// blocks: a FIFO is recognised without being opened, and the file is opened non-blocking.
Status check_bookkeeping_path(const std::string& path, const std::string& role,
                              const std::string& own_header = {});

}  // namespace qrv47::station
