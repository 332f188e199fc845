/*
 * Holds qrv47ctl's help texts and prints them: a table of verbs, each with a name, a synopsis, an
 * overview line and its own page, plus shared option texts that are added to the pages of the
 * verbs that take them. overview_text prints one line per verb in table order, then the link and
 * common options and the exit statuses. verb_text looks a verb up by exact name and builds its
 * page from the synopsis, its own text and the shared option blocks the predicates choose. The
 * table's texts are kept untranslated and only go through tr when a text is built, so the language
 * is chosen at print time.
 */
#include "cli/help_text.h"

#include <algorithm>

#include "cli/cli_operator.h"
#include "editor/product_texts.h"
#include "language/translate.h"
#include "station/link_options.h"
#include "station/station_settings.h"

namespace qrv47::cli {

namespace {

// One verb's help: name and synopsis are printed as written, while what and more are marked for
// translation and go through tr when printed.
struct Verb {
    // The exact, case-sensitive word find_verb compares with; the overview pads it to a column, so
    // it must stay short enough to fit.
    const char* name;
    const char* synopsis;  // after "qrv47ctl "
    const char* what;      // one line for the overview
    const char* more;      // the verb's own page: what it does, its options
};

// Shared by the overview and by the page of every verb takes_answers accepts, so a change here
// shows in all of them.
const char* const kAnswerOptions =
    N_("  --yes | --no                   answer every question about files (default: ask on a\n"
    "                                 terminal, else No)\n");

// The options of the verbs that program pagers.
const char* const kForceOption =
    N_("  --force                        write, batch: answer Yes to the checks on the pager\n"
    "                                 (empty, not a QRV47, GP / Non GP)\n");
// Added by verb_text only to the pages of read, write and batch, the verbs its own text names.
const char* const kDryRunOption =
    N_("  -n, --dry-run                  read, write, batch: open, probe and check the pager,\n"
    "                                 then stop before the first byte, say what would be done\n");
// Added to every verb's page except help's, and once to the overview.
const char* const kVerbosityOption =
    N_("  -v | -q                        what is tried (ports, addresses, answers) | errors only\n");

// Order matters: the overview and verbs() list the verbs in this order, and find_verb returns the
// first entry whose name matches, so each name must appear only once.
const Verb kVerbs[] = {
    {"new", "new FILE", N_("write the default image to a table file"),
     N_("Writes the image the program starts with to FILE (asks before replacing it).\n")},
    {"show", "show FILE [--json]", N_("every field of a table file, decoded, by name"),
     N_("Prints every field as NAME = VALUE, then the channel spacing, the multiplier and the\n"
     "function-bit and mail-drop summaries.  Texts are printed in UTF-8.\n"
     "  --json                         one JSON object of names and values\n")},
    {"get", "get FILE NAME...", N_("the values of the named fields, one per line"),
     N_("Prints the value of each NAME (as show prints it), one per line.  Names ignore letter\n"
     "case; `qrv47ctl fields` lists them.\n")},
    {"set", "set FILE NAME=VALUE...", N_("edit fields as in the window, then save FILE"),
     N_("Opens FILE, makes each edit as an operator would in the window, then saves FILE.\n"
     "Lists take an entry's caption (case and padding ignored), the number in its caption\n"
     "where only one entry has it (baud=512, personal.memory=4), or its position from 0 as\n"
     "#N.  Switches take on/off.  The frequency takes 7 digits in units of 100 Hz or MHz\n"
     "(146.5200MHz, or 146.52).  Texts are UTF-8 and must be characters of the PC character set.\n"
     "Every value is one line of UTF-8: a control character (CR, LF, TAB, NUL, ESC, DEL ...)\n"
     "or bytes that are not UTF-8 refuse it before anything is typed.\n"
     "The edits are made in an order the window accepts (band first, then what opens other\n"
     "controls).  A message the window goes on after is printed as a warning and the edit\n"
     "stays; an edit the window refuses ends the command with exit status 1 and FILE is not\n"
     "changed.\n")},
    {"export", "export FILE [-o TEXT]", N_("every setting of a table file as text to keep or review"),
     N_("Writes every setting of FILE as NAME = VALUE lines that apply takes, grouped by the\n"
     "window's pages, with a header naming the program and comments (#).  Settings worked out\n"
     "from others, and controls not offered with the settings above, stand as comments; bytes\n"
     "no setting gives back follow as raw.0xADDR lines of hex.  No dates: two exports of one\n"
     "table are the same text.  The text is checked before it is written: applied to the\n"
     "default image it gives FILE's 1024 bytes again.\n"
     "  -o, --output TEXT              write the text to TEXT (safely) instead of standard "
     "output;\n"
     "                                 an earlier export there is replaced only with --yes, any\n"
     "                                 other file (a table above all) never\n")},
    {"apply", "apply TEXT FILE", N_("make the edits of a configuration text, then save FILE"),
     N_("Reads TEXT (as export writes it, or by hand: NAME = VALUE lines, # comments, blank\n"
     "lines; a line ends in LF, CRLF or CR), makes its edits as set does (in an order the window accepts: a frequency may\n"
     "stand before its band), writes its raw lines last, then saves FILE.  A FILE that does\n"
     "not exist starts from the default image, as new makes it; applied to it, an exported\n"
     "text gives the exported table byte for byte.  A line the window refuses, a name no\n"
     "field has or a setting given twice is reported with its line number and FILE is not\n"
     "changed (exit status 1).\n")},
    {"fields", "fields [PATTERN]", N_("every field name with its kind and values"),
     N_("Lists each field whose name matches PATTERN (a shell pattern like 'capcode1.*', or a\n"
     "part of the name; letter case ignored): its name, kind, and unit and range or its list\n"
     "entries.\n")},
    {"diff", "diff FILE_A FILE_B | diff FILE --pager [LINK OPTIONS]",
     N_("differing fields by name, then other differing bytes"),
     N_("Prints NAME: A -> B for every differing field, then ADDRESS: A -> B for bytes no field\n"
     "explains.  With --pager, compares FILE with the pager's memory.  Exit status as\n"
     "diff(1): 0 equal, 1 different, 2 when the comparison could not be made.\n")},
    {"read", "read FILE [LINK OPTIONS]", N_("read the pager into a table file"),
     N_("Reads the pager and saves it to FILE.  An existing FILE is replaced only after a Yes,\n"
     "asked before the transfer.  A capcode of the pager that the register has in doubt is\n"
     "settled as programmed: the pager holds it.\n")},
    {"write",
     "write FILE [LINK OPTIONS]\n"
     "       write FILE --replace CAPCODE --reason TEXT [LINK OPTIONS]",
     N_("write a table file into the pager and verify it"),
     N_("Writes FILE into the pager, reads it back and verifies it.  After \"Verify Error!\" every\n"
     "differing byte is named by its field.  A capcode the register holds as another pager's,\n"
     "or in doubt, is written only after a Yes (--yes); so is a pager that holds capcodes of a\n"
     "verified pager of the register (it came back).  The pager's individual capcodes are\n"
     "marked in the register before its first byte, and the pager is recorded there.\n"
     "  --replace CAPCODE              a new pager for the lost or broken one whose verified\n"
     "                                 record holds CAPCODE: it gets that pager's capcodes, and\n"
     "                                 once verified the old record is marked replaced\n"
     "  --reason TEXT                  why the pager is replaced (required with --replace)\n")},
    {"verify", "verify FILE [LINK OPTIONS]", N_("compare the pager with a table file"),
     N_("Compares the pager with FILE; after \"Verify Error!\" names the field of every differing\n"
     "byte (up to 16, then how many more).\n")},
    {"batch",
     "batch FILE --increase 1|2|1,2 [--count N] [--log CSV] [LINK OPTIONS]\n"
     "       batch --job NAME [--count N] [--log CSV] [LINK OPTIONS]",
     N_("write pager after pager, increasing capcode 1 and/or 2"),
     N_("Writes and verifies one pager per round, increasing the chosen capcodes after each good\n"
     "pager and saving them back into FILE before the log line (with --simulate or -n FILE\n"
     "is not changed; the run says where it would continue).  FILE stays locked for the\n"
     "whole run.  Each increased capcode is reserved in the register before its pager; one\n"
     "that another pager already holds is passed over, and the run says so.  The first\n"
     "Ctrl+C lets the pager in progress finish, the second aborts it (exit status 130);\n"
     "a third ends the program at once.\n"
     "  --job NAME                     the job's next pagers: its table, capcode 1 from its\n"
     "                                 block in order, or its list's next rows, each with its\n"
     "                                 row's edits (a job made with --labels ask reads each\n"
     "                                 pager's label from standard input first)\n"
     "Several --port (USB): one board per port at once, --count N pagers in all; each\n"
     "pager's line names its board, and a failed board stops while the others go on.\n"
     "--simulate=MEMFILE then keeps board k's pager in MEMFILE.k.\n"
     "  --increase 1|2|1,2             the capcodes to increase\n"
     "  --count N                      stop after N pagers\n"
     "  --log CSV                      append one line per pager to CSV (header row when created,\n"
     "                                 pager numbers continued across runs)\n")},
    {"register",
     "register [--capcode N] [--since DATE] [--station NAME] [--outcome OUTCOME]\n"
     "                [--job NAME] [--label X]\n"
     "                [--csv | --json | --export CSV]\n"
     "       register --find TEXT [--csv | --json]\n"
     "       register --in-doubt | settle CAPCODE programmed|not-programmed [--reason TEXT]\n"
     "                [--force]\n"
     "       register group add|remove FROM[-TO] | group list\n"
     "       register trust --reason TEXT | register journal | register sync",
     N_("the pagers programmed, from the programming register"),
     N_("Lists the pagers the programming register holds, oldest first: an aligned table, or\n"
     "every column as CSV or JSON.  write and batch record every pager they program (not\n"
     "with -n, nor with --simulate unless --register names the register to practise in);\n"
     "batch reserves each capcode it increases there first, so no two pagers, on this\n"
     "station or any other sharing the register, get the same one.\n"
     "  --capcode N                    pagers that received capcode N in any slot\n"
     "  --since DATE                   programmed on or after DATE (YYYY-MM-DD, UTC)\n"
     "  --station NAME                 programmed on the station with host name NAME\n"
     "  --outcome OUTCOME              verified, failed or interrupted\n"
     "  --job NAME                     the pagers of job NAME\n"
     "  --label X                      the pager with its own label X\n"
     "  --find TEXT                    what a scanner read: the pagers whose capcode 1 or\n"
     "                                 label is TEXT (fails when none is)\n"
     "  --csv                          every column, comma-separated, header row first\n"
     "  --json                         every column, one JSON object per pager\n"
     "  --export CSV                   write the records to CSV in the columns of --log\n"
     "  --in-doubt                     capcodes whose write began without a stored outcome\n"
     "  settle CAPCODE DECISION        a person's decision about an in-doubt capcode:\n"
     "                                 programmed (it stays taken) or not-programmed (free);\n"
     "                                 refused while its holder may still write it (its lease\n"
     "                                 runs, or its process runs on this station)\n"
     "  --force                        settle: overrule a live holder (needs --reason)\n"
     "  group add|remove|list          the shop's group capcodes (shared by many pagers)\n"
     "  trust --reason TEXT            a person's word that this station may hand out\n"
     "                                 capcodes from its register although it went back, is\n"
     "                                 another, or is private after a shop's (kept in it)\n"
     "  journal                        the verified pagers this station keeps because their\n"
     "                                 record could not reach the register\n"
     "  sync                           records the journal's pagers into the register\n")},
    {"job",
     "job new NAME --table FILE (--block N | --rows LIST.csv) [--customer TEXT]\n"
     "               [--labels ask] [--map COLUMN=FIELD,...] [--dry-run]\n"
     "       job list | job show NAME | job close NAME | job delete NAME\n"
     "       job sheet NAME --pdf FILE | job labels NAME --pdf FILE",
     N_("production jobs: a customer's order of pagers with one configuration"),
     N_("A job is kept in the programming register, so every station sharing it sees the job.\n"
     "job new holds N contiguous free capcodes for the job's pagers, the first free run at or\n"
     "after the table's capcode 1 (clear of group capcodes); capcodes passed over are said and\n"
     "counted.  The job's pagers take them in order, from any station.\n"
     "  --table FILE                   the configuration every pager of the job gets\n"
     "  --block N                      how many capcodes (pagers) the job holds\n"
     "  --rows LIST.csv                the customer's list instead, one row per pager: a CSV\n"
     "                                 (comma, semicolon or tab; UTF-8, UTF-16 or cp1252)\n"
     "                                 whose header names fields as set does, in any case\n"
     "                                 (capcode1 required; Capcode, RIC or Pager for it) or\n"
     "                                 label (Name, Label or Ward): the pager's label; other\n"
     "                                 columns are ignored and named\n"
     "  --map COLUMN=FIELD,...         which column gives which field or label, where the\n"
     "                                 header says otherwise (--map \"Bed=label,RIC=capcode1\")\n"
     "  --dry-run                      read and check the list, show its first rows as read\n"
     "                                 with their fields, and make nothing\n"
     "  --customer TEXT                who ordered the pagers\n"
     "  --labels ask                   each pager's own label is asked for before it is written\n"
     "  list                           every job: capcodes, done, failed and left\n"
     "  show NAME                      one job and each of its pagers\n"
     "  close NAME                     the capcodes no pager of the job took are free again;\n"
     "                                 its records stay (a job made too large)\n"
     "  delete NAME                    a job no pager was programmed for (made by mistake)\n"
     "  sheet NAME                     the job's delivery sheet (A4) for the customer: the\n"
     "                                 shop, the configuration, each delivered pager's row,\n"
     "                                 label and capcodes, a line to sign; units not delivered\n"
     "                                 on a page of their own for the shop\n"
     "  labels NAME                    a label per delivered pager on the label-size stock\n"
     "                                 (config): its capcode large, its label, a barcode\n"
     "  --pdf FILE                     where sheet and labels save their PDF (--yes replaces "
     "it)\n")},
    {"config", "config list | get KEY | set KEY VALUE | unset KEY",
     N_("the station's settings, set once for both programs"),
     N_("Lists, shows, sets or removes a setting of the station, kept in the settings file of\n"
     "~/.local/share/qrv47 that the window reads too.  An option on a command line still wins\n"
     "over the file, and the file over the built-in defaults.  A value the programs cannot\n"
     "use is refused, naming the key; list warns about each line of the file it cannot use,\n"
     "with its number, and a line that looks like a key (REGISTER=..., link: usb) stops the\n"
     "commands that use that key.  Comments and other lines of the file are kept.  The file\n"
     "is the user's alone (mode 0600).\n")},
    {"ports", "ports", N_("serial and parallel ports, and why one cannot be used"),
     N_("Lists the serial ports the USB programmer board may be on, named like COM ports, and\n"
     "the parallel ports at 0x378, 0x278 and 0x3BC; a port that cannot be opened is marked\n"
     "with the reason and the mend.\n")},
    {"help", "help [VERB]", N_("this overview, or a verb's usage and options"),
     N_("Prints the overview, or the usage and options of VERB.\n")},
};

// The verbs whose page ends with the link options; the heading in overview_text names the same
// five, so both need to change together.
bool takes_link_options(std::string_view verb) {
    return verb == "diff" || verb == "read" || verb == "write" || verb == "verify" ||
           verb == "batch";
}

// Every verb except these five gets --yes / --no on its page; a new verb gets them unless it is
// added here.
bool takes_answers(std::string_view verb) {
    return verb != "ports" && verb != "fields" && verb != "help" && verb != "show" &&
           verb != "config";
}

// Linear search through the table with an exact comparison, so "Show" or "show " is not found; the
// pointer refers to the static table and stays valid for the whole program.
const Verb* find_verb(std::string_view name) {
    for (const Verb& v : kVerbs)
        if (name == v.name) return &v;
    return nullptr;
}

}  // namespace

// The name list is built on the first call only, as a function-local static, and every later call
// returns the same vector in table order.
const std::vector<std::string>& verbs() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const Verb& v : kVerbs) n.emplace_back(v.name);
        return n;
    }();
    return names;
}

// A word counts as a verb only when it matches a table name exactly.
bool is_verb(std::string_view word) {
    return find_verb(word) != nullptr;
}

// The output starts with the usage line, then one line per verb, then every shared option block in
// a fixed order, then the exit statuses.
std::string overview_text() {
    std::string s = tr("usage: qrv47ctl VERB [OPTIONS]\n");
    for (const Verb& v : kVerbs) {
        // Two spaces, then the name, padded to 12 columns by resize so the overview texts line up;
        // for example "  batch" gets five spaces. A name longer than 10 characters would be cut
        // short by resize, and the longest current name, register, has 8.
        std::string line = std::string("  ") + v.name;
        line.resize(12, ' ');
        s += line + tr(v.what) + "\n";
    }
    // The link options are printed once under a heading that names the verbs taking them, rather
    // than after each of those verbs.
    s += tr("link options (diff --pager, read, write, verify, batch):\n");
    s += tr(station::kLinkOptionsHelp);
    s += tr(station::kBackupOptionHelp);
    s += tr(station::kRegisterOptionHelp);
    s += tr(kAnswerOptions);
    s += tr(kForceOption);
    s += tr(kDryRunOption);
    s += tr(kVerbosityOption);
    // The version option, the pointer to verb pages and the exit-status summary form one text with
    // one translation, so they stay together in every language.
    s += tr("  --version                      print the version\n"
            "'qrv47ctl help VERB' shows a verb's usage and options.\n"
            "exit status: 0 success, 1 failed, refused or declined (diff: different),\n"
            "             2 usage error (diff: also when the comparison could not be made)\n");
    return s;
}

// Every settings key with its help, as the settings themselves describe them.
std::string settings_keys_text() {
    // Help text starts at column 33 and a wrapped line grows to at most 90 characters; a key too
    // long for the indent is followed by one space instead.
    constexpr std::size_t kIndent = 33, kWidth = 90;
    std::string s = "keys:\n";
    for (const std::string& key : station::StationSettings::every_key()) {
        std::string line = "  " + key;
        // For example "  link" (6 characters) is padded to 33, while a 40-character key gives 42
        // characters and is padded to 43, leaving a single space before its help.
        line.resize(std::max(kIndent, line.size() + 1), ' ');
        // The help is split on single spaces into words, and words are filled greedily onto lines
        // of at most kWidth characters.
        const std::string help = station::StationSettings::help(key);
        std::size_t at = 0;
        bool first = true;
        while (at < help.size()) {
            std::size_t end = help.find(' ', at);
            if (end == std::string::npos) end = help.size();
            const std::string word = help.substr(at, end - at);
            // A line is wrapped only when it already holds a word, so a word longer than the free
            // width still goes onto its line, past column 90, instead of looping forever.
            if (!first && line.size() + 1 + word.size() > kWidth) {
                s += line + "\n";
                // Continuation lines start with kIndent spaces so the help stays in its column;
                // first is set again so no space goes between the indent and the next word.
                line = std::string(kIndent, ' ');
                first = true;
            }
            line += (first ? "" : " ") + word;
            first = false;
            // Moving past the space just found; after the last word end is help.size(), so at goes
            // beyond the end and the loop stops.
            at = end + 1;
        }
        // The last, partly filled line is always added, so a key with empty help still gets its
        // own padded line.
        s += line + "\n";
    }
    return s;
}

// Returns an empty string for an unknown verb, which the caller can tell apart from a page because
// every page starts with a usage line.
std::string verb_text(std::string_view verb) {
    const Verb* v = find_verb(verb);
    if (!v) return {};
    // Only the "usage:" template is translated, and the untranslated synopsis goes in at %1;
    // synopses with several lines (write, batch, register, job) carry their own newline and
    // indentation.
    std::string s = tr_args("usage: qrv47ctl %1\n", {v->synopsis}) + tr(v->more);
    // Only config's page lists the settings keys, taken from the settings themselves so the page
    // follows the keys that exist.
    if (verb == "config") s += settings_keys_text();
    if (takes_answers(verb)) s += tr(kAnswerOptions);
    // The blocks after this point go in a fixed order: answers, force, dry run, backup, register,
    // verbosity, link options. For example write gets all seven, read gets answers, dry run,
    // verbosity and link options, and help gets none.
    if (verb == "write" || verb == "batch") s += tr(kForceOption);
    if (verb == "read" || verb == "write" || verb == "batch") s += tr(kDryRunOption);
    if (verb == "write" || verb == "batch") s += tr(station::kBackupOptionHelp);
    // The register option is shown for the verbs whose help says they read or record the
    // programming register.
    if (verb == "write" || verb == "batch" || verb == "register" || verb == "job")
        s += tr(station::kRegisterOptionHelp);
    if (verb != "help") s += tr(kVerbosityOption);
    // The link options come last, under their own heading, and only for the five verbs
    // takes_link_options names.
    if (takes_link_options(verb))
        s += std::string(tr("link options:\n")) + tr(station::kLinkOptionsHelp);
    return s;
}

// The version lines come from the editor's version text, given this program's name.
std::string version_text() {
    return editor::version_text("qrv47ctl");
}

// The first line names the program and the error; the second points to the most helpful page.
std::string usage_error_text(const std::string& error, std::string_view verb) {
    std::string s = "qrv47ctl: " + terminal_safe(error) + "\n";
    // An unknown or empty verb, or help itself, gets the general hint, so the hint never names a
    // page that does not exist.
    if (is_verb(verb) && verb != "help")
        s += tr_args("try 'qrv47ctl help %1'\n", {std::string(verb)});
    else
        s += tr("try 'qrv47ctl help'\n");
    return s;
}

}  // namespace qrv47::cli
