#pragma once
// The command line of qrv47ctl: one command, its operands, and the options that apply to it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "station/link_options.h"

namespace qrv47::cli {

struct Args {
    std::string command;
    std::vector<std::string> operands;
    std::optional<bool> answer;  // --yes / --no
    bool json = false;           // show --json
    bool pager = false;          // diff FILE --pager
    std::string output;          // export -o FILE: the text goes there, not to standard output
    // Programmer link, production log and backups: the options the window takes as well.
    station::LinkOptions station;
    // Every --port given, in order: several make a batch program on several boards at once.
    std::vector<std::string> ports;
    // batch
    bool increase1 = false;
    bool increase2 = false;
    std::optional<int> count;
    std::string job_name;  // batch --job NAME: the job's next pagers; register: its pagers
    // write --replace CAPCODE: the new pager takes the capcodes of the lost one whose verified
    // record holds CAPCODE (its reason is query.reason, --reason).
    std::optional<std::uint32_t> replace;
    // read, write, batch: stop before the first byte moves and say what would have happened.
    bool dry_run = false;
    // write, batch: the checks on the pager (empty, not a QRV47, GP / Non GP) answered Yes.
    bool force = false;
    int verbosity = 0;  // -1 -q (errors only), 1 -v (what is tried)
    // register: which records, and how they are printed or exported.
    struct RegisterQuery {
        std::optional<std::uint32_t> capcode;
        std::string since;    // YYYY-MM-DD or YYYY-MM-DDTHH:MM:SSZ, UTC
        std::string station;  // host name
        std::string outcome;  // verified, failed, interrupted
        bool csv = false;
        std::string export_file;  // --export CSV: the production log's columns
        bool in_doubt = false;    // --in-doubt: the capcodes a person must settle
        std::string reason;       // --reason TEXT: why, kept with a settlement
        std::string label;        // --label X: the pager with that label
        std::string find;         // --find TEXT: a scanned capcode or label
    } query;
    // job new NAME: the order, its configuration and where its pagers' capcodes come from.
    struct JobOptions {
        std::string customer;
        std::string table;        // --table FILE
        std::uint32_t block = 0;  // --block N: capcodes held for the job
        std::string rows;         // --rows LIST.csv: one row per pager, its own settings
        std::string map;          // --map "Bed=label,RIC=capcode1": the list's columns
        bool labels_ask = false;  // --labels ask
    } job;
    std::string pdf_file;  // job sheet|labels NAME --pdf FILE
    bool print = false;    // job sheet|labels NAME --print [PRINTER]
    std::string printer;   // empty: CUPS's default
};

struct ParsedArgs {
    std::optional<Args> args;  // nullopt: usage error (see `error`), help or version
    std::string error;         // empty for a request for help or the version
    bool help = false;         // --help / -h: the overview, or the usage of `verb`
    bool version = false;      // --version
    std::string verb;          // without `args`: the verb the words name, if any
};

ParsedArgs parse_args(const std::vector<std::string>& words);

}  // namespace qrv47::cli
