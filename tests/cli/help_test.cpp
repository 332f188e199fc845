// What qrv47ctl prints about itself, as a process: help, version, a usage error in two lines.
#include "cli_process.h"

namespace qrv47::cli::testing {
namespace {

// HelpTest adds nothing of its own to CliTest; every test below runs qrv47ctl as a process and
// reads its status, standard output and standard error.
class HelpTest : public CliTest {};

TEST_F(HelpTest, HelpVersionAndUsageErrors) {
    const Outcome version = run("--version");
    EXPECT_EQ(version.status, 0);
    // The first line is for scripts; the rest keeps the caption's version apart from it.
    EXPECT_EQ(version.out.substr(0, version.out.find('\n') + 1),
              std::string("qrv47ctl ") + QRV47_VERSION + "\n");
    // The caption's version is searched for anywhere in the output, so only the first line is
    // fixed for scripts.
    EXPECT_NE(version.out.find("caption \"QRV47B V05.00\""), std::string::npos) << version.out;

    // All three spellings must exit 0 and print the set usage on standard output; rfind with
    // position 0 returns 0 only when that usage opens the output.
    for (const char* words : {"help set", "set --help", "set -h"}) {
        SCOPED_TRACE(words);
        const Outcome r = run(words);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.rfind("usage: qrv47ctl set FILE NAME=VALUE...\n", 0), 0u) << r.out;
    }
    const Outcome overview = run("help");
    EXPECT_EQ(overview.status, 0);
    EXPECT_NE(overview.out.find("  fields"), std::string::npos);

    struct Case {
        const char* words;
        const char* err;
    };
    // Each usage error is exactly two lines, the problem and then which help to try; an error
    // about a verb points at that verb's help, the others at the general help.
    const Case errors[] = {
        {"", "qrv47ctl: no verb given\ntry 'qrv47ctl help'\n"},
        {"wrte f.tbl", "qrv47ctl: unknown verb wrte; did you mean write?\ntry 'qrv47ctl help'\n"},
        {"set f.tbl", "qrv47ctl: set needs more operands\ntry 'qrv47ctl help set'\n"},
        {"write f.tbl --json",
         "qrv47ctl: --json does not apply to write\ntry 'qrv47ctl help write'\n"},
        {"help nosuch", "qrv47ctl: no verb named nosuch\ntry 'qrv47ctl help'\n"},
        {"write f.tbl --reason lost",
         "qrv47ctl: --reason applies to write only with --replace\ntry 'qrv47ctl help write'\n"},
        {"write f.tbl --replace 2097152 --reason lost",
         "qrv47ctl: --replace needs a capcode, 0 to 2097151\ntry 'qrv47ctl help write'\n"},
        {"batch f.tbl --increase 1 --replace 7 --reason lost",
         "qrv47ctl: --replace does not apply to batch\ntry 'qrv47ctl help batch'\n"},
    };
    for (const Case& c : errors) {
        SCOPED_TRACE(c.words);
        const Outcome r = run(c.words);
        // Usage errors exit 2 and leave standard output empty, unlike a refused edit, which exits
        // 1.
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
}

// The help speaks the locale's language; a language without a catalogue gets English.
TEST_F(HelpTest, HelpInTheLocalesLanguage) {
    struct Case {
        const char* variable;
        const char* value;
        const char* overview;  // the overview's first line
        const char* error;     // a usage error
    };
    // The pt case has no catalogue and must fall back to the English text; the ru case sets LANG
    // instead of LANGUAGE.
    const Case cases[] = {
        {"LANGUAGE", "de", "Aufruf: qrv47ctl VERB [OPTIONEN]\n",
         "qrv47ctl: kein Befehl angegeben\nsiehe 'qrv47ctl help'\n"},
        {"LANGUAGE", "es", "uso: qrv47ctl VERB [OPCIONES]\n",
         "qrv47ctl: no se ha dado ninguna orden\npruebe 'qrv47ctl help'\n"},
        {"LANGUAGE", "fr", "usage : qrv47ctl VERB [OPTIONS]\n",
         "qrv47ctl: aucune commande donnée\nessayez 'qrv47ctl help'\n"},
        {"LANG", "ru_RU.UTF-8", "вызов: qrv47ctl VERB [ПАРАМЕТРЫ]\n",
         "qrv47ctl: команда не указана\nсм. 'qrv47ctl help'\n"},
        {"LANGUAGE", "pt", "usage: qrv47ctl VERB [OPTIONS]\n",
         "qrv47ctl: no verb given\ntry 'qrv47ctl help'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.variable) + "=" + c.value);
        // LANGUAGE is cleared first because it takes precedence over LANG, and a value left over
        // would hide the LANG case.
        unsetenv("LANGUAGE");
        setenv(c.variable, c.value, 1);
        const Outcome help = run("help");
        // An empty command line is the no-verb usage error, so the catalogue is checked on error
        // messages as well as on help.
        const Outcome error = run("");
        unsetenv(c.variable);
        EXPECT_EQ(help.out.substr(0, help.out.find('\n') + 1), c.overview);
        EXPECT_EQ(error.err, c.error);
        EXPECT_EQ(error.status, 2);
    }
    // LANGUAGE goes back to en so the tests that run later in this process see English messages.
    setenv("LANGUAGE", "en", 1);
}

TEST_F(HelpTest, FieldsListsNamesKindsAndValues) {
    const Outcome r = run("fields baud");
    EXPECT_EQ(r.status, 0);
    // The name is padded to 24 columns and the kind to 10 (baud plus 20 spaces, list plus 6), then
    // every caption follows quoted and joined by " | ", keeping its leading space.
    EXPECT_EQ(r.out,
              "baud                    list      \"2400 bps\" | \" 512 bps\" | \"1200 bps\"\n");
    EXPECT_NE(run("fields").out.find("\ncontrast                slider    1 to 8\n"),
              std::string::npos);
    const Outcome none = run("fields capcod1");
    // An unknown name here exits 1, not the 2 of a usage error, and still names the nearest field.
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("did you mean capcode1?"), std::string::npos);
}

}  // namespace
}  // namespace qrv47::cli::testing
