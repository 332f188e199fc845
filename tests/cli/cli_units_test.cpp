// The command line, the log line, the diff and the trace texts, checked in-process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>

#include "cli/args.h"
#include "cli/cli_operator.h"
#include "cli/image_diff.h"
#include "cli/register_setup.h"
#include "editor/editor.h"
#include "image/capcode.h"
#include "scripted_operator.h"
#include "station/field_coverage.h"
#include "station/trace_printer.h"
#include "station/verify_report.h"

namespace qrv47::cli {
namespace {

using namespace station;

ParsedArgs parse(std::vector<std::string> words) {
    return parse_args(words);
}

TEST(ParseArgs, CommandsWithTheirOptions) {
    auto p = parse({"batch", "f.tbl", "--increase", "1,2", "--count=3", "--log", "run.csv",
                    "--link", "usb", "--simulate=mem.bin", "--no", "--trace"});
    ASSERT_TRUE(p.args) << p.error;
    const Args& a = *p.args;
    EXPECT_EQ(a.operands, std::vector<std::string>{"f.tbl"});
    EXPECT_TRUE(a.increase1 && a.increase2);
    EXPECT_EQ(a.count, 3);
    EXPECT_EQ(a.station.log, "run.csv");
    EXPECT_EQ(a.station.link, LinkType::Usb);
    EXPECT_TRUE(a.station.simulate);
    EXPECT_EQ(a.station.memfile, "mem.bin");
    EXPECT_EQ(a.answer, false);
    EXPECT_TRUE(a.station.trace);

    p = parse({"write", "f.tbl", "--simulate", "--link=lpt"});
    ASSERT_TRUE(p.args) << p.error;
    EXPECT_TRUE(p.args->station.simulate);
    EXPECT_EQ(p.args->station.memfile, "");
    p = parse({"diff", "f.tbl", "--pager", "--port", "/dev/parport1"});
    ASSERT_TRUE(p.args) << p.error;
    EXPECT_EQ(p.args->station.port, "/dev/parport1");
    // Everything after "--" is an operand, even a value that starts with a dash.
    p = parse({"set", "f.tbl", "--", "--odd=1"});
    ASSERT_TRUE(p.args) << p.error;
    EXPECT_EQ(p.args->operands[1], "--odd=1");
    // One board per --port; simulated ones are named by theirs.
    p = parse({"batch", "f.tbl", "--increase", "1", "--count", "8", "--link", "usb",
               "--simulate=m.bin", "--port", "/dev/ttyUSB0", "--port", "/dev/ttyUSB1"});
    ASSERT_TRUE(p.args) << p.error;
    EXPECT_EQ(p.args->ports, (std::vector<std::string>{"/dev/ttyUSB0", "/dev/ttyUSB1"}));
    EXPECT_TRUE(parse({"--help"}).help);
}

TEST(ParseArgs, UsageErrors) {
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"frobnicate"},
        {"show"},
        {"show", "a", "b"},
        {"diff", "a"},
        {"diff", "a", "b", "--simulate"},  // link options only with --pager
        {"set", "f.tbl"},
        {"set", "f.tbl", "x=1", "--trace"},
        {"show", "f.tbl", "--pager"},
        {"write", "f.tbl", "--json"},
        {"write", "f.tbl", "--link", "serial"},
        {"write", "f.tbl", "--link"},
        {"write", "f.tbl", "--simulate", "--port", "/dev/parport0"},
        {"write", "f.tbl", "--yes", "--no"},
        {"batch", "f.tbl"},
        {"batch", "f.tbl", "--increase", "3"},
        {"batch", "f.tbl", "--increase", "1", "--count", "0"},
        {"batch", "f.tbl", "--increase", "1", "--count", "two"},
        // Several boards: USB only, counted, batch only, no rehearsal of several.
        {"batch", "f.tbl", "--increase", "1", "--count", "4", "--link", "lpt", "--port", "A",
         "--port", "B"},
        {"batch", "f.tbl", "--increase", "1", "--link", "usb", "--port", "A", "--port", "B"},
        {"write", "f.tbl", "--link", "usb", "--port", "A", "--port", "B"},
        {"batch", "f.tbl", "--increase", "1", "--count", "4", "--link", "usb", "--port", "A",
         "--port", "B", "-n"},
        {"ports", "extra"},
        {"read", "f.tbl", "--bogus"},
        // A job's capcodes come from a block or from its list, never both or neither.
        {"job", "new", "w", "--table", "f.tbl"},
        {"job", "new", "w", "--table", "f.tbl", "--block", "4", "--rows", "l.csv"},
        {"job", "new", "w", "--rows", "l.csv"},
        {"job", "show", "w", "--rows", "l.csv"},
    };
    for (const auto& words : bad) {
        std::string joined;
        for (const auto& w : words) joined += w + " ";
        EXPECT_FALSE(parse(words).args) << joined;
    }
}

TEST(FieldCoverage, NamesWhatABitBelongsTo) {
    // The capcode's own bits and the slot's enable switch share the first byte.
    EXPECT_EQ(field_names_at(0x360, 0x80), "capcode1.enable");
    EXPECT_EQ(field_names_at(0x360, 0x01), "capcode1");
    EXPECT_EQ(field_names_at(0x362, 0xFF), "capcode1");
    EXPECT_EQ(field_names_at(0x375, 0x30), "baud");
    EXPECT_EQ(field_names_at(0x375, 0x80), "(no field)");
    EXPECT_EQ(field_names_at(0x392, 0x01), "frequency");
    EXPECT_EQ(field_names_at(0x399, 0x01), "pll-r");
    EXPECT_EQ(field_names_at(0x3FC, 0xFF), "(no field)");
    EXPECT_EQ(field_names_at(0x0E9, 0x04), "contrast");
    EXPECT_EQ(field_names_at(0x116, 0x40), "prompt.1");
}

TEST(ImageDiff, FieldsFirstThenUnexplainedBytes) {
    testing::ScriptedOperator op;
    editor::Editor ed(op, {LinkType::Lpt, "/nonexistent"});
    ed.start_up();
    const Snapshot a = snapshot(ed);
    store_capcode(ed.image, 2, 99);
    ed.image[0x3FC] = 0x12;
    ed.init_ctl();
    const Snapshot b = snapshot(ed);
    EXPECT_EQ(diff_lines(a, b),
              (std::vector<std::string>{"capcode3: 1234561 -> 0000099", "0x3FC: FF -> 12"}));
    EXPECT_TRUE(diff_lines(a, a).empty());

    EXPECT_EQ(mismatch_text({0x0E9, 0x04, 0x05}),
              "First difference at 0x0E9 (contrast): expected 04, pager 05");
    EXPECT_EQ(mismatch_text({0x3FD, 0xFF, 0x00}),
              "First difference at 0x3FD ((no field)): expected FF, pager 00");
}

TEST(Progress, BarFillsAndStaysFullPastTheMaximum) {
    EXPECT_EQ(progress_line("Writing Now.......", 0, 1007, 10),
              "Writing Now....... [          ]   0%");
    EXPECT_EQ(progress_line("Writing Now.......", 504, 1007, 10),
              "Writing Now....... [#####     ]  50%");
    // A whole-image write ends at 1008 against a maximum of 1007.
    EXPECT_EQ(progress_line("Writing Now.......", 1008, 1007, 10),
              "Writing Now....... [##########] 100%");
}

TEST(Trace, LptEventsAndTimes) {
    using K = LptTraceEvent::Kind;
    EXPECT_EQ(lpt_event_text({K::kStart, 0, false}), " START");
    EXPECT_EQ(lpt_event_text({K::kSent, 0xA0, true}), " >A0 ack");
    EXPECT_EQ(lpt_event_text({K::kSent, 0x0F, false}), " >0F nak");
    EXPECT_EQ(lpt_event_text({K::kReceived, 0x51, false}), " <51 nak");
    EXPECT_EQ(lpt_event_text({K::kStop, 0, false}), " STOP");
    EXPECT_EQ(trace_time(12345), "    12.345");
}

TEST(OneLine, BoxTextOnOneLine) {
    EXPECT_EQ(one_line("This pager is not QRV47 !\r\n\r\nIt is ABC12 ( PCB X, Software Y )"),
              "This pager is not QRV47 ! It is ABC12 ( PCB X, Software Y )");
    EXPECT_EQ(one_line("The program data is empty ! \r\nAre you sure overwrite it?"),
              "The program data is empty ! Are you sure overwrite it?");
    // Anything else that could drive the terminal is shown escaped; other text stays as is.
    EXPECT_EQ(one_line("evil\x1b[2Jname\t\x7F.tbl \xC3\xBC"),
              "evil\\x1B[2Jname\\t\\x7F.tbl \xC3\xBC");
}

// Every record names the program and its version as --version prints it: a register shared
// by many stations tells which release programmed a pager.
TEST(RecordContext, NamesTheProgramAndItsVersion) {
    const station::RecordContext c = cli_record_context({});
    EXPECT_EQ(c.program, "qrv47ctl");
    EXPECT_EQ(c.version, QRV47_VERSION);
}

}  // namespace
}  // namespace qrv47::cli
