// qrv47ctl: the pager tool's editor, table files and Pager commands from a shell.
#include <iostream>
#include <string>
#include <vector>

#include "cli/args.h"
#include "cli/cli_operator.h"
#include "cli/commands.h"
#include "cli/help_text.h"
#include "language/language_setup.h"
#include "station/station_settings.h"

int main(int argc, char** argv) {
    using namespace qrv47::cli;
    // The station's language (else the locale's) first: even a usage error is said in it.
    qrv47::set_up_language(qrv47::station::station_language());
    // argv[0], the program's own name, is left out of the parsed words.
    const ParsedArgs parsed = parse_args(std::vector<std::string>(argv + 1, argv + argc));
    if (parsed.version) {
        std::cout << version_text();
        return kOk;
    }
    if (parsed.help) {
        // Help after a known verb prints that verb's text, else the overview; either way the run
        // succeeds.
        std::cout << (is_verb(parsed.verb) ? verb_text(parsed.verb) : overview_text());
        return kOk;
    }
    if (!parsed.args) {
        std::cerr << usage_error_text(parsed.error, parsed.verb);
        return kUsage;
    }
    Args a = *parsed.args;
    // help and fields are dispatched before any operator is built or station settings taken, so
    // they need neither.
    if (a.command == "help") return cmd_help(a);
    if (a.command == "fields") return cmd_fields(a);
    // The operator gets the command line's answer, force and verbosity before any command that
    // asks or reports runs.
    CliOperator op(a.answer);
    op.set_force(a.force);
    op.set_verbosity(a.verbosity);
    // config runs before take_station_settings, so it is reached even when those settings cannot
    // be taken.
    if (a.command == "config") return cmd_config(a, op);
    if (!take_station_settings(a, op)) return kFailed;
    if (a.command == "new") return cmd_new(a, op);
    if (a.command == "show") return cmd_show(a, op);
    if (a.command == "get") return cmd_get(a, op);
    if (a.command == "set") return cmd_set(a, op);
    if (a.command == "export") return cmd_export(a, op);
    if (a.command == "apply") return cmd_apply(a, op);
    if (a.command == "diff") return cmd_diff(a, op);
    if (a.command == "read") return cmd_read(a, op);
    if (a.command == "write") return cmd_write(a, op);
    if (a.command == "verify") return cmd_verify(a, op);
    if (a.command == "batch") return cmd_batch(a, op);
    if (a.command == "ports") return cmd_ports(a, op);
    if (a.command == "register") return cmd_register(a, op);
    if (a.command == "job") return cmd_job(a, op);
    // A verb that parsed but matches no branch ends like a parse failure: a message on stderr and
    // kUsage.
    std::cerr << usage_error_text("unknown verb " + a.command, a.command);
    return kUsage;
}
