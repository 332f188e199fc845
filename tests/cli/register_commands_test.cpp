// The register from the shell: a rehearsal reads it and says where a batch would continue, a
// single write asks before reusing another pager's capcode, `register` lists and exports.
#include <gtest/gtest.h>

#include "cli_process.h"
#include "register/register.h"

namespace qrv47::cli::testing {
namespace {

constexpr std::uint32_t kTableCapcode = 1234567;  // capcode 1 of a new table

class RegisterCommandsTest : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        Status error;
        reg = reg::Register::open(path("register.sqlite"), error);
        ASSERT_TRUE(reg) << error.message();
    }

    // A pager an earlier batch programmed on `station` with `capcode` as its capcode 1.
    void programmed(std::uint32_t capcode, const std::string& station,
                    const char* outcome = reg::kVerified) {
        reg::Taken t;
        ASSERT_TRUE(reg->reserve(capcode, {station, 1}, t).is_ok());
        ASSERT_EQ(t.capcode, capcode);
        reg::PagerRecord p;
        p.time = "2026-03-0" + std::to_string(1 + capcode % 5) + "T10:00:00Z";
        p.station = station;
        p.table = "site.tbl";
        p.link = "usb";
        p.capcodes[0] = {capcode, true, true};
        p.outcome = outcome;
        p.detail = std::string(outcome) == reg::kVerified ? "ok" : "verify-error";
        p.message = "with \"quotes\", commas";
        ASSERT_TRUE(reg->record(p, {station, 1}).is_ok());
    }

    std::size_t record_count() {
        std::vector<reg::PagerRecord> all;
        EXPECT_TRUE(reg->find({}, all).is_ok());
        return all.size();
    }

    std::unique_ptr<reg::Register> reg;
};

TEST_F(RegisterCommandsTest, ARehearsalSaysWhereTheBatchWouldContinueAndWritesNothing) {
    const std::string file = new_table("t.tbl");
    for (std::uint32_t c = kTableCapcode; c < kTableCapcode + 3; ++c) programmed(c, "bench2");
    const std::string note =
        "capcodes 1234567\u20131234569 are already programmed; continuing "
        "at 1234570";
    const Outcome sim = run("batch " + file + " --increase 1 --count 2 --link usb --simulate");
    EXPECT_EQ(sim.status, 0) << sim.all();
    EXPECT_NE(sim.err.find(note), std::string::npos) << sim.err;
    EXPECT_NE(sim.err.find("Pager 1: ok (capcode 1 1234570"), std::string::npos) << sim.err;
    EXPECT_NE(sim.err.find("a real run would continue with capcode 1 1234572"), std::string::npos)
        << sim.err;
    const Outcome dry = run("batch " + file + " --increase 1 --link usb --simulate --dry-run");
    EXPECT_EQ(dry.status, 0) << dry.all();
    EXPECT_NE(dry.err.find(note), std::string::npos) << dry.err;
    EXPECT_NE(dry.err.find("capcode 1 1234570"), std::string::npos) << dry.err;
    EXPECT_EQ(record_count(), 3u);
    std::vector<reg::Reservation> left;
    ASSERT_TRUE(reg->reservations(left).is_ok());
    EXPECT_TRUE(left.empty());
}

TEST_F(RegisterCommandsTest, AWriteOfAnotherPagersCapcodeAsksFirst) {
    const std::string file = new_table("t.tbl");
    programmed(kTableCapcode, "bench7");
    const Outcome no = run("write " + file + " --link usb --simulate");
    EXPECT_EQ(no.status, 1);
    EXPECT_NE(no.err.find("Capcode 1234567 is already in a pager programmed on 2026-03-0"),
              std::string::npos)
        << no.err;
    EXPECT_NE(no.err.find("at station bench7"), std::string::npos) << no.err;
    EXPECT_NE(no.err.find("Nothing was written"), std::string::npos) << no.err;
    const Outcome yes = run("write " + file + " --link usb --simulate --yes");
    EXPECT_EQ(yes.status, 0) << yes.all();
    EXPECT_NE(yes.err.find("Verify Success!"), std::string::npos) << yes.err;
    // A capcode that only a failed pager received is free: no question.
    const std::string other = new_table("other.tbl");
    ASSERT_EQ(run("set " + other + " capcode1=1234000").status, 0);
    programmed(1234000, "bench7", reg::kFailed);
    EXPECT_EQ(run("write " + other + " --link usb --simulate").status, 0);
}

TEST_F(RegisterCommandsTest, RegisterListsFiltersAndExports) {
    programmed(1000, "bench1");
    programmed(1001, "bench2");
    programmed(1002, "bench2", reg::kFailed);
    const Outcome all = run("register");
    ASSERT_EQ(all.status, 0) << all.all();
    const std::vector<std::string> rows = lines_of(all.out);
    ASSERT_EQ(rows.size(), 4u) << all.out;
    // Aligned: every row's station column starts where the header's does.
    const std::size_t column = rows[0].find("STATION");
    for (std::size_t i = 1; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].find("bench"), column) << rows[i];

    const Outcome by_station = run("register --station bench2 --outcome verified --csv");
    ASSERT_EQ(by_station.status, 0) << by_station.all();
    const std::vector<std::string> csv = lines_of(by_station.out);
    ASSERT_EQ(csv.size(), 2u) << by_station.out;
    EXPECT_EQ(csv[0].rfind("id,time,station,user,", 0), 0u) << csv[0];
    EXPECT_NE(csv[1].find("=\"0001001\""), std::string::npos) << csv[1];
    EXPECT_NE(csv[1].find("\"with \"\"quotes\"\", commas\""), std::string::npos) << csv[1];

    const Outcome json = run("register --capcode 1002 --json");
    ASSERT_EQ(json.status, 0) << json.all();
    EXPECT_NE(json.out.find("\"capcode1\": \"0001002\""), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"message\": \"with \\\"quotes\\\", commas\""), std::string::npos)
        << json.out;
    EXPECT_EQ(json.out.find("0001001"), std::string::npos) << json.out;

    const Outcome since = run("register --since 2026-03-03 --csv");
    EXPECT_EQ(lines_of(since.out).size(), 2u) << since.out;  // 1002, on 2026-03-03, only

    // The export has the production log's columns and numbering.
    const Outcome exported = run("register --export " + path("log.csv"));
    ASSERT_EQ(exported.status, 0) << exported.all();
    const std::vector<std::string> log = lines_of(slurp(path("log.csv")));
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0],
              "time,pager,capcode1,capcode2,outcome,table,link,port,host,user,backup,"
              "message");
    EXPECT_NE(log[3].find(",3,=\"0001002\","), std::string::npos) << log[3];
    EXPECT_NE(log[3].find(",verify-error,\"site.tbl\",usb,"), std::string::npos) << log[3];
    EXPECT_EQ(run("register --export " + path("log.csv")).status, 1);  // asks; No without --yes

    for (const char* bad : {"register --since yesterday", "register --capcode 3000000",
                            "register --outcome ok", "register --csv --json"})
        EXPECT_EQ(run(bad).status, 2) << bad;
}

}  // namespace
}  // namespace qrv47::cli::testing
