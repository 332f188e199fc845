#pragma once
// Files that can hold customer data or secrets — the settings, the SQLite register and its
// journal, the production log, the backups of pagers — are for their user alone: created mode
// 0600 whatever the umask, in a folder others cannot enter.  Every place that creates such a
// file opens it here.
//
// Two kinds of folder hold them.  The program's own (the program folder) is made 0700, and
// tightened to 0700 when an earlier version or a permissive umask left it open.  A folder the
// user named (for a log or backups elsewhere) keeps its mode, which is the user's choice, but
// one that anyone may write into is refused: another user could put a file or link of theirs
// under the name the program writes.

#include <sys/types.h>

#include <string>

#include "common/status.h"
#include "fileio/fd.h"

namespace qrv47::fileio {

inline constexpr mode_t kPrivateFileMode = 0600;
inline constexpr mode_t kPrivateFolderMode = 0700;

// The program's own folder `dir`: created with the folders above it (each 0700), or made 0700
// when it exists with more; an error names why not (not a folder, another user's, ...).
Status own_private_folder(const std::string& dir);

// A folder the user named for private files: refused when it is writable by everyone.
// `what` names it in the message ("the backup folder").  A folder that cannot be looked at is
// left to the open that follows, which says why.
Status check_named_folder(const std::string& dir, const std::string& what);

// The folder of a file's path ("." for a bare name).
std::string folder_of(const std::string& path);

// open(2) of a private file: a file that `flags` (O_CREAT) creates is mode 0600.  An existing
// file keeps its mode.  O_CLOEXEC is added.
Fd open_private(const std::string& path, int flags);

}  // namespace qrv47::fileio
