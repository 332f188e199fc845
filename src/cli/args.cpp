/*
 * Turns a command line's words into an Args record, or into a usage error, a help request or a
 * version request. parse_words reads the words once, left to right. The first word that is not an
 * option becomes the command and later ones become operands, so options may come before or after
 * the verb. Each option is stored in Args, and its group (Opt) is noted in a list. Only after
 * every word is read is that list checked against the groups allowed_options gives the command.
 * Then come rules across options, operand counts from operand_counts, and the config and job
 * actions. parse_args adds the verb whenever no Args came back.
 */
#include "cli/args.h"

#include <algorithm>
#include <set>

#include "cli/field_names.h"
#include "cli/help_text.h"
#include "common/text_check.h"
#include "language/translate.h"
#include "register/register.h"
#include "station/gang_batch.h"
#include "station/same_board.h"

namespace qrv47::cli {

namespace {

// Groups of options, not single options: several flags share one group (--since, --station,
// --outcome, --csv and others are all Query), so a command admits or refuses a whole group at
// once.
enum class Opt {
    Answer,
    Json,
    Pager,
    Link,
    Batch,
    Backup,
    DryRun,
    Force,
    Verbosity,
    Register,
    Query,
    Output,
    Job,
    JobName,
    Pdf,
    Reason,
    Replace
};

// Which option groups each command takes.
const std::set<Opt>* allowed_options(const std::string& command) {
    using O = Opt;
    // The sets are function-local statics, built on the first call; the pointers returned stay
    // valid for the rest of the program.
    static const std::set<Opt> file{O::Answer, O::Verbosity};
    static const std::set<Opt> show{O::Answer, O::Json, O::Verbosity};
    static const std::set<Opt> diff{O::Answer, O::Pager, O::Link, O::Verbosity};
    static const std::set<Opt> read{O::Answer, O::Link, O::DryRun, O::Verbosity};
    static const std::set<Opt> write{O::Answer,    O::Link,     O::DryRun, O::Force,  O::Backup,
                                     O::Verbosity, O::Register, O::Reason, O::Replace};
    static const std::set<Opt> verify{O::Answer, O::Link, O::Verbosity};
    static const std::set<Opt> batch{O::Answer, O::Link,      O::Batch,    O::DryRun, O::Force,
                                     O::Backup, O::Verbosity, O::Register, O::JobName};
    static const std::set<Opt> reg{O::Answer, O::Json,    O::Verbosity, O::Register,
                                   O::Query,  O::JobName, O::Reason,    O::Force};
    static const std::set<Opt> job{O::Answer, O::Verbosity, O::Register, O::Job, O::Pdf, O::DryRun};
    static const std::set<Opt> none{O::Verbosity};
    static const std::set<Opt> exporting{O::Answer, O::Verbosity, O::Output};
    // These four verbs share one set and differ only in their operand counts.
    if (command == "new" || command == "get" || command == "set" || command == "apply")
        return &file;
    if (command == "export") return &exporting;
    if (command == "show") return &show;
    if (command == "diff") return &diff;
    if (command == "read") return &read;
    if (command == "write") return &write;
    if (command == "verify") return &verify;
    if (command == "batch") return &batch;
    if (command == "register") return &reg;
    if (command == "job") return &job;
    if (command == "ports" || command == "fields" || command == "help" || command == "config")
        return &none;
    // nullptr marks an unknown verb; parse_words turns it into an error that may suggest the
    // nearest verb.
    return nullptr;
}

// Operand counts: {minimum, maximum}, -1 for no maximum.
std::pair<int, int> operand_counts(const Args& a) {
    // Gives only a range: config and job get their exact count per action later in parse_words,
    // once the action word is known.
    const std::string& c = a.command;
    // Tested before the general batch rule, so "batch --job NAME" needs no FILE, while "batch
    // FILE" needs exactly one operand.
    if (c == "batch" && !a.job_name.empty()) return {0, 0};  // the job names its table
    if (c == "new" || c == "show" || c == "read" || c == "write" || c == "verify" || c == "batch" ||
        c == "export")
        return {1, 1};
    if (c == "get" || c == "set") return {2, -1};
    if (c == "apply") return {2, 2};
    // --pager cuts diff's operands from two to one.
    if (c == "diff") return a.pager ? std::pair{1, 1} : std::pair{2, 2};
    if (c == "fields" || c == "help") return {0, 1};
    if (c == "config") return {1, 3};
    // register settle CAPCODE DECISION, register group add|remove RANGE, register group list
    if (c == "register") return {0, 3};
    if (c == "job") return {1, 2};  // new NAME, list, show NAME, sheet NAME, labels NAME
    return {0, 0};                  // ports
}

// Accepts only 1 to 6 decimal digits, so the value is at most 999999 and std::stoi can neither
// throw nor overflow. "0" or "000" writes 0 into out and then returns false, because a count must
// be at least 1.
bool parse_count(const std::string& text, int& out) {
    if (text.empty() || text.size() > 6 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    out = std::stoi(text);
    return out >= 1;
}

// Maps each kind of link option to the group that admits it. Log falls in the Batch group, so only
// batch takes a log. Backup is admitted by write and batch. Register is admitted by write, batch,
// register and job. Any other kind is Link.
Opt option_group(station::LinkOption o) {
    if (o == station::LinkOption::Log) return Opt::Batch;
    if (o == station::LinkOption::Backup) return Opt::Backup;
    if (o == station::LinkOption::Register) return Opt::Register;
    return Opt::Link;
}

// "--port=x" gives "--port"; with no '=', find returns npos and substr keeps the whole word.
std::string name_of(const std::string& word) {
    return word.substr(0, word.find('='));
}

// A result with no args and a non-empty error; help and version stay false.
ParsedArgs fail(std::string error) {
    ParsedArgs p;
    p.error = std::move(error);
    return p;
}

// The verb of a command line: its first word that is not an option.
std::string first_word(const std::vector<std::string>& words) {
    // Uses the same test as parse_words: "-" or any word under two characters counts as a word.
    // "--" is skipped, and the result is empty when every word is an option.
    for (const std::string& w : words)
        if (w.size() < 2 || w[0] != '-') return w;
    return {};
}

// Returns at the first error, in word order. --help and --version also return at once, dropping
// anything parsed so far, but an error in an earlier word is reported instead.
ParsedArgs parse_words(const std::vector<std::string>& words) {
    Args a;
    // Each entry pairs the option's group with its name as typed, so the error can quote the
    // user's spelling.
    std::vector<std::pair<Opt, std::string>> used;  // checked against the command at the end
    // Set by "--": after it, every word is the command or an operand, even one that starts with
    // '-'.
    bool options_ended = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        // For example "-v show f" makes show the command and f its operand, exactly as "show f -v"
        // does.
        if (options_ended || w.size() < 2 || w[0] != '-') {
            if (a.command.empty())
                a.command = w;
            else
                a.operands.push_back(w);
            continue;
        }
        if (w == "--") {
            options_ended = true;
            continue;
        }
        // The link options are the window's too: one parser for both.
        if (const station::LinkOptionMatch m = station::take_link_option(words, i, a.station);
            m.option != station::LinkOption::None) {
            // A match can still carry an error (a bad value, for instance), which ends the parse.
            if (!m.error.empty()) return fail(m.error);
            // a.station.port keeps only the latest --port, so each one is also appended here, in
            // order.
            if (m.option == station::LinkOption::Port) a.ports.push_back(a.station.port);
            // take_link_option may have moved i past a value word; w is still the option word as
            // first read.
            used.emplace_back(option_group(m.option), name_of(w));
            continue;
        }
        // "--name=value" or "--name value" for the options that take one.
        const auto eq = w.find('=');
        const std::string name = w.substr(0, eq);
        // With no '=', name is the whole word and a value, if the option needs one, comes from the
        // next word.
        const bool inline_value = eq != std::string::npos;
        // The inline form may give an empty text ("--label=" gives ""), which the callers reject.
        // The separate form takes the next word whatever it is: "--reason -x" sets the reason to
        // "-x".
        auto value = [&](std::string& out) {
            if (inline_value) {
                out = w.substr(eq + 1);
                return true;
            }
            if (i + 1 >= words.size()) return false;
            out = words[++i];
            return true;
        };
        // "--json=1" or even "--json=" counts as a value and is refused by flags that take none.
        auto no_value = [&]() { return !inline_value; };

        // Checked only when reached: with "--help show", the parse ends before the verb is read,
        // and parse_args still finds the verb.
        if (name == "-h" || name == "--help") {
            ParsedArgs p;
            p.help = true;
            return p;
        } else if (name == "--version") {
            ParsedArgs p;
            p.version = true;
            return p;
        } else if (name == "--yes" || name == "--no") {
            if (!no_value()) return fail(tr_args("%1 takes no value", {name}));
            // Repeating the same answer is allowed; only the opposite one is an error, since
            // answer is unset until the first.
            if (a.answer && *a.answer != (name == "--yes"))
                return fail(tr("--yes and --no together"));
            a.answer = name == "--yes";
            used.emplace_back(Opt::Answer, name);
        } else if (name == "-n" || name == "--dry-run") {
            if (!no_value()) return fail(tr_args("%1 takes no value", {name}));
            a.dry_run = true;
            used.emplace_back(Opt::DryRun, name);
        } else if (name == "--force") {
            if (!no_value()) return fail(tr("--force takes no value"));
            a.force = true;
            used.emplace_back(Opt::Force, name);
        } else if (name == "-v" || name == "--verbose" || name == "-q" || name == "--quiet") {
            if (!no_value()) return fail(tr_args("%1 takes no value", {name}));
            // 0 means neither flag yet, so "-v -v" passes while "-v -q" fails.
            const int level = name == "-v" || name == "--verbose" ? 1 : -1;
            if (a.verbosity != 0 && a.verbosity != level) return fail(tr("-v and -q together"));
            a.verbosity = level;
            used.emplace_back(Opt::Verbosity, name);
        } else if (name == "--json") {
            if (!no_value()) return fail(tr("--json takes no value"));
            a.json = true;
            used.emplace_back(Opt::Json, name);
        } else if (name == "--pager") {
            if (!no_value()) return fail(tr("--pager takes no value"));
            a.pager = true;
            used.emplace_back(Opt::Pager, name);
        } else if (name == "--increase") {
            std::string v;
            // Flags are only ever set, so "--increase 1 --increase 2" equals "--increase 1,2".
            if (!value(v)) return fail(tr("--increase needs 1, 2 or 1,2"));
            if (v == "1")
                a.increase1 = true;
            else if (v == "2")
                a.increase2 = true;
            else if (v == "1,2" || v == "2,1")
                a.increase1 = a.increase2 = true;
            else
                return fail(tr_args("--increase needs 1, 2 or 1,2, not %1", {v}));
            used.emplace_back(Opt::Batch, name);
        } else if (name == "--count") {
            std::string v;
            int n = 0;
            if (!value(v) || !parse_count(v, n))
                return fail(tr("--count needs a number of pagers"));
            a.count = n;
            used.emplace_back(Opt::Batch, name);
        } else if (name == "--capcode" || name == "--replace") {
            std::string v;
            // At most 7 digits keeps std::stoul from throwing before the range test; the upper
            // bound is the one the error states.
            if (!value(v) || v.empty() || v.size() > 7 ||
                !std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
                std::stoul(v) > 2097151)
                return fail(tr_args("%1 needs a capcode, 0 to 2097151", {name}));
            (name == "--replace" ? a.replace : a.query.capcode) =
                static_cast<std::uint32_t>(std::stoul(v));
            used.emplace_back(name == "--replace" ? Opt::Replace : Opt::Query, name);
        } else if (name == "--since") {
            // The value lands in query.since before it is checked. A missing or empty value gets
            // the short message; a wrong one is quoted back.
            if (!value(a.query.since) || !reg::valid_since(a.query.since))
                return fail(
                    a.query.since.empty()
                        ? std::string(tr("--since needs a date of the calendar, YYYY-MM-DD (UTC)"))
                        : tr_args("--since needs a date of the calendar, YYYY-MM-DD (UTC), not %1",
                                  {a.query.since}));
            used.emplace_back(Opt::Query, name);
        } else if (name == "--station") {
            if (!value(a.query.station) || a.query.station.empty())
                return fail(tr("--station needs a station's host name"));
            used.emplace_back(Opt::Query, name);
        } else if (name == "--outcome") {
            std::string v;
            // Only the three outcome texts the register defines are accepted.
            if (!value(v) || (v != reg::kVerified && v != reg::kFailed && v != reg::kInterrupted))
                return fail(tr("--outcome needs verified, failed or interrupted"));
            a.query.outcome = v;
            used.emplace_back(Opt::Query, name);
        } else if (name == "--csv") {
            if (!no_value()) return fail(tr("--csv takes no value"));
            a.query.csv = true;
            used.emplace_back(Opt::Query, name);
        } else if (name == "--in-doubt") {
            if (!no_value()) return fail(tr("--in-doubt takes no value"));
            a.query.in_doubt = true;
            used.emplace_back(Opt::Query, name);
        } else if (name == "--reason") {
            // Group Reason is admitted by write and register; for write it is further tied to
            // --replace below.
            if (!value(a.query.reason) || a.query.reason.empty())
                return fail(tr("--reason needs a text"));
            used.emplace_back(Opt::Reason, name);
        } else if (name == "-o" || name == "--output") {
            if (!value(a.output) || a.output.empty())
                return fail(tr_args("%1 needs a file name", {name}));
            used.emplace_back(Opt::Output, name);
        } else if (name == "--export") {
            if (!value(a.query.export_file) || a.query.export_file.empty())
                return fail(tr("--export needs a CSV file"));
            used.emplace_back(Opt::Query, name);
        } else if (name == "--job") {
            if (!value(a.job_name) || a.job_name.empty())
                return fail(tr("--job needs a job's name"));
            used.emplace_back(Opt::JobName, name);
        } else if (name == "--label") {
            if (!value(a.query.label) || a.query.label.empty())
                return fail(tr("--label needs a pager's label"));
            used.emplace_back(Opt::Query, name);
        } else if (name == "--find") {
            if (!value(a.query.find) || a.query.find.empty())
                return fail(tr("--find needs a capcode or a label (what a scanner reads)"));
            used.emplace_back(Opt::Query, name);
        } else if (name == "--customer") {
            if (!value(a.job.customer) || a.job.customer.empty())
                return fail(tr("--customer needs the customer's name"));
            used.emplace_back(Opt::Job, name);
        } else if (name == "--table") {
            if (!value(a.job.table) || a.job.table.empty())
                return fail(tr("--table needs a table file"));
            used.emplace_back(Opt::Job, name);
        } else if (name == "--block") {
            std::string v;
            int n = 0;
            if (!value(v) || !parse_count(v, n))
                return fail(tr("--block needs a number of capcodes"));
            a.job.block = static_cast<std::uint32_t>(n);
            used.emplace_back(Opt::Job, name);
        } else if (name == "--pdf") {
            if (!value(a.pdf_file) || a.pdf_file.empty())
                return fail(tr("--pdf needs a file name"));
            used.emplace_back(Opt::Pdf, name);
        } else if (name == "--print") {
            // The printer is optional: the word after it names one once the job is named
            // ("job sheet NAME --print office"); none means CUPS's default printer.
            a.print = true;
            // Inline, the printer must be named. In the separate form the next word is taken as
            // the printer only when two operands are already read and it does not start with '-'.
            // So in "job sheet NAME --print office", office is the printer, while in "job sheet
            // --print NAME", NAME stays the job's name.
            if (inline_value) {
                if (!value(a.printer) || a.printer.empty())
                    return fail(tr("--print= needs a printer's name"));
            } else if (a.operands.size() >= 2 && i + 1 < words.size() && !words[i + 1].empty() &&
                       words[i + 1][0] != '-') {
                a.printer = words[++i];
            }
            used.emplace_back(Opt::Pdf, name);
        } else if (name == "--rows") {
            if (!value(a.job.rows) || a.job.rows.empty())
                return fail(tr("--rows needs a list (CSV file)"));
            used.emplace_back(Opt::Job, name);
        } else if (name == "--map") {
            if (!value(a.job.map) || a.job.map.empty())
                return fail(tr("--map needs COLUMN=FIELD pairs (Bed=label,RIC=capcode1)"));
            used.emplace_back(Opt::Job, name);
        } else if (name == "--labels") {
            std::string v;
            // Only the word "ask" is accepted; a missing value fails the same way.
            if (!value(v) || v != "ask") return fail(tr("--labels needs ask"));
            a.job.labels_ask = true;
            used.emplace_back(Opt::Job, name);
        } else {
            // Quotes the whole word, value included, as typed.
            return fail(tr_args("unknown option %1", {w}));
        }
    }
    if (a.command.empty()) return fail(tr("no verb given"));
    const std::set<Opt>* allowed = allowed_options(a.command);
    if (!allowed) {
        const std::string near = nearest_name(a.command, verbs());
        const std::string error =
            near.empty() ? tr_args("unknown verb %1", {a.command})
                         : tr_args("unknown verb %1; did you mean %2?", {a.command, near});
        return fail(error);
    }
    // Checked after the whole parse, so where an option stands relative to the verb does not
    // matter; the first refused option in word order is reported.
    for (const auto& [opt, name] : used)
        if (!allowed->count(opt))
            return fail(tr_args("%1 does not apply to %2", {name, a.command}));
    const bool link_used =
        std::any_of(used.begin(), used.end(), [](const auto& u) { return u.first == Opt::Link; });
    // diff admits the Link group, but only together with --pager.
    if (a.command == "diff" && !a.pager && link_used)
        return fail(tr("link options apply to diff only with --pager"));
    // With several boards simulated, each --port names one simulated board.
    if (a.ports.size() > 1 && a.station.simulate) a.station.port.clear();
    if (std::string e = station::check_link_options(a.station); !e.empty()) return fail(e);
    // The bools add as 0 or 1, so any two of the three make more than 1.
    if (a.json + a.query.csv + !a.query.export_file.empty() > 1)
        return fail(tr("--json, --csv and --export together"));
    // query.capcode is tested for presence, so "--capcode 0" counts as a filter here too.
    if (!a.query.find.empty() &&
        (a.query.capcode || !a.query.since.empty() || !a.query.station.empty() ||
         !a.query.outcome.empty() || !a.query.label.empty() || !a.job_name.empty() ||
         !a.query.export_file.empty() || a.query.in_doubt))
        return fail(tr("--find looks up a scanned code alone: no other filter, nor --export"));
    // For write, --replace and --reason come together or not at all; register takes --reason
    // alone.
    if (a.command == "write" && a.replace && a.query.reason.empty())
        return fail(tr("write --replace needs --reason TEXT: why the pager is replaced"));
    if (a.command == "write" && !a.replace && !a.query.reason.empty())
        return fail(tr("--reason applies to write only with --replace"));
    // A batch takes its capcodes from exactly one source: a job, or the increase of capcode 1
    // and/or 2.
    if (a.command == "batch" && !a.job_name.empty() && (a.increase1 || a.increase2))
        return fail(tr("batch --job takes the job's capcodes; --increase does not apply"));
    if (a.command == "batch" && a.job_name.empty() && !a.increase1 && !a.increase2)
        return fail(tr("batch needs --increase 1, 2 or 1,2"));
    // Several boards at once require batch, no explicitly chosen lpt link, a --count, no
    // --dry-run, and no board named twice; repeated_board gives the indices of the two --port that
    // name the same board.
    if (a.ports.size() > 1) {
        if (a.command != "batch") return fail(tr("several --port apply to batch only"));
        if (a.station.link_given && a.station.link == LinkType::Lpt)
            return fail(
                tr("the lpt link programs with one board: give one --port (several boards "
                   "need the usb link)"));
        if (!a.count) return fail(tr("batch with several --port needs --count N (pagers in all)"));
        if (a.dry_run) return fail(tr("--dry-run takes one --port"));
        if (const auto twice = station::repeated_board(a.ports))
            return fail("--port " + station::repeated_board_text(a.ports[twice->first],
                                                                 a.ports[twice->second]));
    }
    // A maximum of -1 means no upper bound; the error says whether operands are missing or too
    // many.
    const auto [least, most] = operand_counts(a);
    const int n = static_cast<int>(a.operands.size());
    if (n < least || (most >= 0 && n > most))
        return fail(n < least ? tr_args("%1 needs more operands", {a.command})
                              : tr_args("too many operands for %1", {a.command}));
    // operands[0] exists: operand_counts requires at least one for config. For example, "config
    // set KEY" has 2 operands where 3 are wanted, and fails.
    if (a.command == "config") {
        const std::string& action = a.operands[0];
        const std::size_t wanted = action == "list" ? 1 : action == "set" ? 3 : 2;
        if ((action != "list" && action != "get" && action != "set" && action != "unset") ||
            a.operands.size() != wanted)
            return fail(tr("config needs list, get KEY, set KEY VALUE or unset KEY"));
    }
    // job also requires at least one operand, so operands[0] exists; list takes nothing more,
    // every other action takes a NAME.
    if (a.command == "job") {
        const std::string& action = a.operands[0];
        const std::size_t wanted = action == "list" ? 1 : 2;
        if ((action != "new" && action != "list" && action != "show" && action != "sheet" &&
             action != "labels" && action != "close" && action != "delete") ||
            a.operands.size() != wanted)
            return fail(
                tr("job needs new NAME, list, show NAME, sheet NAME, labels NAME, close NAME or "
                   "delete NAME"));
        const bool prints = action == "sheet" || action == "labels";
        // Exactly one of --pdf and --print: the two sides are equal both when neither is given and
        // when both are.
        if (prints && a.pdf_file.empty() == !a.print)
            return fail(tr_args("job %1 needs --pdf FILE or --print [PRINTER]", {action}));
        if (!prints && (!a.pdf_file.empty() || a.print))
            return fail(tr("--pdf and --print apply to job sheet and job labels only"));
        // Any job-new-only option; a block of 0 counts as not given.
        const bool options = !a.job.customer.empty() || !a.job.table.empty() || a.job.block ||
                             !a.job.rows.empty() || !a.job.map.empty() || a.job.labels_ask;
        if (action == "new" && a.job.block && !a.job.rows.empty())
            return fail(
                tr("--block and --rows are exclusive: a job's capcodes come from a block "
                   "or from its list"));
        // job new needs a table and capcodes from either a block or a list, never both (checked
        // just above).
        if (action == "new" && (a.job.table.empty() || (!a.job.block && a.job.rows.empty())))
            return fail(tr("job new needs --table FILE and --block N or --rows LIST.csv"));
        if (action != "new" && options)
            return fail(tr(
                "--customer, --table, --block, --rows, --map and --labels apply to job new only"));
        if (!a.job.map.empty() && a.job.rows.empty())
            return fail(tr("--map applies to --rows LIST.csv"));
        // For job, --dry-run only shows how a list is read, so it needs new and --rows.
        if (a.dry_run && (action != "new" || a.job.rows.empty()))
            return fail(tr("job new --dry-run shows how a list (--rows LIST.csv) is read"));
    }
    // Text the register keeps (or is searched by) is one line of UTF-8: refused here, before
    // anything is opened or taken.
    const bool job_named = a.command == "job" && a.operands.size() > 1;
    // The texts are checked in this order and the first refusal is returned as the error.
    if (auto why = text_refusal({{"the job's name", job_named ? a.operands[1] : std::string()},
                                 {"--job", a.job_name},
                                 {"--customer", a.job.customer},
                                 {"--label", a.query.label},
                                 {"--reason", a.query.reason}}))
        return fail(*why);
    // The only path that sets args; error stays empty.
    ParsedArgs p;
    p.args = std::move(a);
    return p;
}
}  // namespace

// Whenever no Args come back (error, help or version), verb is the first non-option word, so "show
// --help" can print the usage of show. On success verb stays empty and Args.command holds the
// verb.
ParsedArgs parse_args(const std::vector<std::string>& words) {
    ParsedArgs p = parse_words(words);
    if (!p.args) p.verb = first_word(words);
    return p;
}

}  // namespace qrv47::cli
