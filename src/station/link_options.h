#pragma once
// How a front end reaches the programmer: which link, which port, a simulated pager, a trace.
// qrv47ctl and the window take the same options with the same words, parsed here once.

#include <string>
#include <vector>

#include "common/link_type.h"

namespace qrv47::station {

struct LinkOptions {
    LinkType link = kBuildLinkType;
    bool link_given = false;  // --link named a link (else the build's)
    // A /dev/parportN, or the one serial device to try; empty: look for the board.
    std::string port;
    bool simulate = false;
    // Simulated pager: its 2048 bytes are loaded from here when the file exists, and saved
    // back after the command.  Empty: a factory-fresh pager that lives for one run.
    std::string memfile;
    bool trace = false;
    // Production log (CSV) and the folder for a copy of each pager taken before a write.
    std::string log;
    std::string backup_dir;
    // The programming register: a postgresql:// URL or a SQLite file; empty for the
    // station's own (QRV47_REGISTER, the settings file, or register.sqlite in the program folder).
    std::string register_location;
    // USB link: pause a fixed 300 ms after each read request, as earlier versions did, for
    // boards that need it; otherwise a read ends as soon as the whole answer is in.
    bool paced_reads = false;
    // This station's name in the register's records; empty for the host name.  Only from the
    // settings file: see settings_precedence.h.
    std::string station_name;
    // One board of several on this station: its port, named in its backups.  Empty for one.
    std::string board;
};

// Which of the shared options a word was.
enum class LinkOption { None, Link, Port, Simulate, Trace, Log, Backup, PacedReads, Register };

struct LinkOptionMatch {
    LinkOption option = LinkOption::None;  // None: not one of ours, the caller goes on
    std::string error;                     // set when it was ours but malformed
};

// Looks at words[i]; when it is one of the shared options, takes it (and its value, given as
// "--name=value" or as the next word, which advances i) into `out`.
LinkOptionMatch take_link_option(const std::vector<std::string>& words, std::size_t& i,
                                 LinkOptions& out);

// What no single option can tell: an empty string when the options fit together.
std::string check_link_options(const LinkOptions& options);

// One line per option, for a usage text.
extern const char* const kLinkOptionsHelp;
extern const char* const kLogOptionHelp;
extern const char* const kBackupOptionHelp;
extern const char* const kRegisterOptionHelp;

}  // namespace qrv47::station
