#pragma once
// The one rule for every file the programs write: what kind of output it is, what its path
// holds now, and from those two whether it may be created, replaced (only after a Yes),
// appended to, reused, or must be refused.  Every writer asks here before any pager is
// touched, so a slip of the keyboard (`-o site.tbl`, `--log notes.txt`) loses nothing.
//
// Never over a table file or a file of another kind: a table is replaced only by a table, a
// configuration text by one, a PDF by a PDF, a log export by a log.  The production log is
// appended to only when its header row says it is one; a simulated pager's memory file is
// reused only when it is one (2048 bytes).  A folder, FIFO, device or socket is never written.
// Deciding never blocks: a FIFO is recognised without being opened, and a file is opened
// non-blocking to look at its first bytes.

#include <cstdint>
#include <string>

#include "common/status.h"

namespace qrv47::station {

enum class OutputKind {
    Table,            // read's table, new
    ConfigText,       // export -o
    ProductionLog,    // appended to, pager after pager
    LogExport,        // the register's records as a log, saved whole
    Pdf,              // delivery sheet, labels
    SimulatedMemory,  // --simulate=FILE, read at the start and kept at the end
};

enum class PathHolds {
    Nothing,
    EmptyFile,
    Table,  // 1024-byte image with "QRV47" in its place (a memory file holds one too)
    Log,    // begins with the production log's header row
    ConfigText,
    Pdf,
    OtherFile,  // a regular file of none of the kinds above
    Folder,
    Fifo,
    Device,
    Socket,
    DanglingLink,  // a symbolic link to nothing
    Unreadable,    // a regular file whose bytes cannot be looked at
    Unknown,       // stat failed for another reason than its absence
};

enum class OutputDecision {
    Create,   // nothing is there yet
    Replace,  // a file of the same kind: replaced only after a Yes
    Append,   // a production log (or an empty file that becomes one)
    Reuse,    // a simulated memory file, read and kept again
    Refuse,
};

struct OutputTarget {
    std::string path;
    OutputKind kind = OutputKind::Table;
    PathHolds holds = PathHolds::Nothing;
    std::uint64_t size = 0;  // of a regular file
    std::string error;       // the system's reason for Unreadable and Unknown
    OutputDecision decision = OutputDecision::Create;

    bool refused() const { return decision == OutputDecision::Refuse; }
    bool asks() const { return decision == OutputDecision::Replace; }
};

// Looks at `path` (following symbolic links) and decides for an output of `kind`.
OutputTarget judge_output(const std::string& path, OutputKind kind);

// What the decision says when it is Refuse: "run.csv is a table file, not a log file; name an
// ordinary file for the log".  Empty for any other decision.
std::string refusal_text(const OutputTarget& target);

// The same as a Status: an error for Refuse; ok otherwise (a Replace still needs its Yes,
// which the front end asks).
Status check_output(const std::string& path, OutputKind kind);

}  // namespace qrv47::station
