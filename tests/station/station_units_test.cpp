// The station's pieces that are simplest to check in-process: the production log, port
// problems, the bus trace, backup names.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "file_size_limit.h"
#include "image/capcode.h"
#include "sim/sim_clock.h"
#include "station/batch_log.h"
#include "station/pager_backup.h"
#include "station/pager_outcome.h"
#include "station/port_diagnosis.h"
#include "station/process_life.h"
#include "station/trace_printer.h"
#include "tablefile/table_file.h"

namespace qrv47::station {
namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class StationFiles : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qrv47-station-XXXXXX";
        dir = mkdtemp(tmpl);
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string dir;
};

// What a pager's log line and record say became of it, from how far the transfer got (never
// from the words shown): a failure before the write's first byte wrote nothing; a No at a
// check is a decline; a failure once the verify began is the verify's.
TEST(PagerOutcomes, ComeFromHowFarTheTransferGot) {
    struct Case {
        bool failed;
        TransferFacts facts;
        bool returned_declined;
        const char* outcome;
    };
    const Case cases[] = {
        {false, {false, true, true, true}, false, "ok"},
        {true, {true, false, false, false}, false, "declined"},
        {true, {}, true, "declined"},
        {true, {}, false, "not-written"},
        {true, {false, true, false, false}, false, "write-error"},
        {true, {false, true, true, false}, false, "verify-error"},
    };
    for (const Case& c : cases) {
        // What was shown only fills the message: a verify's words on a failed write change
        // nothing.
        const std::vector<ShownText> shown{{"Verifying Now.....", false, false}};
        const PagerOutcome o = classify_pager(c.failed, c.facts, shown, c.returned_declined);
        EXPECT_EQ(o.outcome, c.outcome) << c.outcome;
        EXPECT_EQ(o.message, "Verifying Now.....");
    }
}

TEST(BatchLogLine, CapcodesStayTextAndFreeTextIsQuoted) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    BatchRecord r;
    r.time = 86400 + 3600 + 61;
    r.pager = 12;
    r.capcode1 = "1234567";
    r.capcode2 = "0000042";
    r.outcome = "verify-error";
    r.backup = "saved/19700102T010101-0000042.tbl";
    r.message = "Verify Error!; say \"hi\", twice";
    const LogContext c{"site, 2.tbl", "lpt", "0x378 /dev/parport0", "bench-3", "ann"};
    EXPECT_EQ(batch_log_line(r, c),
              "1970-01-02T01:01:01+00:00,12,=\"1234567\",=\"0000042\",verify-error,"
              "\"site, 2.tbl\",lpt,\"0x378 /dev/parport0\",\"bench-3\",\"ann\","
              "\"saved/19700102T010101-0000042.tbl\",\"Verify Error!; say \"\"hi\"\", twice\",,");
    // As many columns as the header names.
    const std::string header = batch_log_header();
    EXPECT_EQ(std::count(header.begin(), header.end(), ','), 13);
    // A job's pager names its job and label.
    r.job = "ward-7";
    r.label = "=Bed 3";
    const std::string line = batch_log_line(r, c);
    EXPECT_EQ(line.substr(line.size() - 19), ",\"ward-7\",\"'=Bed 3\"") << line;
}

TEST_F(StationFiles, ALogGetsItsHeaderOnceAndNumbersPagersAcrossRuns) {
    const std::string path = dir + "/run.csv";
    BatchRecord r;
    r.outcome = "ok";
    for (int run = 0; run < 2; ++run) {
        ProductionLog log;
        ASSERT_TRUE(log.open(path, {"t.tbl", "usb", "/dev/ttyUSB0", "h", "u"}));
        EXPECT_EQ(log.next_pager(), 1 + 2 * run);
        for (int i = 0; i < 2; ++i) ASSERT_TRUE(log.append(r));
    }
    const std::string text = slurp(path);
    EXPECT_EQ(text.find(batch_log_header()), 0u);
    EXPECT_EQ(text.find(batch_log_header(), 1), std::string::npos) << "one header only";
    for (int n = 1; n <= 4; ++n)
        EXPECT_NE(text.find("," + std::to_string(n) + ",,,ok,"), std::string::npos) << text;

    // A row cut short by a crash is closed before the next one; a line break in a message
    // never splits a row.
    std::ofstream(path, std::ios::app) << "2026-01-01T00:00:00+00:00,7,=\"1\",=\"2\",o";
    {
        ProductionLog log;
        ASSERT_TRUE(log.open(path, {}));
        EXPECT_EQ(log.next_pager(), 8);
        r.message = "This pager is not QRV47 !\r\n\r\nIt is X";
        ASSERT_TRUE(log.append(r));
        ProductionLog again;
        ASSERT_TRUE(again.open(path, {}));
        EXPECT_EQ(again.next_pager(), 9);
    }
    EXPECT_NE(slurp(path).find(",o\n1970-"), std::string::npos) << slurp(path);
    EXPECT_NE(slurp(path).find("\"This pager is not QRV47 !    It is X\",,\n"), std::string::npos);

    // A log that holds only its header starts at 1.
    const std::string fresh = dir + "/fresh.csv";
    std::ofstream(fresh) << batch_log_header() << "\n";
    ProductionLog log;
    ASSERT_TRUE(log.open(fresh, {}));
    EXPECT_EQ(log.next_pager(), 1);
}

TEST_F(StationFiles, ALogThatCannotBeWrittenSaysSo) {
    // The disk fills up between the log's opening and its next row.
    constexpr std::size_t kFull = 16 * 1024;
    const std::string path = dir + "/full.csv";
    testing::fill_log(path, batch_log_header(), kFull);
    ProductionLog full;
    ASSERT_TRUE(full.open(path, {}));
    BatchRecord r;
    Status s;
    {
        const testing::FileSizeLimit disk(kFull);
        s = full.append(r);
    }
    ASSERT_FALSE(s);
    EXPECT_NE(s.message().find(path), std::string::npos) << s.message();
    EXPECT_EQ(full.next_pager(), 1) << "the row that was not written keeps its number";

    ProductionLog folder;
    EXPECT_FALSE(folder.open(dir, {}));
    ProductionLog missing;
    EXPECT_FALSE(missing.open(dir + "/no/such/folder/run.csv", {}));
}

TEST(PortProblems, ReasonAndMendPerError) {
    struct Case {
        LinkType link;
        int error;
        std::string group;
        const char* reason;
        const char* mend;
    };
    const std::vector<Case> cases = {
        {LinkType::Lpt, ENOENT, "", "no such device", "modprobe parport_pc ppdev"},
        {LinkType::Usb, ENOENT, "", "no such device", "plug the programmer board in"},
        {LinkType::Lpt, EACCES, "", "permission denied", "add yourself to group lp"},
        {LinkType::Usb, EACCES, "", "permission denied", "add yourself to group dialout"},
        {LinkType::Usb, EPERM, "uucp", "permission denied", "sudo adduser $USER uucp"},
        {LinkType::Lpt, EBUSY, "", "busy, held by another program", "fuser -v /dev/x"},
        {LinkType::Usb, EBUSY, "", "busy, held by another program", "close that program"},
        {LinkType::Lpt, ENOTTY, "", "not a parallel port device", "/dev/parportN"},
        {LinkType::Usb, ENOTTY, "", "not a serial port", "/dev/ttyUSBn"},
    };
    for (const Case& c : cases) {
        const PortProblem p = explain_port_error(c.link, "/dev/x", c.error, c.group);
        EXPECT_EQ(p.reason, c.reason) << c.error;
        EXPECT_NE(p.mend.find(c.mend), std::string::npos) << p.mend;
        EXPECT_EQ(p.text().rfind("/dev/x: " + p.reason, 0), 0u) << p.text();
    }
}

TEST(PortProblems, DiagnosisOpensTheDeviceAsTheLinkWould) {
    auto missing = diagnose_port(LinkType::Usb, "/dev/qrv47-no-such-tty");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->reason, "no such device");
    auto not_serial = diagnose_port(LinkType::Usb, "/dev/null");
    ASSERT_TRUE(not_serial);
    EXPECT_EQ(not_serial->reason, "not a serial port");
    auto not_parallel = diagnose_port(LinkType::Lpt, "/dev/null");
    ASSERT_TRUE(not_parallel);
    EXPECT_EQ(not_parallel->reason, "not a parallel port device");
}

// A page write, a random read and a sequential read, each on the lines the trace promises.
TEST(LptTrace, OneTransactionPerLineWithItsAddress) {
    sim::SimClock clock;
    std::vector<std::string> lines;
    LptBusPrinter printer([&](const std::string& l) { lines.push_back(l); }, clock);
    using K = LptTraceEvent::Kind;
    auto send = [&](std::uint8_t b) { printer.on_event({K::kSent, b, true}); };
    auto receive = [&](std::uint8_t b, bool more) { printer.on_event({K::kReceived, b, more}); };
    // Write 2 bytes at 0x3E1 (block 3 in the select byte).
    printer.on_event({K::kStart});
    send(0xA6), send(0xE1), send(0x51), send(0x52);
    printer.on_event({K::kStop});
    // Random read of 0x0E9.
    printer.on_event({K::kStart});
    send(0xA0), send(0xE9);
    printer.on_event({K::kStart});
    send(0xA1);
    receive(0x04, false);
    printer.on_event({K::kStop});
    // Sequential read of 18 bytes from 0x7FE: a line per 16 bytes, the address wrapping.
    printer.on_event({K::kStart});
    send(0xAE), send(0xFE);
    printer.on_event({K::kStart});
    send(0xAF);
    for (int i = 0; i < 18; ++i) receive(static_cast<std::uint8_t>(i), i < 17);
    printer.on_event({K::kStop});

    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "     0.000 @0x3E1 START >A6 ack >E1 ack >51 ack >52 ack STOP");
    EXPECT_EQ(lines[1], "     0.000 @0x0E9 START >A0 ack >E9 ack START >A1 ack <04 nak STOP");
    EXPECT_EQ(lines[2].rfind("     0.000 @0x7FE START >AE ack >FE ack START >AF ack <00 ack", 0),
              0u)
        << lines[2];
    EXPECT_EQ(lines[3], "     0.000 @0x00E <10 ack <11 nak STOP");
}

TEST_F(StationFiles, BackupsAreNamedByTimeAndCapcodeAndNeverOverwrite) {
    PagerImage pager{};
    pager[993] = 'Q', pager[994] = 'R', pager[995] = 'V', pager[996] = '4', pager[997] = '7';
    store_capcode(pager, 0, 42);
    EXPECT_EQ(backup_file_name(dir, 86400 + 61, pager), dir + "/19700102T000101-0000042.tbl");
    // One board of several: the device's name, made safe for a file name.
    EXPECT_EQ(backup_file_name(dir, 86400 + 61, pager, 2, "/dev/ttyUSB1"),
              dir + "/19700102T000101-0000042-ttyUSB1-2.tbl");
    EXPECT_EQ(backup_file_name(dir, 86400 + 61, pager, 1, "COM3:x"),
              dir + "/19700102T000101-0000042-COM3_x.tbl");

    // Named after the capcode going into the pager; the pager's own is inside.
    PagerImage written = pager;
    store_capcode(written, 0, 777);
    std::string first, second;
    ASSERT_TRUE(save_pager_backup(dir, pager, written, first));
    ASSERT_TRUE(save_pager_backup(dir, pager, written, second));
    EXPECT_NE(first, second);
    EXPECT_NE(first.find("-0000777"), std::string::npos) << first;
    EXPECT_EQ(read_capcode_value(read_table_file(first).image, 0), 42u);
    EXPECT_EQ(slurp(first).size(), 1024u);

    std::string none;
    const Status s = save_pager_backup(dir + "/missing", pager, written, none);
    EXPECT_FALSE(s);
    EXPECT_NE(s.message().find(dir + "/missing"), std::string::npos) << s.message();
    EXPECT_TRUE(none.empty());
}

// A station gives back the reservations of its own runs only when they have certainly ended.
TEST(ProcessLife, OnlyAnEndedRunOfThisBootAndNamespaceIsGone) {
    const std::string self = process_incarnation(static_cast<int>(::getpid()));
    ASSERT_FALSE(self.empty()) << "/proc does not say when this process started";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(0);
    const std::string child_life = process_incarnation(static_cast<int>(child));
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    const std::string boot = self.substr(0, self.find(':'));
    const std::string rest = self.substr(self.find(':'));
    const std::string ns_and = self.substr(0, self.rfind(':'));
    const std::string me = std::to_string(::getpid());
    struct Case {
        const char* what;
        std::string owner;
        bool gone;
    } cases[] = {
        {"this very process", "st/" + me + "/" + self, false},
        {"an ended child", "st/" + std::to_string(child) + "/" + child_life, true},
        {"its pid now names a later process", "st/" + me + "/" + ns_and + ":1", true},
        {"another boot, maybe a cloned machine's", "st/" + me + "/x" + boot.substr(1) + rest,
         false},
        {"another process namespace",
         "st/" + me + "/" + boot + ":1:" + self.substr(self.rfind(':') + 1), false},
        {"an owner without a life", "st/" + std::to_string(child), false},
        {"a pid that is not a number", "st/12x/" + self, false},
        {"a life of the wrong shape", "st/" + std::to_string(child) + "/" + boot, false},
        // One board's run of a process on several boards lives and ends with its process.
        {"a board of this very process", "st/" + me + "/" + self + "/b2", false},
        {"a board of an ended child", "st/" + std::to_string(child) + "/" + child_life + "/b1",
         true},
        {"more than a board after the life", "st/" + std::to_string(child) + "/" + child_life +
                                                 "/b1/x", false},
    };
    ASSERT_FALSE(child_life.empty());
    for (const Case& c : cases) EXPECT_EQ(owner_gone(c.owner), c.gone) << c.what << ": " << c.owner;
}

}  // namespace
}  // namespace qrv47::station
