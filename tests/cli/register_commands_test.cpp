// The register from the shell: a rehearsal reads it and says where a batch would continue, a
// single write asks before reusing another pager's capcode, `register` lists and exports.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "cli_process.h"
#include "register/database.h"
#include "register/register.h"
#include "register/station_journal.h"
#include "strict_utf8.h"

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

// --simulate with a register named on the command line is practice: its pagers are recorded
// there (as simulated), a job's block is taken, and the table stays as it is.  The same run
// without --register still writes nothing.
TEST_F(RegisterCommandsTest, PracticeRecordsIntoTheRegisterItNames) {
    const std::string file = new_table("t.tbl");
    // A test pager of its own capcode: the batch's first pager holds the table's.
    const std::string single = new_table("single.tbl");
    ASSERT_EQ(run("set " + single + " capcode1=1234000").status, 0);
    const std::string practice = path("practice.sqlite");
    const std::string named = " --register " + practice;
    struct Case {
        std::string command;
        std::size_t practice_records;  // in practice.sqlite afterwards
    } cases[] = {
        {"batch " + file + " --increase 1 --count 2 --link usb --simulate" + named, 2},
        {"write " + single + " --link usb --simulate --yes" + named, 3},
        {"job new ward-7 --table " + file + " --block 2" + named, 3},
        {"batch --job ward-7 --count 2 --link usb --simulate" + named, 5},
        {"batch " + file + " --increase 1 --count 1 --link usb --simulate --dry-run" + named, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const Outcome o = run(c.command);
        EXPECT_EQ(o.status, 0) << o.all();
        Status error;
        auto reg = reg::Register::open(practice, error);
        ASSERT_TRUE(reg) << error.message();
        std::vector<reg::PagerRecord> all;
        ASSERT_TRUE(reg->find({}, all).is_ok());
        EXPECT_EQ(all.size(), c.practice_records);
        for (const reg::PagerRecord& p : all) EXPECT_EQ(p.link, "usb-simulated");
    }
    EXPECT_EQ(run("batch " + file + " --increase 1 --count 1 --link usb --simulate").status, 0);
    EXPECT_EQ(record_count(), 0u);  // the station's own register: a rehearsal writes nothing
    const Outcome shown = run("job show ward-7" + named);
    EXPECT_NE(shown.out.find("done: 2\nfailed: 0\nleft: 0\n"), std::string::npos) << shown.all();
    const Outcome table = run("get " + file + " capcode1");
    EXPECT_NE(table.out.find("1234567"), std::string::npos) << table.all();
}

// A job made too large is closed: its untaken capcodes are free again, its pagers' records
// stay.  One made by mistake, with no pager yet, is deleted; one with pagers never is.
TEST_F(RegisterCommandsTest, AJobIsClosedOrDeletedWithoutLosingAPager) {
    const std::string file = new_table("t.tbl");
    const std::string named = " --register " + path("practice.sqlite");
    ASSERT_EQ(run("job new ward-7 --table " + file + " --block 5" + named).status, 0);
    ASSERT_EQ(run("batch --job ward-7 --count 2 --link usb --simulate" + named).status, 0);
    const Outcome refused = run("job delete ward-7" + named);
    EXPECT_EQ(refused.status, 1) << refused.all();
    EXPECT_NE(refused.err.find("never deleted"), std::string::npos) << refused.err;
    const Outcome closed = run("job close ward-7" + named);
    EXPECT_EQ(closed.status, 0) << closed.all();
    EXPECT_NE(closed.err.find("3 capcode(s) no pager took are free again"), std::string::npos)
        << closed.err;
    const Outcome shown = run("job show ward-7" + named);
    EXPECT_NE(shown.out.find("done: 2\nfailed: 0\nleft: 0\n"), std::string::npos) << shown.all();

    ASSERT_EQ(run("job new ward-8 --table " + file + " --block 2" + named).status, 0);
    EXPECT_EQ(run("job delete ward-8" + named).status, 0);
    EXPECT_NE(run("job show ward-8" + named).err.find("No job named ward-8"), std::string::npos);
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
    // A script's --yes never puts one capcode into two pagers: the shop declares it shared.
    const Outcome yes = run("write " + file + " --link usb --simulate --yes");
    EXPECT_EQ(yes.status, 1) << yes.all();
    EXPECT_NE(yes.err.find("--yes does not write it into another pager: a capcode meant for "
                           "several pagers is declared a group capcode first (qrv47ctl register "
                           "group add 1234567)"),
              std::string::npos)
        << yes.err;
    EXPECT_EQ(yes.err.find("Verify Success!"), std::string::npos) << yes.err;
    ASSERT_EQ(run("register group add 1234567").status, 0);
    const Outcome shared = run("write " + file + " --link usb --simulate");
    EXPECT_EQ(shared.status, 0) << shared.all();
    EXPECT_NE(shared.err.find("Verify Success!"), std::string::npos) << shared.err;
    // A capcode that only a failed pager received is free: no question.
    const std::string other = new_table("other.tbl");
    ASSERT_EQ(run("set " + other + " capcode1=1234000").status, 0);
    programmed(1234000, "bench7", reg::kFailed);
    EXPECT_EQ(run("write " + other + " --link usb --simulate").status, 0);
    // A capcode in doubt is a person's to settle first, whatever a script answers.
    const std::string doubted = new_table("doubted.tbl");
    ASSERT_EQ(run("set " + doubted + " capcode1=1235000").status, 0);
    const reg::Holder bench9{"99999999999999999999999999999999", 9, "bench9"};
    ASSERT_TRUE(reg->begin_writing({1235000}, bench9).is_ok());
    reg::PagerRecord failed;
    failed.capcodes[0] = {1235000, true, false};
    failed.image_sha256 = std::string(64, 'c');
    failed.outcome = reg::kFailed;
    ASSERT_TRUE(reg->record(failed, bench9).is_ok());
    const Outcome doubt = run("write " + doubted + " --link usb --simulate --yes");
    EXPECT_EQ(doubt.status, 1) << doubt.all();
    EXPECT_NE(doubt.err.find("Capcode 1235000 is in doubt in the register: a write of it at "
                             "station bench9 may have reached a pager (qrv47ctl register "
                             "--in-doubt). --yes does not write it into another pager: settle it "
                             "first (qrv47ctl register settle 1235000 programmed|not-programmed)"),
              std::string::npos)
        << doubt.err;
    EXPECT_EQ(doubt.err.find("Verify Success!"), std::string::npos) << doubt.err;
}

// A capcode whose write began without a stored outcome is listed, and a person settles it.
TEST_F(RegisterCommandsTest, InDoubtCapcodesAreListedAndSettledByAPerson) {
    const reg::Holder bench3{"0123456789abcdef0123456789abcdef", 31, "bench3"};
    for (std::uint32_t c : {3000u, 3001u}) ASSERT_TRUE(reg->begin_writing({c}, bench3).is_ok());
    reg::PagerRecord failed;
    failed.capcodes[0] = {3001, true, true};
    failed.image_sha256 = std::string(64, 'b');  // its write began
    failed.outcome = reg::kFailed;
    ASSERT_TRUE(reg->record(failed, bench3).is_ok());
    // 3000: the station was killed while writing; its lease has run out.
    Status error;
    auto db = reg::open_sqlite(path("register.sqlite"), error);
    ASSERT_TRUE(db) << error.message();
    ASSERT_TRUE(db->run("UPDATE capcodes SET lease_until = 0 WHERE capcode = 3000").ok());

    Outcome list = run("register --in-doubt");
    EXPECT_EQ(list.status, 0) << list.all();
    EXPECT_NE(list.out.find("0003000  bench3  31  -"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("0003001  bench3  31  " + std::to_string(failed.id)), std::string::npos)
        << list.out;

    const Outcome kept = run("register settle 3000 programmed --reason \"found in the drawer\"");
    EXPECT_EQ(kept.status, 0) << kept.all();
    EXPECT_NE(kept.err.find("settled as programmed"), std::string::npos) << kept.err;
    // 3001's pager failed a moment ago: its holder's lease runs, and it may retry the pager.
    const Outcome live = run("register settle 3001 not-programmed");
    EXPECT_EQ(live.status, 1) << live.all();
    EXPECT_NE(live.err.find("held by process 31 at station bench3"), std::string::npos) << live.err;
    EXPECT_EQ(run("register settle 3001 not-programmed --force").status, 2);
    const Outcome forced =
        run("register settle 3001 not-programmed --force --reason \"bench3 was unplugged\"");
    EXPECT_EQ(forced.status, 0) << forced.all();
    list = run("register --in-doubt");
    EXPECT_EQ(list.out.find("0003000"), std::string::npos) << list.out;
    EXPECT_EQ(list.out.find("0003001"), std::string::npos) << list.out;
    reg::Taken t;
    ASSERT_TRUE(reg->first_free(3000, t).is_ok());
    EXPECT_EQ(t.capcode, 3001u);
    std::vector<reg::Settlement> settled;
    ASSERT_TRUE(reg->settlements(settled).is_ok());
    ASSERT_EQ(settled.size(), 2u);
    EXPECT_EQ(settled[0].reason, "found in the drawer");
    EXPECT_FALSE(settled[0].user.empty());
    EXPECT_EQ(settled[1].reason, "forced over process 31 at station bench3: bench3 was unplugged");

    struct Case {
        const char* command;
        int status;
        const char* says;
    };
    const Case refused[] = {
        {"register settle 3000 programmed", 1, "not in doubt"},
        {"register settle 3000 maybe", 2, "programmed|not-programmed"},
        {"register settle 2097152 programmed", 2, "programmed|not-programmed"},
        {"register settle", 2, "programmed|not-programmed"},
        {"register drop 3000", 2, "settle or group"},
    };
    for (const Case& c : refused) {
        const Outcome o = run(c.command);
        EXPECT_EQ(o.status, c.status) << c.command << "\n" << o.all();
        EXPECT_NE(o.err.find(c.says), std::string::npos) << c.command << "\n" << o.err;
    }
}

// A register put back from a copy: the station refuses to hand out its capcodes until a
// person says to trust it, which the register keeps.
TEST_F(RegisterCommandsTest, ARegisterThatWentBackIsTrustedOnlyByAPerson) {
    const std::string location = path("register.sqlite"), copy = path("copy.sqlite");
    ASSERT_EQ(run("register group add 900").status, 0);
    reg.reset();  // the last connection closed: the file is whole, without a journal beside it
    std::filesystem::copy_file(location, copy);
    // A practice pager recorded: the station sees the register's sequence grow.
    const Outcome wrote =
        run("write " + new_table("t.tbl") + " --link usb --simulate --register " + location);
    ASSERT_EQ(wrote.status, 0) << wrote.all();
    std::filesystem::copy_file(copy, location, std::filesystem::copy_options::overwrite_existing);
    const Outcome refused = run("register group add 901");
    EXPECT_EQ(refused.status, 1) << refused.all();
    EXPECT_NE(refused.err.find("went back"), std::string::npos) << refused.err;
    EXPECT_EQ(run("register trust").status, 2);
    const Outcome trusted = run("register trust --reason 'the disk was restored'");
    EXPECT_EQ(trusted.status, 0) << trusted.all();
    EXPECT_NE(trusted.err.find("This station trusts the register"), std::string::npos)
        << trusted.err;
    EXPECT_EQ(run("register group add 901").status, 0);
}

// A verified pager the station's journal kept: listed, then recorded by register sync.
TEST_F(RegisterCommandsTest, TheJournalsPagersAreListedAndSynced) {
    ASSERT_EQ(run("register group add 900").status, 0);  // the register and the folder made
    reg::PagerRecord p;
    p.time = "2026-05-01T14:03:07Z";
    p.station = "bench7";
    p.image_sha256 = "aa";
    p.capcodes[0] = {4321, true, true};
    p.outcome = reg::kVerified;
    reg::StationJournal kept(path("data") + "/qrv47/" + reg::kJournalFile);
    ASSERT_TRUE(kept.keep({p, {"s", 1, "bench7"}, {}, reg::redacted(path("register.sqlite"))})
                    .is_ok());
    // A pager kept for another register waits for that one.
    reg::PagerRecord elsewhere = p;
    elsewhere.capcodes[0] = {4322, true, true};
    ASSERT_TRUE(kept.keep({elsewhere, {"s", 1, "bench7"}, {}, "/srv/other/register.sqlite"})
                    .is_ok());
    const Outcome listed = run("register journal");
    EXPECT_EQ(listed.status, 0) << listed.all();
    EXPECT_NE(listed.out.find("2026-05-01T14:03:07Z  0004321"), std::string::npos) << listed.out;
    const Outcome synced = run("register sync");
    EXPECT_EQ(synced.status, 0) << synced.all();
    EXPECT_NE(synced.err.find("1 verified pager(s) from this station's journal recorded"),
              std::string::npos)
        << synced.err;
    EXPECT_NE(run("register --capcode 4321").out.find("bench7"), std::string::npos);
    EXPECT_EQ(run("register --capcode 4322").out.find("bench7"), std::string::npos);
    const Outcome left = run("register journal");
    EXPECT_EQ(left.out.find("0004321"), std::string::npos) << left.out;
    EXPECT_NE(left.out.find("0004322"), std::string::npos) << left.out;
}

TEST_F(RegisterCommandsTest, GroupCapcodesAreDeclaredListedAndRemoved) {
    EXPECT_EQ(run("register group add 500-510").status, 0);
    EXPECT_EQ(run("register group add 900").status, 0);
    EXPECT_EQ(run("register group remove 505").status, 0);
    const Outcome list = run("register group list");
    EXPECT_EQ(list.status, 0) << list.all();
    EXPECT_EQ(list.out, "0000500-0000504\n0000506-0000510\n0000900\n");
    for (const char* bad : {"register group add 510-500", "register group add 2097152",
                            "register group add x", "register group", "register group list 5"}) {
        const Outcome o = run(bad);
        EXPECT_EQ(o.status, 2) << bad << "\n" << o.all();
        EXPECT_NE(o.err.find("register group needs"), std::string::npos) << bad << "\n" << o.err;
    }
    // A batch whose capcode 2 goes into every pager runs once it is declared.
    const std::string file = new_table("t.tbl");
    ASSERT_EQ(run("set " + file + " capcode2.enable=on capcode2=777").status, 0);
    Outcome b = run("batch " + file + " --increase 1 --count 1 --link usb --simulate");
    EXPECT_EQ(b.status, 1) << b.all();
    EXPECT_NE(b.err.find("declare it with qrv47ctl register group add 777"), std::string::npos)
        << b.err;
    EXPECT_EQ(b.err.find("Pager 1:"), std::string::npos) << b.err;
    EXPECT_EQ(run("register group add 777").status, 0);
    b = run("batch " + file + " --increase 1 --count 1 --link usb --simulate");
    EXPECT_EQ(b.status, 0) << b.all();
}

// At the top capcode a rehearsal says what the real run would do: two pagers, then a stop.
TEST_F(RegisterCommandsTest, ARehearsalAtTheTopCapcodeStopsWhereTheRealRunWould) {
    const std::string file = new_table("t.tbl");
    ASSERT_EQ(run("set " + file + " capcode1=2097150").status, 0);
    const Outcome b = run("batch " + file + " --increase 1 --count 3 --link usb --simulate");
    EXPECT_EQ(b.status, 1) << b.all();
    EXPECT_NE(b.err.find("Pager 1: ok (capcode 1 2097150"), std::string::npos) << b.err;
    EXPECT_NE(b.err.find("Pager 2: ok (capcode 1 2097151"), std::string::npos) << b.err;
    EXPECT_NE(b.err.find("can not be increase!"), std::string::npos) << b.err;
    EXPECT_NE(b.err.find("no capcode is free from 2097151 up to 2097151"), std::string::npos)
        << b.err;
    EXPECT_EQ(b.err.find("Pager 3:"), std::string::npos) << b.err;
    EXPECT_EQ(record_count(), 0u);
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
              "message,job,label");
    EXPECT_NE(log[3].find(",3,=\"0001002\","), std::string::npos) << log[3];
    EXPECT_NE(log[3].find(",verify-error,\"site.tbl\",usb,"), std::string::npos) << log[3];
    EXPECT_EQ(run("register --export " + path("log.csv")).status, 1);  // asks; No without --yes

    for (const char* bad : {"register --since yesterday", "register --capcode 3000000",
                            "register --outcome ok", "register --csv --json"})
        EXPECT_EQ(run(bad).status, 2) << bad;
}

// One capcode's life, as a customer's call needs it: the first pager, a pager written over it
// with the operator's consent, and that one replaced after it was lost.
TEST_F(RegisterCommandsTest, ACapcodesPagersSayWhereItWentNext) {
    programmed(1000, "bench1");
    const reg::Holder bench2{"bench2", 1};
    for (int k = 0; k < 2; ++k) {
        ASSERT_TRUE(reg->begin_writing({1000}, bench2, {1000}).is_ok());
        reg::PagerRecord p;
        p.time = "2026-04-0" + std::to_string(1 + k) + "T10:00:00Z";
        p.station = "bench2";
        p.capcodes[0] = {1000, true, true};
        p.outcome = reg::kVerified;
        p.image_sha256 = std::string(64, 'c');
        ASSERT_TRUE(reg->record(p, bench2, {1000}).is_ok());
    }
    ASSERT_TRUE(reg->mark_replaced(2, 3, "lost on site").is_ok());
    programmed(1001, "bench1");  // another capcode's pager: not in the chain
    const Outcome json = run("register --capcode 1000 --json");
    ASSERT_EQ(json.status, 0) << json.all();
    for (const char* chain :
         {"\"id\": \"1\"", "\"chain\": \"capcode then in #2\"",
          "\"chain\": \"replaced by #3 (lost on site)\"", "\"chain\": \"replaces #2\""})
        EXPECT_NE(json.out.find(chain), std::string::npos) << chain << "\n" << json.out;
    EXPECT_EQ(json.out.find("\"id\": \"4\""), std::string::npos) << json.out;
    const std::vector<std::string> rows = lines_of(run("register --capcode 1000").out);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_NE(rows[1].find("verified, capcode then in #2"), std::string::npos) << rows[1];
    EXPECT_NE(rows[3].find("verified, replaces #2"), std::string::npos) << rows[3];
    // Without a capcode, the listing streams: replacements only.
    const Outcome all = run("register --json");
    EXPECT_EQ(all.out.find("capcode then in"), std::string::npos) << all.out;
}

// Text another station put into the register (its host name, a path, a message quoting a
// file name) may hold anything.  Listed, as CSV, as JSON or exported, it never drives the
// terminal, never runs as a spreadsheet formula, and the JSON stays valid.
TEST_F(RegisterCommandsTest, HostileTextInARecordStaysInert) {
    reg::PagerRecord p;
    p.time = "2026-03-01T10:00:00Z";
    p.station = "=cmd|' /C calc'!A0";
    p.user = "\x1B]52;c;ZXZpbA==\x07";
    p.table = "caf\xE9.tbl";  // a Latin-1 name: not UTF-8
    p.link = "usb";
    p.port = "@SUM(1)";
    p.identity =
        "Gr\xC3\xA4"
        "felfing \xD0\x96";
    p.capcodes[0] = {1000, true, true};
    p.outcome = reg::kVerified;
    p.detail = "ok";
    p.message =
        "\x1B[2J+1 ding\x07 \xC2\x9B"
        "31m";
    p.backup = "-1";
    ASSERT_TRUE(reg->record(p, {"bench1", 1}).is_ok());

    const Outcome table = run("register");
    const Outcome csv = run("register --csv");
    const Outcome json = run("register --json");
    const Outcome exported = run("register --export " + path("log.csv"));
    for (const Outcome* r : {&table, &csv, &json, &exported}) ASSERT_EQ(r->status, 0) << r->all();
    const std::string log = slurp(path("log.csv"));
    for (const std::string* text : {&table.out, &csv.out, &json.out, &log}) {
        EXPECT_TRUE(qrv47::testing::strictly_utf8(*text)) << *text;
        for (const std::string& line : lines_of(*text))
            EXPECT_TRUE(qrv47::testing::free_of_controls(line)) << line;
    }
    EXPECT_NE(table.out.find("\\x1B]52;c;ZXZpbA==\\x07"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("caf\\xE9.tbl"), std::string::npos) << table.out;
    // Outside text that starts like a formula is kept as text; the capcode keeps its zeros.
    for (const std::string* text : {&csv.out, &log}) {
        for (const char* cell : {"\"'=cmd|' /C calc'!A0\"", "\"'@SUM(1)\"", "\"'-1\"",
                                 "=\"0001000\"", "\"\\x1B[2J+1 ding\\x07 \\u009B31m\""})
            EXPECT_NE(text->find(cell), std::string::npos) << cell << "\n" << *text;
    }

    // A real JSON parser reads it back, bad bytes replaced and everything else exact.
    if (std::system("command -v python3 >/dev/null 2>&1") != 0) {
        std::cerr << "python3 not found: the JSON parser check is skipped\n";
        return;
    }
    write_bytes(path("r.json"), {json.out.begin(), json.out.end()});
    const std::string check =
        "python3 -c \"import json,sys; r=json.load(open(sys.argv[1],encoding='utf-8'))[0]; "
        "sys.exit(0 if (r['station'],r['user'],r['table'],r['identity'],r['message'])=="
        "(\\\"=cmd|' /C calc'!A0\\\",'\\x1b]52;c;ZXZpbA==\\x07','caf\\ufffd.tbl',"
        "'Gr\\u00e4felfing \\u0416','\\x1b[2J+1 ding\\x07 \\x9b31m') else 1)\" " +
        path("r.json");
    EXPECT_EQ(std::system(check.c_str()), 0) << json.out;
}

// A date filter takes days of the calendar only: a date that cannot be would silently find
// nothing (or the wrong days), so it is refused with the reason.
TEST_F(RegisterCommandsTest, ADateFilterTakesRealDatesOnly) {
    for (const char* bad : {"2026-13-01", "2026-00-10", "2026-01-32", "2026-01-00", "2026-02-30",
                            "2025-02-29", "2100-02-29", "2026-04-31", "0000-01-01",
                            "2026-05-01T24:00:00Z", "2026-05-01T12:60:00Z"}) {
        const Outcome r = run(std::string("register --since ") + bad);
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_NE(r.err.find(std::string("--since needs a date of the calendar, YYYY-MM-DD "
                                         "(UTC), not ") +
                             bad),
                  std::string::npos)
            << r.err;
    }
    for (const char* good : {"2024-02-29", "2000-02-29", "2026-12-31", "2026-05-01T23:59:59Z"})
        EXPECT_EQ(run(std::string("register --since ") + good).status, 0) << good;
}

// The export is saved as every file of the program: never into a table (even with --yes),
// never by opening a FIFO, and through a temporary that leaves nothing behind.
TEST_F(RegisterCommandsTest, TheExportRefusesTablesAndFifos) {
    programmed(1000, "bench1");
    const std::string table = new_table("site.tbl");
    const std::string fifo = path("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string table_bytes = slurp(table);
    const struct {
        std::string file;
        std::string why;
    } refused[] = {{table, " is a table file, not a log file"},
                   {fifo, " is a FIFO, not a log file"},
                   {dir, " is a folder, not a log file"}};
    for (const auto& c : refused) {
        const Outcome r = run("register --yes --export " + c.file);
        EXPECT_EQ(r.status, 1) << c.file;
        EXPECT_NE(r.err.find(c.file + c.why), std::string::npos) << r.err;
    }
    EXPECT_EQ(slurp(table), table_bytes);

    // An earlier export is replaced on --yes, whole.
    const std::string log = path("log.csv");
    std::ofstream(log) << "time,pager,capcode1,capcode2,outcome,table,link,port,host,user,"
                          "backup,message\nold row that is much longer than the new file\n";
    const Outcome r = run("register --yes --export " + log);
    EXPECT_EQ(r.status, 0) << r.all();
    const std::vector<std::string> rows = lines_of(slurp(log));
    ASSERT_EQ(rows.size(), 2u) << slurp(log);
    EXPECT_NE(rows[1].find(",1,=\"0001000\","), std::string::npos) << rows[1];
    for (const auto& e : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find(".qrv47-"), std::string::npos) << e.path();
}

}  // namespace
}  // namespace qrv47::cli::testing
