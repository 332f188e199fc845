// Pagers that come back to the bench, and new pagers that replace lost ones, programmed by
// qrv47ctl processes over the simulated USB board on both engines: the question before
// writing over a pager the register knows, and `write --replace`.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "image/capcode.h"
#include "image/field_table.h"
#include "register/database.h"
#include "register/register.h"
#include "register_engines.h"
#include "station/pager_replacement.h"
#include "station_process.h"
#include "tablefile/table_file.h"

namespace qrv47::reg {
namespace {

using namespace qrv47::testing;

constexpr std::uint32_t kJobFrom = 1600000;  // the job's block: the pager that comes back
constexpr std::uint32_t kOther = 1700000;    // the table written over it

template <typename Engine>
class ReturnedPager : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        location = engine.create(why);
        if (location.empty()) QRV47_NEED_SERVER(why);
        char tmpl[] = "/tmp/qrv47-returned-XXXXXX";
        dir = mkdtemp(tmpl);
        job_table = table("harbour.tbl", kJobFrom);
        other = table("other.tbl", kOther);
        Status error;
        reg = Register::open(location, error);
        ASSERT_TRUE(reg) << error.message();
    }
    void TearDown() override {
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }

    std::string table(const std::string& name, std::uint32_t capcode1) {
        PagerImage image = assemble_default_image(default_tables());
        store_capcode(image, 0, capcode1);
        const std::string path = dir + "/" + name;
        EXPECT_TRUE(write_table_file(path, image).is_ok());
        return path;
    }

    // qrv47ctl with `args` and the test's register; its exit status, its output in `said`.
    int run(std::vector<std::string> args, std::string& said, Board* board = nullptr) {
        const std::string out = dir + "/out-" + std::to_string(++runs) + ".txt";
        args.insert(args.begin(), QRV47CTL);
        if (board) args.insert(args.end(), {"--link", "usb", "--port", board->sim->device_path()});
        args.insert(args.end(), {"--register", location});
        const int status = wait_exit(spawn(args, out));
        said = slurp(out);
        return status;
    }

    // A pager of job Harbour (customer Harbour Authority), verified into `board`.
    PagerRecord harbour_pager(Board& board) {
        std::string said;
        EXPECT_EQ(run({"job", "new", "Harbour", "--customer", "Harbour Authority", "--table",
                       job_table, "--block", "4"},
                      said),
                  0)
            << said;
        EXPECT_EQ(run({"batch", "--job", "Harbour", "--count", "1"}, said, &board), 0) << said;
        std::vector<PagerRecord> all = records();
        EXPECT_EQ(all.size(), 1u) << said;
        return all.empty() ? PagerRecord{} : all.front();
    }

    std::vector<PagerRecord> records() {
        std::vector<PagerRecord> found;
        EXPECT_TRUE(reg->find(Filter{}, found).is_ok());
        return found;
    }

    // `capcode` in doubt: another station's pager failed after its write began.
    void make_in_doubt(std::uint32_t capcode) {
        const Holder other_station{"other-station", 9, "bench9"};
        ASSERT_TRUE(reg->begin_writing({capcode}, other_station).is_ok());
        PagerRecord failed;
        failed.time = "2026-12-01T10:00:00Z";
        failed.image_sha256 = "00";
        failed.outcome = kFailed;
        failed.capcodes[0] = {capcode, true, false};
        ASSERT_TRUE(reg->record(failed, other_station).is_ok());
        ASSERT_EQ(row(capcode)->state, kInDoubt);
    }

    std::optional<Reservation> row(std::uint32_t capcode) {
        std::optional<Reservation> r;
        EXPECT_TRUE(reg->row_of(capcode, r).is_ok());
        return r;
    }

    Engine engine;
    std::string location, dir, job_table, other;
    std::unique_ptr<Register> reg;
    int runs = 0;
};

using Engines = ::testing::Types<SqliteEngine, PostgresEngine>;
struct EngineNames {
    template <typename T>
    static std::string GetName(int) {
        return T::kName;
    }
};
TYPED_TEST_SUITE(ReturnedPager, Engines, EngineNames);

// A verified pager of a job comes back: a single write and a batch pager both ask first,
// naming the job and its customer; No writes and records nothing (the batch's reserved
// capcode goes back); Yes writes.
TYPED_TEST(ReturnedPager, WritingOverAKnownPagerIsAskedFirst) {
    Board board;
    ASSERT_TRUE(board.opened.is_ok()) << board.opened.message();
    const PagerRecord earlier = this->harbour_pager(board);
    ASSERT_EQ(read_capcode_value(board.memory.image(), 0), kJobFrom);
    const std::string question =
        "This pager holds capcode " + format_capcode(kJobFrom) + ", programmed on " +
        earlier.time.substr(0, 10) + " for job Harbour (customer Harbour Authority) at station " +
        earlier.station + " (register record " + std::to_string(earlier.id) + "). Write over it?";
    struct Case {
        const char* what;
        std::vector<std::string> args;
    };
    for (const Case& c :
         {Case{"write", {"write", this->other}},
          Case{"batch", {"batch", this->other, "--increase", "1", "--count", "1"}}}) {
        SCOPED_TRACE(c.what);
        std::string said;
        EXPECT_EQ(this->run(c.args, said, &board), 1) << said;
        EXPECT_NE(said.find(question + " [y/N] no"), std::string::npos) << said;
        EXPECT_EQ(read_capcode_value(board.memory.image(), 0), kJobFrom) << said;
        EXPECT_EQ(this->records().size(), 1u) << said;
        EXPECT_FALSE(this->row(kOther)) << "the capcode of a pager not written stays free";
        EXPECT_EQ(this->row(kJobFrom)->state, kProgrammed);
    }
    std::string said;
    std::vector<std::string> yes = {"write", this->other, "--yes"};
    ASSERT_EQ(this->run(yes, said, &board), 0) << said;
    EXPECT_NE(said.find(question + " [y/N] yes"), std::string::npos) << said;
    EXPECT_EQ(read_capcode_value(board.memory.image(), 0), kOther);
    ASSERT_EQ(this->records().size(), 2u);
    EXPECT_EQ(this->records().back().outcome, kVerified);
    // The earlier pager's record stays: the register holds what was programmed.
    EXPECT_EQ(this->row(kJobFrom)->state, kProgrammed);
    // It says its pager was written over, by which record and when, and a lookup of its
    // capcode says so instead of naming a pager that holds it.
    const PagerRecord before = this->records().front(), after = this->records().back();
    EXPECT_EQ(before.overwritten_by, after.id);
    EXPECT_EQ(before.overwritten_at, after.time);
    EXPECT_EQ(after.overwritten_by, 0);
    ASSERT_EQ(this->run({"register", "--capcode", format_capcode(kJobFrom)}, said), 0) << said;
    EXPECT_NE(said.find("verified, overwritten by record " + std::to_string(after.id) + " on " +
                        after.time),
              std::string::npos)
        << said;
    std::optional<PagerRecord> holder;
    ASSERT_TRUE(this->reg->holder_of(kJobFrom, holder).is_ok());
    EXPECT_FALSE(holder);
}

// A pager whose capcode the register has only in doubt: the question says so, and a Yes
// writes without settling it.
TYPED_TEST(ReturnedPager, AnInDoubtCapcodeIsNamedAndStaysInDoubt) {
    constexpr std::uint32_t kDoubted = 1650000;
    this->make_in_doubt(kDoubted);

    Board board;
    ASSERT_TRUE(board.opened.is_ok());
    PagerImage held = board.memory.image();
    store_capcode(held, 0, kDoubted);
    for (int a = capcode_address(0); a < capcode_address(0) + 3; ++a)
        board.memory.write(a, held[a]);
    ASSERT_TRUE(capcode_enabled(board.memory.image(), 0));

    std::string said;
    ASSERT_EQ(this->run({"write", this->other, "--yes"}, said, &board), 0) << said;
    EXPECT_NE(said.find("This pager holds capcode " + format_capcode(kDoubted) +
                        ", in doubt in the register: a write at station bench9 may have reached "
                        "a pager"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("Writing over it settles nothing. Write over it? [y/N] yes"),
              std::string::npos)
        << said;
    EXPECT_EQ(read_capcode_value(board.memory.image(), 0), kOther);
    EXPECT_EQ(this->row(kDoubted)->state, kInDoubt);
}

// A lost pager replaced: the new pager gets its capcodes, the old record is marked replaced
// with the reason, the new one points to it, and the listing says both.
TYPED_TEST(ReturnedPager, ANewPagerReplacesALostOne) {
    Board lost;
    ASSERT_TRUE(lost.opened.is_ok());
    const PagerRecord old = this->harbour_pager(lost);
    Board spare;
    ASSERT_TRUE(spare.opened.is_ok());
    std::string said;
    ASSERT_EQ(this->run({"write", this->other, "--replace", std::to_string(kJobFrom), "--reason",
                         "lost at sea"},
                        said, &spare),
              0)
        << said;
    EXPECT_EQ(said.find("Write over it?"), std::string::npos) << said;
    EXPECT_EQ(read_capcode_value(spare.memory.image(), 0), kJobFrom);
    const std::vector<PagerRecord> all = this->records();
    ASSERT_EQ(all.size(), 2u) << said;
    EXPECT_EQ(all[0].replaced_by, all[1].id);
    EXPECT_EQ(all[0].replace_reason, "lost at sea");
    EXPECT_EQ(all[1].replaces, old.id);
    EXPECT_EQ(all[1].outcome, kVerified);
    EXPECT_EQ(all[1].capcodes[0].value, kJobFrom);
    EXPECT_NE(said.find("Register record " + std::to_string(all[1].id) + " replaces record " +
                        std::to_string(old.id) + " (lost at sea)."),
              std::string::npos)
        << said;
    ASSERT_EQ(this->run({"register", "--capcode", std::to_string(kJobFrom)}, said), 0) << said;
    EXPECT_NE(said.find("verified, replaced by #" + std::to_string(all[1].id) + " (lost at sea)"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("verified, replaces #" + std::to_string(old.id)), std::string::npos)
        << said;
}

// A list job's lost pager is replaced with its own configuration (the job's table with its
// row's logo, whatever table the operator opened), and the new record carries the job, the row
// and the label, so it stands in the old one's place on the sheet and labels.
TYPED_TEST(ReturnedPager, AListPagerIsReplacedWithItsRowsConfiguration) {
    const std::string csv = this->dir + "/ward.csv";
    std::ofstream(csv) << "Capcode,prompt.0,Label\n1600100,WARD 7,Bed 4\n";
    std::string said;
    ASSERT_EQ(this->run({"job", "new", "Ward", "--table", this->job_table, "--rows", csv}, said), 0)
        << said;
    Board lost;
    ASSERT_TRUE(lost.opened.is_ok());
    ASSERT_EQ(this->run({"batch", "--job", "Ward", "--count", "1"}, said, &lost), 0) << said;
    Board spare;
    ASSERT_TRUE(spare.opened.is_ok());
    ASSERT_EQ(this->run({"write", this->other, "--replace", "1600100", "--reason", "dropped"},
                        said, &spare),
              0)
        << said;
    const FieldDef& logo = *find_field("prompt.0");
    EXPECT_EQ(decode_field(spare.memory.image(), logo), decode_field(lost.memory.image(), logo));
    EXPECT_EQ(read_capcode_value(spare.memory.image(), 0), 1600100u);
    const std::vector<PagerRecord> all = this->records();
    ASSERT_EQ(all.size(), 2u) << said;
    EXPECT_EQ(all[1].replaces, all[0].id);
    EXPECT_EQ(all[1].job, all[0].job);
    EXPECT_NE(all[1].job, 0);
    EXPECT_EQ(all[1].job_row, 1);
    EXPECT_EQ(all[1].label, "Bed 4");
    EXPECT_EQ(all[1].table, this->job_table);
}

// What a replacement refuses, each before a byte is written and with nothing recorded.
TYPED_TEST(ReturnedPager, ReplacementsRefused) {
    constexpr std::uint32_t kDoubted = 1650000;
    Board lost;
    ASSERT_TRUE(lost.opened.is_ok());
    const PagerRecord old = this->harbour_pager(lost);
    Board spare;
    ASSERT_TRUE(spare.opened.is_ok());
    std::string said;
    ASSERT_EQ(this->run({"write", this->other, "--replace", std::to_string(kJobFrom), "--reason",
                         "lost at sea"},
                        said, &spare),
              0)
        << said;
    const std::int64_t by = this->records().back().id;
    this->make_in_doubt(kDoubted);
    const std::size_t recorded = this->records().size();
    struct Case {
        std::string capcode, reason;
        int status;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"1777777", "lost", 1,
         "No verified pager in the register holds capcode 1777777; nothing was written."},
        {std::to_string(kDoubted), "lost", 1,
         "Capcode " + format_capcode(kDoubted) + " is in doubt in the register; settle it first"},
        {std::to_string(kJobFrom), "", 2, "write --replace needs --reason TEXT"},
        {std::to_string(kJobFrom), "lost\x1B[2J", 2,
         "U+001B is a control character (ESC, character 5) in --reason \"lost\\x1B[2J\""},
    };
    Board untouched;
    ASSERT_TRUE(untouched.opened.is_ok());
    const std::uint32_t factory = read_capcode_value(untouched.memory.image(), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capcode + " " + c.reason);
        std::vector<std::string> args = {"write", this->other, "--replace", c.capcode};
        if (!c.reason.empty()) args.insert(args.end(), {"--reason", c.reason});
        EXPECT_EQ(this->run(args, said, &untouched), c.status) << said;
        EXPECT_NE(said.find(c.message), std::string::npos) << said;
        EXPECT_EQ(read_capcode_value(untouched.memory.image(), 0), factory);
        EXPECT_EQ(this->records().size(), recorded);
    }
    // The window's replacement plans it the same way: a reason the register could not keep
    // is refused before anything is written.
    station::Replacement plan;
    const Status bad_reason = station::plan_replacement(*this->reg, kJobFrom, "lost\r", plan);
    EXPECT_NE(bad_reason.message().find("U+000D is a control character (CR, character 5) in the "
                                        "reason"),
              std::string::npos)
        << bad_reason.message();
    // The spare, lost in turn, is replaced like any pager: the capcode leads to it, not to the
    // first pager it replaced.
    Board second;
    ASSERT_TRUE(second.opened.is_ok());
    ASSERT_EQ(this->run({"write", this->other, "--replace", std::to_string(kJobFrom), "--reason",
                         "broken"},
                        said, &second),
              0)
        << said;
    const std::int64_t again = this->records().back().id;
    EXPECT_NE(said.find("Register record " + std::to_string(again) + " replaces record " +
                        std::to_string(by) + " (broken)."),
              std::string::npos)
        << said;
    EXPECT_EQ(read_capcode_value(second.memory.image(), 0), kJobFrom);
}

// Two stations replace one lost pager at once, both past their checks: the first to reach its
// gate claims the pager, and the other is refused there before any byte, told who replaces it
// and since when; the first then writes, verifies and replaces it.
TYPED_TEST(ReturnedPager, TwoReplacementsOfOnePagerAtOnceWriteOnePager) {
    Board lost;
    ASSERT_TRUE(lost.opened.is_ok());
    const PagerRecord old = this->harbour_pager(lost);
    Board first_board, second_board;
    ASSERT_TRUE(first_board.opened.is_ok());
    ASSERT_TRUE(second_board.opened.is_ok());
    const PagerImage factory = second_board.memory.image();
    // Each station stops itself at a fault point (SIGSTOP) until the test lets it go on.
    const auto start = [&](Board& board, const char* point, const std::string& out) {
        std::vector<std::string> args = {
            QRV47CTL, "write",  this->other, "--replace", std::to_string(kJobFrom), "--reason",
            "lost",   "--link", "usb",       "--port",    board.sim->device_path(), "--register",
            this->location};
        ::setenv("QRV47_FAULT_POINT", point, 1);
        const pid_t pid = spawn(args, out);
        ::unsetenv("QRV47_FAULT_POINT");
        return pid;
    };
    const auto stopped = [](pid_t pid) {
        int status = 0;
        return ::waitpid(pid, &status, WUNTRACED) == pid && WIFSTOPPED(status);
    };
    const std::string first_out = this->dir + "/first.txt", second_out = this->dir + "/second.txt";
    const pid_t second = start(second_board, "before-gate:stop", second_out);
    ASSERT_TRUE(stopped(second)) << slurp(second_out);
    const pid_t first = start(first_board, "after-gate:stop", first_out);
    ASSERT_TRUE(stopped(first)) << slurp(first_out);

    ::kill(second, SIGCONT);
    EXPECT_EQ(wait_exit(second), 1) << slurp(second_out);
    EXPECT_NE(slurp(second_out).find("is being replaced already, by process " +
                                     std::to_string(first) + " at station "),
              std::string::npos)
        << slurp(second_out);
    EXPECT_EQ(second_board.memory.image(), factory) << "refused before any byte";

    ::kill(first, SIGCONT);
    ASSERT_EQ(wait_exit(first), 0) << slurp(first_out);
    EXPECT_EQ(read_capcode_value(first_board.memory.image(), 0), kJobFrom);
    std::vector<PagerRecord> verified;
    for (const PagerRecord& r : this->records())
        if (r.outcome == kVerified) verified.push_back(r);
    ASSERT_EQ(verified.size(), 2u);
    EXPECT_EQ(verified[0].id, old.id);
    EXPECT_EQ(verified[0].replaced_by, verified[1].id);
    EXPECT_EQ(verified[1].replaces, old.id);
    EXPECT_EQ(this->row(kJobFrom)->state, kProgrammed);
    EXPECT_EQ(this->row(kJobFrom)->pager, verified[1].id);
}

// A replacement killed once its gate has claimed the lost pager (no byte sent yet): while its
// claim lives, another station's replacement is refused before a byte, told who replaces the
// pager and since when; once its lease ran out the capcode is in doubt, naming the lost
// pager's record and the killed run, until a person settles it; then the pager is replaced.
TYPED_TEST(ReturnedPager, AKilledReplacementHoldsThePagerUntilSettled) {
    Board lost;
    ASSERT_TRUE(lost.opened.is_ok());
    const PagerRecord old = this->harbour_pager(lost);
    const std::vector<std::string> replace = {
        "write", this->other, "--replace", std::to_string(kJobFrom), "--reason", "lost at sea"};
    Board killed_on;
    ASSERT_TRUE(killed_on.opened.is_ok());
    const PagerImage factory = killed_on.memory.image();
    std::vector<std::string> args = {QRV47CTL};
    args.insert(args.end(), replace.begin(), replace.end());
    args.insert(args.end(), {"--link", "usb", "--port", killed_on.sim->device_path(), "--register",
                             this->location});
    ::setenv("QRV47_FAULT_POINT", "after-gate", 1);
    const pid_t killed = spawn(args, this->dir + "/killed.txt");
    ::unsetenv("QRV47_FAULT_POINT");
    ASSERT_EQ(wait_exit(killed), 128 + SIGKILL) << slurp(this->dir + "/killed.txt");
    EXPECT_EQ(killed_on.memory.image(), factory) << "killed before its first byte";
    const std::string by = "being replaced by process " + std::to_string(killed);

    std::string said;
    ASSERT_EQ(this->run({"register", "--capcode", std::to_string(kJobFrom)}, said), 0) << said;
    EXPECT_NE(said.find(by), std::string::npos) << said;
    Board spare;
    ASSERT_TRUE(spare.opened.is_ok());
    EXPECT_EQ(this->run(replace, said, &spare), 1) << said;
    EXPECT_NE(said.find(by), std::string::npos) << said;
    EXPECT_EQ(spare.memory.image(), factory);
    // The same at the gate itself, for a station that planned before the claim was made.
    const Status gate = this->reg->begin_replacing(old.id, {kJobFrom}, {"other-station", 9, "b9"});
    EXPECT_NE(gate.message().find("being replaced already, by process " + std::to_string(killed)),
              std::string::npos)
        << gate.message();

    // Its lease ran out: in doubt, naming both.
    Status error;
    auto db = is_postgres_location(this->location) ? open_postgres(this->location, error)
                                                   : open_sqlite(this->location, error);
    ASSERT_TRUE(db) << error.message();
    ASSERT_TRUE(db->run("UPDATE capcodes SET lease_until = 0").ok());
    ASSERT_TRUE(db->run("UPDATE pagers SET replacement_until = 0").ok());
    ASSERT_EQ(this->run({"register", "--in-doubt"}, said), 0) << said;
    EXPECT_NE(said.find(format_capcode(kJobFrom) + "  "), std::string::npos) << said;
    EXPECT_NE(said.find("  " + std::to_string(killed) + "  " + std::to_string(old.id) +
                        "  replacing #" + std::to_string(old.id)),
              std::string::npos)
        << said;
    EXPECT_EQ(this->run(replace, said, &spare), 1) << said;
    EXPECT_NE(said.find("is in doubt in the register; settle it first"), std::string::npos) << said;
    EXPECT_EQ(spare.memory.image(), factory);

    ASSERT_EQ(this->run({"register", "settle", std::to_string(kJobFrom), "not-programmed",
                         "--reason", "the spare was never seated"},
                        said),
              0)
        << said;
    ASSERT_EQ(this->run(replace, said, &spare), 0) << said;
    EXPECT_EQ(read_capcode_value(spare.memory.image(), 0), kJobFrom);
    const std::vector<PagerRecord> all = this->records();
    EXPECT_EQ(all.front().replaced_by, all.back().id);
    EXPECT_EQ(all.back().replaces, old.id);
}

}  // namespace
}  // namespace qrv47::reg
