/*
 * Keeps, in one tab-separated text file, each pager whose register record failed, and replays them
 * into the register later. keep() appends one escaped line and flushes file and folder before it
 * returns; entries() reads the lines back through entry_of(), skipping any that are not a 32-field
 * "v2" line. sync() holds keep()'s process-wide lock while it reads every entry, hands those for
 * the current register to Register::record_kept(), and then rewrites the file with the rest, or
 * removes it when none remain.
 */
#include "register/station_journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <mutex>
#include <sstream>

#include "fileio/private_file.h"

namespace qrv47::reg {

namespace {

// Boards of a gang keep their pagers from threads of their own.
std::mutex journal_lock;

// Fields are separated by tabs; a tab, a line end or a backslash inside one is escaped.
std::string escaped(const std::string& text) {
    // A field holding a, tab, b becomes a, backslash, t, b, so the only raw tabs left in a line
    // are the separators.
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

std::string unescaped(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A lone backslash at the very end is kept as it is; otherwise t, n and r give tab, line
        // end and carriage return, and any other character stands for itself, so two backslashes
        // give one.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return out;
}

long long number(const std::string& text) {
    return std::strtoll(text.c_str(), nullptr, 10);
}

// The journal's format, "v2" first: a line another version wrote is kept, never misread.
std::string line_of(const JournalEntry& e) {
    const PagerRecord& p = e.record;
    // Twenty-four fixed fields, then the capcode slots, the accepted list and the place;
    // entry_of() accepts exactly 32 fields, which leaves room for six slots.
    std::vector<std::string> f{"v2",
                               p.time,
                               p.station,
                               p.user,
                               p.program,
                               p.version,
                               p.link,
                               p.port,
                               p.table,
                               p.image_sha256,
                               p.identity,
                               p.outcome,
                               p.detail,
                               p.message,
                               p.backup,
                               std::to_string(p.job),
                               std::to_string(p.job_row),
                               p.label,
                               std::to_string(p.replaces),
                               p.replace_reason,
                               e.holder.station,
                               std::to_string(e.holder.pid),
                               e.holder.host,
                               e.holder.incarnation};
    // Value, colon, then the enabled and increased flags: capcode 1234, enabled and not increased,
    // is written "1234:10".
    for (const CapcodeSlot& s : p.capcodes)
        f.push_back(std::to_string(s.value) + ":" + (s.enabled ? "1" : "0") +
                    (s.increased ? "1" : "0"));
    std::string accepted;
    // Capcodes 5 and 7 give "5,7"; none gives an empty field.
    for (std::uint32_t c : e.accepted)
        accepted += (accepted.empty() ? "" : ",") + std::to_string(c);
    f.push_back(accepted);
    f.push_back(e.place);
    std::string line;
    for (std::size_t i = 0; i < f.size(); ++i) line += (i ? "\t" : "") + escaped(f[i]);
    return line + "\n";
}

bool entry_of(const std::string& line, JournalEntry& e) {
    // Every field, the empty last one too (a pager no capcode of which was agreed to).
    std::vector<std::string> f;
    // Every tab ends a field, so a trailing tab still yields an empty last field.
    for (std::size_t at = 0;;) {
        const std::size_t tab = line.find('\t', at);
        f.push_back(unescaped(line.substr(at, tab == std::string::npos ? tab : tab - at)));
        if (tab == std::string::npos) break;
        at = tab + 1;
    }
    std::string field;
    // Any other field count or tag rejects the line.
    if (f.size() != 32 || f[0] != "v2") return false;
    PagerRecord& p = e.record;
    p.time = f[1];
    p.station = f[2];
    p.user = f[3];
    p.program = f[4];
    p.version = f[5];
    p.link = f[6];
    p.port = f[7];
    p.table = f[8];
    p.image_sha256 = f[9];
    p.identity = f[10];
    p.outcome = f[11];
    p.detail = f[12];
    p.message = f[13];
    p.backup = f[14];
    p.job = number(f[15]);
    p.job_row = static_cast<int>(number(f[16]));
    p.label = f[17];
    p.replaces = number(f[18]);
    p.replace_reason = f[19];
    e.holder = {f[20], static_cast<int>(number(f[21])), f[22], f[23]};
    for (int s = 0; s < 6; ++s) {
        const std::string& slot = f[24 + s];
        const std::size_t colon = slot.find(':');
        // A slot must end exactly two characters after its colon, or the whole line is rejected;
        // each flag is true only for the character 1.
        if (colon == std::string::npos || slot.size() != colon + 3) return false;
        p.capcodes[s] = {static_cast<std::uint32_t>(number(slot.substr(0, colon))),
                         slot[colon + 1] == '1', slot[colon + 2] == '1'};
    }
    std::istringstream list(f[30]);
    while (std::getline(list, field, ','))
        if (!field.empty()) e.accepted.push_back(static_cast<std::uint32_t>(number(field)));
    e.place = f[31];
    return true;
}

Status write_all(int fd, const std::string& text, const std::string& path) {
    // write() may take fewer bytes than offered, so the loop resumes where it stopped; the fsync
    // that follows is what makes keep() durable.
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) return Status::error("cannot write the station's journal " + path);
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) return Status::error("cannot flush the station's journal " + path);
    return Status::ok();
}

// The folder's entry of a file just made reaches the disk too.
void flush_folder(const std::string& path) {
    // If the folder cannot be opened, its flush is skipped without an error.
    const int dir = ::open(fileio::folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    (void)::fsync(dir);
    ::close(dir);
}

}  // namespace

Status StationJournal::keep(const JournalEntry& entry) {
    std::lock_guard<std::mutex> hold(journal_lock);
    // Opened on each call with O_APPEND, so every line lands at the current end of the file; the
    // lock keeps this process's threads from interleaving their lines.
    fileio::Fd fd = fileio::open_private(path_, O_WRONLY | O_CREAT | O_APPEND);
    if (!fd.valid()) return Status::error("cannot open the station's journal " + path_);
    if (Status s = write_all(fd.get(), line_of(entry), path_); !s) return s;
    flush_folder(path_);
    return Status::ok();
}

// A journal that does not exist reads as no entries, with success.
Status StationJournal::entries(std::vector<JournalEntry>& out) const {
    out.clear();
    std::ifstream in(path_);
    std::string line;
    while (std::getline(in, line)) {
        JournalEntry e;
        if (entry_of(line, e)) out.push_back(std::move(e));
    }
    return Status::ok();
}

Status StationJournal::rewrite(const std::vector<JournalEntry>& left) const {
    if (left.empty()) {
        if (::unlink(path_.c_str()) != 0 && errno != ENOENT)
            return Status::error("cannot empty the station's journal " + path_);
        flush_folder(path_);
        return Status::ok();
    }
    // The lines go to a sibling file, which is flushed and then renamed over the journal, so a
    // crash leaves either the old journal or the new one whole.
    const std::string temp = path_ + ".new";
    std::string text;
    for (const JournalEntry& e : left) text += line_of(e);
    {
        fileio::Fd fd = fileio::open_private(temp, O_WRONLY | O_CREAT | O_TRUNC);
        if (!fd.valid()) return Status::error("cannot rewrite the station's journal " + path_);
        if (Status s = write_all(fd.get(), text, temp); !s) return s;
    }
    if (::rename(temp.c_str(), path_.c_str()) != 0)
        return Status::error("cannot rewrite the station's journal " + path_);
    flush_folder(path_);
    return Status::ok();
}

Status StationJournal::sync(Register& reg, int& recorded) {
    recorded = 0;
    // Held from reading to rewriting: a keep() on another thread in between would append a line
    // that the rewrite then overwrites.
    std::lock_guard<std::mutex> hold(journal_lock);
    std::vector<JournalEntry> kept, left;
    if (Status s = entries(kept); !s) return s;
    if (kept.empty()) return Status::ok();
    Status first;
    for (JournalEntry& e : kept) {
        // Another register's pager waits for that register.
        if (e.place != reg.place()) {
            left.push_back(e);
            continue;
        }
        if (Status s = reg.record_kept(e.record, e.holder, e.accepted); s) {
            ++recorded;
        } else {
            // first takes a failure only while it still holds success, so the first failure is the
            // one returned.
            if (first) first = s;
            left.push_back(e);
        }
    }
    // If this fails, the entries just recorded stay in the journal and are offered again on the
    // next sync.
    if (Status s = rewrite(left); !s) return s;
    return first;
}

std::string journal_synced_note(int recorded) {
    return std::to_string(recorded) +
           " verified pager(s) from this station's journal recorded in the register";
}

}  // namespace qrv47::reg
