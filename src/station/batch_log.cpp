#include "station/batch_log.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "station/output_target.h"
#include "fileio/fd.h"
#include "fileio/private_file.h"
#include "station/output_text.h"

namespace qrv47::station {

std::string iso8601_local(std::time_t time) {
    std::tm local{};
    localtime_r(&time, &local);
    char buf[40];
    if (std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S%z", &local) == 0) return {};
    // strftime gives +0200; ISO 8601's extended form wants +02:00.
    std::string s = buf;
    if (s.size() >= 5) s.insert(s.size() - 2, ":");
    return s;
}

std::string csv_text_cell(const std::string& text) {
    // Only a number is worth the formula that keeps its leading zeros; anything else is
    // outside text and goes as such.
    const bool number = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
    if (text.empty()) return {};
    return number ? "=\"" + text + "\"" : csv_cell(text);
}

std::string batch_log_first_columns() {
    return "time,pager,capcode1,capcode2,outcome,table,link,port,host,user,backup,message";
}

std::string batch_log_header() {
    return batch_log_first_columns() + ",job,label";
}

std::string batch_log_line(const BatchRecord& r, const LogContext& c) {
    // Every text from outside (paths, names, messages) goes through csv_cell: quoted, one
    // line, no control characters, never a formula.  Outcome and link are the program's own
    // words, bare as they always were.
    // A pager of no job has the two later columns empty.
    const auto optional = [](const std::string& text) {
        return text.empty() ? text : csv_cell(text);
    };
    return iso8601_local(r.time) + "," + std::to_string(r.pager) + "," + csv_text_cell(r.capcode1) +
           "," + csv_text_cell(r.capcode2) + "," + csv_word(r.outcome) + "," + csv_cell(c.table) +
           "," + csv_word(c.link) + "," + csv_cell(c.port) + "," + csv_cell(c.host) + "," +
           csv_cell(c.user) + "," + csv_cell(r.backup) + "," + csv_cell(r.message) + "," +
           optional(r.job) + "," + optional(r.label);
}

std::string station_host() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return "unknown";
    return name;
}

std::string station_user() {
    // getpwuid_r: several boards' threads ask at once.
    struct passwd entry {};
    struct passwd* pw = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof buffer, &pw) == 0 && pw)
        return pw->pw_name;
    if (const char* user = std::getenv("USER")) return user;
    return std::to_string(::geteuid());
}

int last_pager_number_in(std::string_view tail) {
    int last = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= tail.size(); ++i) {
        if (i < tail.size() && tail[i] != '\n') continue;
        const std::string_view line = tail.substr(start, i - start);
        start = i + 1;
        const auto first = line.find(',');
        if (first == std::string_view::npos) continue;
        const auto second = line.find(',', first + 1);
        const std::string_view number = line.substr(first + 1, second - first - 1);
        if (number.empty() || number.size() > 9 ||
            !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        last = std::stoi(std::string(number));
    }
    return last;
}

namespace {

// The log's tail is enough to find the last number; a log of years stays cheap to open.
constexpr std::streamoff kTailBytes = 64 * 1024;

int last_pager_number(std::ifstream& in) {
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    const std::streamoff from = std::max<std::streamoff>(0, size - kTailBytes);
    in.seekg(from);
    std::vector<char> tail(static_cast<std::size_t>(size - from));
    in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
    return last_pager_number_in(std::string_view(tail.data(), tail.size()));
}

// The log names customers and their pagers: a log it creates is the user's alone.
fileio::Fd open_log(const std::string& path) {
    return fileio::open_private(path, O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY);
}

Status write_line(const std::string& path, const std::string& line) {
    fileio::Fd fd = open_log(path);
    if (!fd.valid()) return Status::error("cannot append to " + path + ": " + fileio::errno_text());
    const std::string text = line + '\n';
    if (!fileio::write_fully(fd.get(), reinterpret_cast<const std::uint8_t*>(text.data()),
                             text.size()))
        return Status::error("cannot write to " + path + ": " + fileio::errno_text());
    return Status::ok();
}

}  // namespace

Status check_appendable(const std::string& path) {
    // First, without opening it: a FIFO must not hang the program here.
    if (Status s = check_output(path, OutputKind::ProductionLog); !s) return s;
    if (Status s = fileio::check_named_folder(fileio::folder_of(path), "the log's folder"); !s)
        return s;
    if (!open_log(path).valid())
        return Status::error("cannot append to " + path + ": " + fileio::errno_text());
    return Status::ok();
}

Status ProductionLog::open(const std::string& path, LogContext context) {
    if (Status s = check_appendable(path); !s) return s;
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    // A log that already holds rows continues their numbering; a new or empty one starts at 1
    // with a header row.  Nothing but a regular file gets this far.
    const bool has_rows = exists && S_ISREG(st.st_mode) && st.st_size > 0;
    next_pager_ = 1;
    if (has_rows) {
        std::ifstream in(path, std::ios::binary);
        if (!in) return Status::error("cannot read " + path + ": " + std::strerror(errno));
        next_pager_ = last_pager_number(in) + 1;
        // A last line cut short (a crash, a full disk) must not swallow the next row.
        in.clear();
        in.seekg(-1, std::ios::end);
        const bool ends_line = in.get() == '\n';
        std::ofstream out(path, std::ios::app | std::ios::binary);
        if (!out) return Status::error("cannot append to " + path + ": " + std::strerror(errno));
        if (!ends_line && !(out << '\n' && out.flush()))
            return Status::error("cannot write to " + path + ": " + std::strerror(errno));
    } else if (!exists || S_ISREG(st.st_mode)) {
        if (Status s = write_line(path, batch_log_header()); !s) return s;
    }
    path_ = path;
    context_ = std::move(context);
    return Status::ok();
}

Status ProductionLog::append(BatchRecord& record) {
    record.pager = next_pager_;
    if (Status s = write_line(path_, batch_log_line(record, context_)); !s) return s;
    ++next_pager_;
    return Status::ok();
}

}  // namespace qrv47::station
