/*
 * Decides whether an output may be written at a path. judge_output runs look, which stats the path
 * and, for a regular file, reads its first bytes to say what it holds. decide then weighs that
 * against the output's kind to Create, Append, Replace, Reuse or Refuse. refusal_text and
 * check_output turn a refusal into a message naming what the path holds and the role the output
 * needed.
 */
#include "station/output_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "editor/config_text.h"
#include "fileio/fd.h"
#include "sim/pager_memory.h"
#include "station/batch_log.h"
#include "tablefile/table_file.h"

namespace qrv47::station {

namespace {

constexpr const char kPdfMagic[] = "%PDF-";
// The bytes a head must reach for the "QRV47" mark at kTableModelOffset to be seen.
constexpr std::size_t kModelEnd = kTableModelOffset + 5;

// A head shorter than the prefix never matches.
bool begins_with(const std::vector<std::uint8_t>& head, const std::string& prefix) {
    return head.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), head.begin());
}

// What a regular file's first bytes say it is.
PathHolds kind_of_contents(const std::vector<std::uint8_t>& head, std::uint64_t size) {
    // Size 0 decides before any content test. The tests then run log header, PDF, configuration
    // title and table mark, and a file matching none is OtherFile.
    if (size == 0) return PathHolds::EmptyFile;
    // The header first: a long log whose bytes 993-997 happen to read "QRV47" is a log.
    if (begins_with(head, batch_log_first_columns())) return PathHolds::Log;
    if (begins_with(head, kPdfMagic)) return PathHolds::Pdf;
    if (begins_with(head, editor::kConfigTextTitle)) return PathHolds::ConfigText;
    // A file too short to reach the mark is never a table.
    if (head.size() >= kModelEnd && std::memcmp(head.data() + kTableModelOffset, "QRV47", 5) == 0)
        return PathHolds::Table;
    return PathHolds::OtherFile;
}

// Only for what is not a regular file; anything other than a folder, FIFO or socket is counted as
// a device.
PathHolds kind_of_node(mode_t mode) {
    if (S_ISDIR(mode)) return PathHolds::Folder;
    if (S_ISFIFO(mode)) return PathHolds::Fifo;
    if (S_ISSOCK(mode)) return PathHolds::Socket;
    return PathHolds::Device;
}

void look(OutputTarget& t) {
    struct stat st {};
    // stat follows links. On ENOENT, lstat tells a link to a missing file from no entry at all.
    // Any other error leaves the path Unknown with the system's text.
    if (::stat(t.path.c_str(), &st) != 0) {
        const int err = errno;
        struct stat link {};
        if (err == ENOENT && ::lstat(t.path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
            t.holds = PathHolds::DanglingLink;
        else if (err == ENOENT)
            t.holds = PathHolds::Nothing;
        else
            t.holds = PathHolds::Unknown, t.error = std::strerror(err);
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        t.holds = kind_of_node(st.st_mode);
        return;
    }
    // Non-blocking, so that a file swapped for a FIFO since the stat cannot hang the open.
    fileio::Fd fd(::open(t.path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid()) {
        t.holds = PathHolds::Unreadable, t.error = fileio::errno_text();
        return;
    }
    // Judges what was actually opened, so a path swapped after the stat is not taken as the file
    // it was.
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        t.holds = kind_of_node(st.st_mode);
        return;
    }
    t.size = static_cast<std::uint64_t>(st.st_size);
    // Sized for the longer of the two checks. A short file reads fewer bytes, and the resize keeps
    // only those for the content tests.
    std::vector<std::uint8_t> head(std::max(kModelEnd, batch_log_first_columns().size()));
    std::size_t got = 0;
    if (!fileio::read_fully(fd.get(), head.data(), head.size(), got)) {
        t.holds = PathHolds::Unreadable, t.error = fileio::errno_text();
        return;
    }
    head.resize(got);
    t.holds = kind_of_contents(head, t.size);
}

// The kind of file an output of `kind` may replace (or append to, or reuse).
PathHolds own_kind(OutputKind kind) {
    switch (kind) {
        case OutputKind::Table:
            return PathHolds::Table;
        case OutputKind::ConfigText:
            return PathHolds::ConfigText;
        case OutputKind::ProductionLog:
        case OutputKind::LogExport:
            return PathHolds::Log;
        case OutputKind::Pdf:
            return PathHolds::Pdf;
        case OutputKind::SimulatedMemory:
            return PathHolds::Table;
    }
    return PathHolds::OtherFile;
}

// Nothing gives Create for every kind. A production log on a log appends, and a table on a table
// replaces. Simulated memory reuses only a file of exactly sim::PagerMemory::kSize bytes.
OutputDecision decide(const OutputTarget& t) {
    const bool memory = t.kind == OutputKind::SimulatedMemory;
    switch (t.holds) {
        case PathHolds::Nothing:
            return OutputDecision::Create;
        case PathHolds::EmptyFile:
            // Nothing to lose; but an empty file is no pager's memory.
            if (memory) return OutputDecision::Refuse;
            // Only the production log appends; other kinds replace an empty file.
            return t.kind == OutputKind::ProductionLog ? OutputDecision::Append
                                                       : OutputDecision::Replace;
        case PathHolds::Table:
        case PathHolds::OtherFile:
            // A memory file is known by its size: 2048 bytes, the image at its start (or erased).
            if (memory)
                return t.size == sim::PagerMemory::kSize ? OutputDecision::Reuse
                                                         : OutputDecision::Refuse;
            break;
        default:
            break;
    }
    // Any other holding is refused unless it matches the output's own kind. Memory is refused
    // whatever reaches here, including folders, links and unreadable paths.
    if (t.holds != own_kind(t.kind) || memory) return OutputDecision::Refuse;
    return t.kind == OutputKind::ProductionLog ? OutputDecision::Append : OutputDecision::Replace;
}

// The noun used in refusal messages.
const char* role_of(OutputKind kind) {
    switch (kind) {
        case OutputKind::Table:
            return "table";
        case OutputKind::ConfigText:
            return "configuration text";
        case OutputKind::ProductionLog:
        case OutputKind::LogExport:
            return "log";
        case OutputKind::Pdf:
            return "PDF";
        case OutputKind::SimulatedMemory:
            return "simulated memory";
    }
    return "output";
}

// Unknown and Unreadable never reach this; refusal_text words them itself.
std::string what_it_is(const OutputTarget& t) {
    switch (t.holds) {
        case PathHolds::Folder:
            return "a folder";
        case PathHolds::Fifo:
            return "a FIFO";
        case PathHolds::Device:
            return "a device";
        case PathHolds::Socket:
            return "a socket";
        case PathHolds::DanglingLink:
            return "a symbolic link to a file that does not exist";
        case PathHolds::EmptyFile:
            return "an empty file";
        case PathHolds::Table:
            return "a table file";
        case PathHolds::Log:
            return "a production log";
        case PathHolds::ConfigText:
            return "a configuration text";
        case PathHolds::Pdf:
            return "a PDF";
        case PathHolds::OtherFile:
            // For memory the size is the telling fact: a 100-byte file reads "a file of 100 bytes
            // (a memory file has 2048)".
            if (t.kind == OutputKind::SimulatedMemory)
                return "a file of " + std::to_string(t.size) + " bytes (a memory file has " +
                       std::to_string(sim::PagerMemory::kSize) + ")";
            if (t.kind == OutputKind::ProductionLog)
                return "a file of another kind (its first line is not the log's header row)";
            return "a file of another kind";
        default:
            return "a file";
    }
}

}  // namespace

// The target carries the path, kind, holdings, size and error with the decision, for refusal_text
// to word.
OutputTarget judge_output(const std::string& path, OutputKind kind) {
    OutputTarget t;
    t.path = path;
    t.kind = kind;
    look(t);
    t.decision = decide(t);
    return t;
}

std::string refusal_text(const OutputTarget& t) {
    // Returns empty text for any decision but a refusal.
    if (!t.refused()) return {};
    const std::string role = role_of(t.kind);
    if (t.holds == PathHolds::Unknown) return t.path + ": " + t.error;
    if (t.holds == PathHolds::Unreadable)
        return t.path + " cannot be read (" + t.error + "), so what it holds is unknown; it is " +
               "not written over";
    // Folders, FIFOs, devices and sockets are told to name "an ordinary" file. A folder named for
    // a PDF gives "… is a folder, not a PDF file; name an ordinary file for the PDF".
    const bool file = t.holds != PathHolds::Folder && t.holds != PathHolds::Fifo &&
                      t.holds != PathHolds::Device && t.holds != PathHolds::Socket;
    return t.path + " is " + what_it_is(t) + ", not a " + role + " file; name " +
           (file ? "another" : "an ordinary") + " file for the " + role;
}

Status check_output(const std::string& path, OutputKind kind) {
    // Judges afresh on each call and keeps nothing, so a later check sees the path as it is then.
    const OutputTarget t = judge_output(path, kind);
    if (t.refused()) return Status::error(refusal_text(t));
    return Status::ok();
}

}  // namespace qrv47::station
