// Field names a person types, the field list, and what the tool says about itself.
#include <gtest/gtest.h>

#include "cli/args.h"
#include "cli/field_names.h"
#include "cli/help_text.h"
#include "station/station_settings.h"

namespace qrv47::cli {
namespace {

// lookup_field ignores letter case and returns the table's own spelling. "Capcode1.A.Enable" gives
// "capcode1.A.enable", keeping the capital A, and maildropE keeps its capital E.
TEST(FieldNames, LetterCaseIgnoredAndNearMissesNamed) {
    ASSERT_NE(lookup_field("Capcode1.A.Enable"), nullptr);
    EXPECT_EQ(lookup_field("Capcode1.A.Enable")->name, "capcode1.A.enable");
    EXPECT_EQ(lookup_field("maildrope.alert")->name, "maildropE.alert");
    EXPECT_EQ(lookup_field("capcode7"), nullptr);

    // nearest_name must see through typos, letter case, and '_' or '-' typed in place of '-' or
    // '.'. It returns an empty string when no name is close enough.
    const std::pair<const char*, const char*> cases[] = {
        {"capcod1", "capcode1"},
        {"CAPCODE1.enabel", "capcode1.enable"},
        {"frequncy", "frequency"},
        {"alert_tone", "alert-tone"},
        {"personal-memory", "personal.memory"},
        {"xyzzy", ""},  // nothing near
    };
    for (const auto& [typed, meant] : cases) {
        SCOPED_TRACE(typed);
        EXPECT_EQ(nearest_name(typed, field_names()), meant);
    }
    // no_such_field adds "did you mean" only when nearest_name finds a suggestion.
    EXPECT_EQ(no_such_field("capcod1", field_names()),
              "no field named capcod1; did you mean capcode1?");
    EXPECT_EQ(no_such_field("xyzzy", field_names()), "no field named xyzzy");
}

TEST(FieldNames, ListByPatternWithKindAndValues) {
    // Patterns ignore case and '*' is a wildcard. Four fields fall under capcode1.A, and the third
    // lists its choices as quoted alternatives.
    const auto capcode1 = field_descriptions("CAPCODE1.A.*");
    ASSERT_EQ(capcode1.size(), 4u);
    EXPECT_EQ(capcode1[0].rfind("capcode1.A.enable ", 0), 0u) << capcode1[0];
    EXPECT_NE(capcode1[0].find("switch"), std::string::npos);
    EXPECT_NE(capcode1[2].find("\"STD Numeric\" | \"PRC Numeric\""), std::string::npos);

    const auto frequency = field_descriptions("frequency");  // a part of a name
    ASSERT_EQ(frequency.size(), 2u);                         // frequency-modification, frequency
    EXPECT_NE(frequency[1].find("units of 100 Hz"), std::string::npos) << frequency[1];
    // An empty pattern lists every field in the table, and a wildcard that matches nothing gives
    // an empty list.
    EXPECT_EQ(field_descriptions("").size(), field_table().size());
    EXPECT_TRUE(field_descriptions("nosuch*").empty());
    EXPECT_EQ(describe_field(*find_field("pll-r")).kind, "derived");
    EXPECT_EQ(describe_field(*find_field("contrast")).values, "1 to 8");
}

// Each verb's help must begin with its usage line, and the verb must appear, indented by two
// spaces, in the overview. An unknown verb gets empty text.
TEST(Help, EveryVerbHasItsUsage) {
    for (const std::string& verb : verbs()) {
        SCOPED_TRACE(verb);
        EXPECT_EQ(verb_text(verb).rfind("usage: qrv47ctl " + verb, 0), 0u);
        EXPECT_NE(overview_text().find("  " + verb), std::string::npos);
    }
    EXPECT_NE(verb_text("write").find("--simulate"), std::string::npos);
    EXPECT_EQ(verb_text("set").find("--simulate"), std::string::npos);
    EXPECT_EQ(verb_text("frobnicate"), "");
    // The hint points to the verb's own help only when the verb is known; otherwise it points to
    // general help.
    EXPECT_EQ(usage_error_text("set needs more operands", "set"),
              "qrv47ctl: set needs more operands\ntry 'qrv47ctl help set'\n");
    EXPECT_EQ(usage_error_text("unknown verb x", "x"),
              "qrv47ctl: unknown verb x\ntry 'qrv47ctl help'\n");
}

// --help still records the verb, and "help" and "fields" need no table. A bare "write" fails but
// keeps its verb so the error can point to that verb's help. A misspelled verb gets a suggestion.
TEST(ParseArgs, HelpVersionAndTheVerbOfAnError) {
    auto p = parse_args({"set", "--help"});
    EXPECT_TRUE(p.help);
    EXPECT_EQ(p.verb, "set");
    EXPECT_TRUE(parse_args({"--version"}).version);
    p = parse_args({"help", "write"});
    ASSERT_TRUE(p.args) << p.error;
    EXPECT_EQ(p.args->operands, std::vector<std::string>{"write"});
    p = parse_args({"fields"});
    ASSERT_TRUE(p.args) << p.error;
    p = parse_args({"write"});
    EXPECT_FALSE(p.args);
    EXPECT_EQ(p.verb, "write");
    EXPECT_EQ(parse_args({"wrte", "f.tbl"}).error, "unknown verb wrte; did you mean write?");
    EXPECT_FALSE(parse_args({"fields", "a", "b"}).args);
}

// help config names every key the settings file takes, the window's boards among them, each
// with the settings' own help.
TEST(HelpText, ConfigListsEverySettingsKey) {
    // Each settings key must start an indented line followed by a space, and the first word of
    // that key's help must appear somewhere in the text.
    const std::string text = verb_text("config");
    for (const std::string& key : station::StationSettings::every_key()) {
        EXPECT_NE(text.find("\n  " + key + " "), std::string::npos) << key << "\n" << text;
        const std::string help = station::StationSettings::help(key);
        EXPECT_NE(text.find(help.substr(0, help.find(' '))), std::string::npos) << key;
    }
    EXPECT_NE(text.find("\n  boards "), std::string::npos);
    // Walks the text line by line, clamping end to the text size when no newline is left. No line
    // may be longer than 96 characters.
    for (std::size_t at = 0, end = 0; at < text.size(); at = end + 1) {
        end = std::min(text.find('\n', at), text.size());
        EXPECT_LE(end - at, 96u) << text.substr(at, end - at);
    }
}

}  // namespace
}  // namespace qrv47::cli
