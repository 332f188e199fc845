// Text from outside (names, paths, messages, another station's register) through every form
// in which it leaves the program: nothing may drive a terminal, run in a spreadsheet or make
// JSON invalid, and ordinary text in any alphabet stays as it is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "station/batch_log.h"
#include "station/output_text.h"
#include "strict_utf8.h"

namespace qrv47::station {
namespace {

struct Hostile {
    const char* what;
    std::string text;
    bool utf8;  // the input itself is valid UTF-8
    std::string terminal;
    std::string csv;
    std::string json;
};

const Hostile kHostile[] = {
    {"clear screen", "\x1B[2J", true, "\\x1B[2J", "\"\\x1B[2J\"", "\"\\u001b[2J\""},
    {"OSC 52 clipboard", "\x1B]52;c;ZXZpbA==\x07", true, "\\x1B]52;c;ZXZpbA==\\x07",
     "\"\\x1B]52;c;ZXZpbA==\\x07\"", "\"\\u001b]52;c;ZXZpbA==\\u0007\""},
    {"bell", "ding\x07", true, "ding\\x07", "\"ding\\x07\"", "\"ding\\u0007\""},
    {"C1 CSI",
     "\xC2\x9B"
     "31m",
     true, "\\u009B31m", "\"\\u009B31m\"", "\"\\u009b31m\""},
    {"DEL and NUL-free C0", "a\x7F\x01\x1F", true, "a\\x7F\\x01\\x1F", "\"a\\x7F\\x01\\x1F\"",
     "\"a\\u007f\\u0001\\u001f\""},
    {"right-to-left override",
     "abc\xE2\x80\xAE"
     "gpj.exe",
     true, "abc\\u202Egpj.exe", "\"abc\\u202Egpj.exe\"", "\"abc\\u202egpj.exe\""},
    {"DDE formula", "=cmd|' /C calc'!A0", true, "=cmd|' /C calc'!A0", "\"'=cmd|' /C calc'!A0\"",
     "\"=cmd|' /C calc'!A0\""},
    {"plus", "+1", true, "+1", "\"'+1\"", "\"+1\""},
    {"minus", "-1", true, "-1", "\"'-1\"", "\"-1\""},
    {"at", "@SUM(A1:A9)", true, "@SUM(A1:A9)", "\"'@SUM(A1:A9)\"", "\"@SUM(A1:A9)\""},
    {"leading TAB", "\t=1", true, "\\t=1", "\"'\\t=1\"", "\"\\u0009=1\""},
    {"leading CR", "\r=1", true, "\\r=1", "\"' =1\"", "\"\\u000d=1\""},
    {"line break", "line\nbreak", true, "line\\nbreak", "\"line break\"", "\"line\\u000abreak\""},
    {"formula later on", "a=1+2", true, "a=1+2", "\"a=1+2\"", "\"a=1+2\""},
    {"quotes and backslash", "say \"hi\" C:\\x", true, "say \"hi\" C:\\x",
     "\"say \"\"hi\"\" C:\\x\"", "\"say \\\"hi\\\" C:\\\\x\""},
    {"stray bytes", "a\xFF\xC3(b", false, "a\\xFF\\xC3(b", "\"a\\xFF\\xC3(b\"",
     "\"a\\ufffd\\ufffd(b\""},
    {"overlong slash", "\xC0\xAF", false, "\\xC0\\xAF", "\"\\xC0\\xAF\"", "\"\\ufffd\\ufffd\""},
    {"surrogate", "\xED\xA0\x80", false, "\\xED\\xA0\\x80", "\"\\xED\\xA0\\x80\"",
     "\"\\ufffd\\ufffd\\ufffd\""},
    {"past U+10FFFF", "\xF4\x90\x80\x80", false, "\\xF4\\x90\\x80\\x80", "\"\\xF4\\x90\\x80\\x80\"",
     "\"\\ufffd\\ufffd\\ufffd\\ufffd\""},
    {"cut short", "ab\xE2\x82", false, "ab\\xE2\\x82", "\"ab\\xE2\\x82\"", "\"ab\\ufffd\\ufffd\""},
    {"German",
     "Gr\xC3\xA4"
     "felfing",
     true,
     "Gr\xC3\xA4"
     "felfing",
     "\"Gr\xC3\xA4"
     "felfing\"",
     "\"Gr\xC3\xA4"
     "felfing\""},
    {"Cyrillic", "\xD0\x96", true, "\xD0\x96", "\"\xD0\x96\"", "\"\xD0\x96\""},
    {"four bytes", "\xF0\x9F\x93\x9F", true, "\xF0\x9F\x93\x9F", "\"\xF0\x9F\x93\x9F\"",
     "\"\xF0\x9F\x93\x9F\""},
    {"empty", "", true, "", "\"\"", "\"\""},
};

TEST(OutputText, HostileTextIsInertInEveryForm) {
    for (const Hostile& h : kHostile) {
        SCOPED_TRACE(h.what);
        EXPECT_EQ(valid_utf8(h.text), h.utf8);
        EXPECT_EQ(terminal_text(h.text), h.terminal);
        EXPECT_EQ(csv_cell(h.text), h.csv);
        EXPECT_EQ(json_string(h.text), h.json);
        for (const std::string& out :
             {terminal_text(h.text), csv_cell(h.text), json_string(h.text), printed_text(h.text)}) {
            EXPECT_TRUE(testing::strictly_utf8(out)) << out;
            EXPECT_TRUE(testing::free_of_controls(out)) << out;
        }
    }
}

// Every string of up to two bytes, and strings of three and four bytes drawn from the bytes
// at the edges of UTF-8's ranges: the decoder agrees with the independent check, and no form
// lets a control or a bad byte through or starts a CSV cell with a formula.
TEST(OutputText, EveryShortStringComesOutInert) {
    const unsigned char edges[] = {0x00, 0x09, 0x0A, 0x0D, 0x1B, 0x20, 0x22, 0x2B, 0x2D,
                                   0x3D, 0x40, 0x5C, 0x7F, 0x80, 0x8F, 0x90, 0x9B, 0x9F,
                                   0xA0, 0xAE, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE2,
                                   0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
    std::vector<std::string> inputs;
    for (int a = 0; a < 256; ++a) {
        inputs.push_back(std::string(1, static_cast<char>(a)));
        for (int b = 0; b < 256; ++b)
            inputs.push_back({static_cast<char>(a), static_cast<char>(b)});
    }
    for (unsigned char a : edges)
        for (unsigned char b : edges)
            for (unsigned char c : edges) {
                inputs.push_back(
                    {static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)});
                for (unsigned char d : edges)
                    if (a >= 0xC0)  // four bytes matter only after a lead byte
                        inputs.push_back({static_cast<char>(a), static_cast<char>(b),
                                          static_cast<char>(c), static_cast<char>(d)});
            }
    int faults = 0;  // the first few are shown, not a flood
    for (const std::string& in : inputs) {
        const std::string terminal = terminal_text(in), csv = csv_cell(in), json = json_string(in),
                          printed = printed_text(in);
        const bool ok = valid_utf8(in) == testing::strictly_utf8(in) &&
                        testing::strictly_utf8(terminal) && testing::free_of_controls(terminal) &&
                        testing::strictly_utf8(csv) && testing::free_of_controls(csv) &&
                        testing::strictly_utf8(json) && testing::free_of_controls(json) &&
                        testing::strictly_utf8(printed) && testing::free_of_controls(printed) &&
                        csv.find_first_of("=+-@", 1) != 1 && json.front() == '"' &&
                        json.back() == '"';
        if (!ok && ++faults <= 5) {
            std::string hex;
            for (unsigned char c : in) hex += std::to_string(c) + " ";
            ADD_FAILURE() << "input bytes " << hex << "-> " << terminal << " | " << csv << " | "
                          << json;
        }
    }
    EXPECT_EQ(faults, 0);
}

TEST(OutputText, TheProgramsOwnWordsStayBare) {
    const struct {
        const char* word;
        const char* cell;
    } cases[] = {{"ok", "ok"},
                 {"verify-error", "verify-error"},
                 {"usb-simulated", "usb-simulated"},
                 {"-1", "\"'-1\""},
                 {"=1", "\"'=1\""},
                 {"a,b", "\"a,b\""},
                 {"a\x1B[2J", "\"a\\x1B[2J\""},
                 {"", "\"\""}};
    for (const auto& c : cases) EXPECT_EQ(csv_word(c.word), c.cell) << c.word;
}

TEST(OutputText, ColumnsCountCharactersNotBytes) {
    EXPECT_EQ(text_columns("Gr\xC3\xA4"
                           "felfing"),
              10u);
    EXPECT_EQ(text_columns("\xD0\x96"), 1u);
    EXPECT_EQ(text_columns(terminal_text("\x1B")), 4u);  // \x1B
}

// Outside text in every column of the log gets the same treatment; the columns and the
// program's own cells are as they always were.
TEST(OutputText, TheLogLineKeepsItsColumnsAndDisarmsOutsideText) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    BatchRecord r;
    r.time = 0;
    r.pager = 3;
    r.capcode1 = "0001234";
    r.capcode2 = "=1+1";  // never the program's own, but not run either
    r.outcome = "write-error";
    r.backup = "-saved.tbl";
    r.message = "\x1B[2JVerify Error!\r\nretry";
    const LogContext c{"@evil.tbl", "lpt", "+/dev/parport0", "=cmd|' /C calc'!A0",
                       "\x1B]52;c;ZXZpbA==\x07"};
    EXPECT_EQ(batch_log_line(r, c),
              "1970-01-01T00:00:00+00:00,3,=\"0001234\",\"'=1+1\",write-error,\"'@evil.tbl\",lpt,"
              "\"'+/dev/parport0\",\"'=cmd|' /C calc'!A0\",\"\\x1B]52;c;ZXZpbA==\\x07\","
              "\"'-saved.tbl\",\"\\x1B[2JVerify Error!  retry\",,");
}

}  // namespace
}  // namespace qrv47::station
