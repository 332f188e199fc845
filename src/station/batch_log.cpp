#include "station/batch_log.h"

#include <cerrno>
#include <cstring>
#include <fstream>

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

std::string csv_quoted(const std::string& text) {
    std::string s = "\"";
    for (char c : text) {
        if (c == '"') s += '"';
        s += c;
    }
    return s + "\"";
}

std::string batch_log_line(const BatchRecord& r) {
    return iso8601_local(r.time) + "," + std::to_string(r.pager) + "," + r.capcode1 + "," +
           r.capcode2 + "," + r.outcome + "," + csv_quoted(r.message);
}

namespace {
Status open_for_append(const std::string& path, std::ofstream& out) {
    out.open(path, std::ios::app | std::ios::binary);
    if (!out) return Status::error("cannot append to " + path + ": " + std::strerror(errno));
    return Status::ok();
}
}  // namespace

Status check_appendable(const std::string& path) {
    std::ofstream out;
    return open_for_append(path, out);
}

Status append_line(const std::string& path, const std::string& line) {
    std::ofstream out;
    if (Status s = open_for_append(path, out); !s) return s;
    out << line << '\n';
    out.flush();
    if (!out) return Status::error("cannot write to " + path + ": " + std::strerror(errno));
    return Status::ok();
}

}  // namespace qrv47::station
