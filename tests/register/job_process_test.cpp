// A job's pagers programmed by qrv47ctl processes over the simulated USB board: the job made by
// `job new`, its block (or its list's rows) taken in order by one station or two at once,
// every pager recorded under the job.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "image/capcode.h"
#include "image/field_table.h"
#include "image/pc_text.h"
#include "register/register.h"
#include "register_engines.h"
#include "station_process.h"
#include "tablefile/table_file.h"

namespace qrv47::reg {
namespace {

using namespace qrv47::testing;

constexpr std::uint32_t kFrom = 1500000;

template <typename Engine>
class JobProcess : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        location = engine.create(why);
        if (location.empty()) QRV47_NEED_SERVER(why);
        char tmpl[] = "/tmp/qrv47-job-XXXXXX";
        dir = mkdtemp(tmpl);
        table = dir + "/ward.tbl";
        PagerImage image = assemble_default_image(default_tables());
        store_capcode(image, 0, kFrom);
        ASSERT_TRUE(write_table_file(table, image).is_ok());
        Status error;
        reg = Register::open(location, error);
        ASSERT_TRUE(reg) << error.message();
    }
    void TearDown() override {
        for (pid_t& p : pids)
            if (p > 0) {
                ::kill(p, SIGKILL);
                wait_exit(p);
            }
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }

    int run(const std::vector<std::string>& args, const std::string& output) {
        std::vector<std::string> all = {QRV47CTL};
        all.insert(all.end(), args.begin(), args.end());
        all.insert(all.end(), {"--register", location});
        return wait_exit(spawn(all, output));
    }

    pid_t start_batch(const std::string& job, Board& board, int count, const std::string& out) {
        const pid_t p =
            spawn({QRV47CTL, "batch", "--job", job, "--count", std::to_string(count), "--link",
                   "usb", "--port", board.sim->device_path(), "--register", location, "-q",
                   // The board's one pager comes back holding the last capcode: written over.
                   "--yes"},
                  out);
        pids.push_back(p);
        return p;
    }

    std::vector<PagerRecord> of_job(const std::string& name) {
        std::optional<Job> job;
        EXPECT_TRUE(reg->job_find(name, job).is_ok());
        std::vector<PagerRecord> found;
        if (!job) return found;
        Filter f;
        f.job = job->id;
        EXPECT_TRUE(reg->find(f, found).is_ok());
        return found;
    }

    Engine engine;
    std::string location, dir, table;
    std::unique_ptr<Register> reg;
    std::vector<pid_t> pids;
};

using Engines = ::testing::Types<SqliteEngine, PostgresEngine>;
struct EngineNames {
    template <typename T>
    static std::string GetName(int) {
        return T::kName;
    }
};
TYPED_TEST_SUITE(JobProcess, Engines, EngineNames);

// One station: the block starts past a capcode another pager holds, and the batch programs
// it in order into the board, each pager recorded under the job; the block's end stops it.
TYPED_TEST(JobProcess, ABatchProgramsTheJobsBlockInOrder) {
    ASSERT_TRUE(this->reg->begin_writing({kFrom + 1}, {"other", 9, "other"}).is_ok());
    const std::string said = this->dir + "/new.txt";
    ASSERT_EQ(this->run({"job", "new", "ward-7", "--customer", "St. Mary's", "--table", this->table,
                         "--block", "6"},
                        said),
              0)
        << slurp(said);
    EXPECT_NE(slurp(said).find("Passed over capcodes 1500000 to 1500001 (2 taken)."),
              std::string::npos)
        << slurp(said);
    Board board;
    ASSERT_TRUE(board.opened.is_ok()) << board.opened.message();
    const std::string out = this->dir + "/batch.txt";
    EXPECT_EQ(wait_exit(this->start_batch("ward-7", board, 6, out)), 0) << slurp(out);
    this->pids.clear();
    const std::vector<PagerRecord> pagers = this->of_job("ward-7");
    ASSERT_EQ(pagers.size(), 6u) << slurp(out);
    for (std::size_t i = 0; i < pagers.size(); ++i) {
        EXPECT_EQ(pagers[i].capcodes[0].value, kFrom + 2 + i);
        EXPECT_EQ(pagers[i].outcome, kVerified);
        EXPECT_EQ(pagers[i].table, this->table);
    }
    EXPECT_EQ(read_capcode_value(board.memory.image(), 0), kFrom + 7);
    // The block is used up: the next pager is refused before a byte is written.
    Board more;
    const std::string again = this->dir + "/again.txt";
    EXPECT_EQ(wait_exit(this->start_batch("ward-7", more, 1, again)), 1) << slurp(again);
    this->pids.clear();
    EXPECT_NE(slurp(again).find("every capcode of job ward-7's block has gone to a pager"),
              std::string::npos)
        << slurp(again);
    EXPECT_EQ(this->of_job("ward-7").size(), 6u);
    const std::string shown = this->dir + "/show.txt";
    ASSERT_EQ(this->run({"job", "show", "ward-7"}, shown), 0) << slurp(shown);
    for (const char* line : {"customer: St. Mary's\n", "capcodes: 1500002-1500007\n", "done: 6\n",
                             "left: 0\n", "next: -\n"})
        EXPECT_NE(slurp(shown).find(line), std::string::npos) << line << slurp(shown);
}

// A job's configuration may be the text `export` writes, reviewed and kept by the shop: the
// job then holds exactly the table the text came from.  A text with a bad line makes no job.
TYPED_TEST(JobProcess, AJobsConfigurationMayBeItsText) {
    const std::string text = this->dir + "/ward.txt", said = this->dir + "/said.txt";
    ASSERT_EQ(wait_exit(spawn({QRV47CTL, "export", this->table, "--output", text}, said)), 0)
        << slurp(said);
    ASSERT_EQ(this->run({"job", "new", "ward-t", "--table", text, "--block", "2"}, said), 0)
        << slurp(said);
    std::optional<Job> job;
    ASSERT_TRUE(this->reg->job_find("ward-t", job).is_ok());
    ASSERT_TRUE(job.has_value());
    const PagerImage table = read_table_file(this->table).image;
    EXPECT_EQ(job->table_data, std::string(table.begin(), table.end()));
    EXPECT_EQ(job->block_first, kFrom);

    std::ofstream(this->dir + "/bad.txt") << "# the ward's pagers\ncapcode1 = 99999999\n";
    EXPECT_NE(this->run({"job", "new", "ward-b", "--table", this->dir + "/bad.txt", "--block", "2"},
                        said),
              0);
    EXPECT_NE(slurp(said).find("line 2"), std::string::npos) << slurp(said);
    ASSERT_TRUE(this->reg->job_find("ward-b", job).is_ok());
    EXPECT_FALSE(job.has_value());
}

// Two stations working one job's block at once: contiguous, no duplicate.
TYPED_TEST(JobProcess, TwoStationsWorkOneBlockWithoutADuplicate) {
    const std::string said = this->dir + "/new.txt";
    ASSERT_EQ(this->run({"job", "new", "ward-7", "--table", this->table, "--block", "16"}, said), 0)
        << slurp(said);
    Board a, b;
    ASSERT_TRUE(a.opened.is_ok() && b.opened.is_ok());
    const pid_t pa = this->start_batch("ward-7", a, 8, this->dir + "/a.txt");
    const pid_t pb = this->start_batch("ward-7", b, 8, this->dir + "/b.txt");
    EXPECT_EQ(wait_exit(pa), 0) << slurp(this->dir + "/a.txt");
    EXPECT_EQ(wait_exit(pb), 0) << slurp(this->dir + "/b.txt");
    this->pids.clear();
    std::set<std::uint32_t> capcodes;
    const std::vector<PagerRecord> pagers = this->of_job("ward-7");
    for (const PagerRecord& p : pagers) {
        EXPECT_EQ(p.outcome, kVerified);
        capcodes.insert(p.capcodes[0].value);
    }
    EXPECT_EQ(pagers.size(), 16u);
    EXPECT_EQ(capcodes.size(), pagers.size()) << "a capcode was given twice";
    ASSERT_FALSE(capcodes.empty());
    EXPECT_EQ(*capcodes.begin(), kFrom);
    EXPECT_EQ(*capcodes.rbegin(), kFrom + 15);
}

// One station with three boards on one job: each board takes the block's next capcode when its
// pager starts, so the block is used in order, once, and every record names its board.  A job
// asking a label per pager is refused with several boards before any board starts.
TYPED_TEST(JobProcess, ThreeBoardsOfOneStationWorkOneBlockInOrder) {
    const std::string said = this->dir + "/new.txt";
    ASSERT_EQ(this->run({"job", "new", "ward-7", "--table", this->table, "--block", "12"}, said), 0)
        << slurp(said);
    Board boards[3];
    // A board's one pager comes back holding its last capcode: --yes writes over it.
    std::vector<std::string> args = {QRV47CTL,  "batch", "--job",      "ward-7",
                                     "--count", "12",    "--link",     "usb",
                                     "-q",      "--yes", "--register", this->location};
    std::set<std::string> ports;
    for (Board& b : boards) {
        ASSERT_TRUE(b.opened.is_ok()) << b.opened.message();
        args.insert(args.end(), {"--port", b.sim->device_path()});
        ports.insert(b.sim->device_path());
    }
    const std::string out = this->dir + "/gang.txt";
    EXPECT_EQ(wait_exit(spawn(args, out)), 0) << slurp(out);
    const std::vector<PagerRecord> pagers = this->of_job("ward-7");
    ASSERT_EQ(pagers.size(), 12u) << slurp(out);
    std::set<std::uint32_t> capcodes;
    std::set<std::string> used;
    for (const PagerRecord& p : pagers) {
        EXPECT_EQ(p.outcome, kVerified) << p.message;
        EXPECT_TRUE(capcodes.insert(p.capcodes[0].value).second)
            << "capcode " << p.capcodes[0].value << " given twice";
        EXPECT_TRUE(ports.count(p.port)) << "a record names no board: " << p.port;
        used.insert(p.port);
    }
    ASSERT_EQ(capcodes.size(), 12u);
    EXPECT_EQ(*capcodes.begin(), kFrom);
    EXPECT_EQ(*capcodes.rbegin(), kFrom + 11) << "the block was not used contiguously";
    EXPECT_GE(used.size(), 2u) << "one board did all the work";

    ASSERT_EQ(this->run({"job", "new", "ward-8", "--table", this->table, "--block", "4", "--labels",
                         "ask"},
                        said),
              0)
        << slurp(said);
    const std::string refused = this->dir + "/refused.txt";
    std::vector<std::string> labelled = args;
    labelled[3] = "ward-8";
    labelled[5] = "2";
    EXPECT_EQ(wait_exit(spawn(labelled, refused)), 1) << slurp(refused);
    EXPECT_NE(slurp(refused).find("Job ward-8 asks a label for each pager"), std::string::npos)
        << slurp(refused);
    EXPECT_TRUE(this->of_job("ward-8").empty());
}

// A rehearsal of a job on three boards (--simulate, the register only read) says what the
// real run would do: every board its own capcodes from the block, the block in order from its
// start, and nothing on record.
TYPED_TEST(JobProcess, ARehearsalOnThreeBoardsShowsEachBoardItsOwnBlockCapcodes) {
    const std::string said = this->dir + "/new.txt";
    ASSERT_EQ(this->run({"job", "new", "ward-7", "--table", this->table, "--block", "12"}, said), 0)
        << slurp(said);
    const std::string out = this->dir + "/rehearsal.txt";
    ::setenv("QRV47_REGISTER", this->location.c_str(), 1);
    const pid_t p =
        spawn({QRV47CTL, "batch", "--job", "ward-7", "--count", "6", "--link", "usb", "--simulate",
               "--port", "/dev/ttyUSB0", "--port", "/dev/ttyUSB1", "--port", "/dev/ttyUSB2"},
              out);
    ::unsetenv("QRV47_REGISTER");
    ASSERT_EQ(wait_exit(p), 0) << slurp(out);
    const std::string text = slurp(out);
    std::vector<std::uint32_t> shown;
    const std::string mark = "(capcode 1 ";
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1))
        shown.push_back(static_cast<std::uint32_t>(std::stoul(text.substr(at + mark.size(), 7))));
    ASSERT_EQ(shown.size(), 6u) << text;
    const std::set<std::uint32_t> capcodes(shown.begin(), shown.end());
    EXPECT_EQ(capcodes.size(), 6u) << "boards rehearsed one capcode: " << text;
    EXPECT_EQ(*capcodes.begin(), kFrom) << text;
    EXPECT_EQ(*capcodes.rbegin(), kFrom + 5) << text;
    EXPECT_TRUE(this->of_job("ward-7").empty()) << "a rehearsal recorded pagers";
}

// Each pager's own label, read before it is taken (an empty line is asked again), kept in its
// record and found by it; the end of the input ends the batch before a pager.
TYPED_TEST(JobProcess, LabelsAreReadPerPagerAndFound) {
    const std::string said = this->dir + "/new.txt";
    ASSERT_EQ(this->run({"job", "new", "ward-7", "--table", this->table, "--block", "4", "--labels",
                         "ask"},
                        said),
              0)
        << slurp(said);
    const std::string labels = this->dir + "/labels.txt";
    std::ofstream(labels) << "SN-1\n\nSN-2\r\n";
    Board board;
    ASSERT_TRUE(board.opened.is_ok());
    const std::string out = this->dir + "/batch.txt";
    const pid_t p = spawn({"/bin/sh", "-c",
                           "exec \"$0\" batch --job ward-7 --count 3 --link usb --port \"$1\" "
                           "--register \"$2\" --yes < \"$3\"",
                           QRV47CTL, board.sim->device_path(), this->location, labels},
                          out);
    EXPECT_EQ(wait_exit(p), 0) << slurp(out);
    const std::vector<PagerRecord> pagers = this->of_job("ward-7");
    ASSERT_EQ(pagers.size(), 2u) << slurp(out);
    EXPECT_EQ(pagers[0].label, "SN-1");
    EXPECT_EQ(pagers[1].label, "SN-2");
    EXPECT_EQ(pagers[1].capcodes[0].value, kFrom + 1);
    std::vector<Reservation> left;
    ASSERT_TRUE(this->reg->reservations(left).is_ok());
    EXPECT_TRUE(left.empty());

    struct Case {
        std::vector<std::string> query;
        std::vector<std::string> capcodes;  // in the listing, in order
    } cases[] = {
        {{"--label", "SN-2"}, {"1500001"}},
        {{"--job", "ward-7"}, {"1500000", "1500001"}},
        {{"--job", "ward-7", "--label", "SN-1"}, {"1500000"}},
        {{"--label", "SN-9"}, {}},
    };
    for (const Case& c : cases) {
        const std::string listing = this->dir + "/list.txt";
        std::filesystem::remove(listing);
        std::vector<std::string> args = {"register", "--csv"};
        args.insert(args.end(), c.query.begin(), c.query.end());
        ASSERT_EQ(this->run(args, listing), 0) << slurp(listing);
        const std::string text = slurp(listing);
        std::size_t lines = 0, at = 0;
        for (std::size_t n; (n = text.find('\n', at)) != std::string::npos; at = n + 1) ++lines;
        EXPECT_EQ(lines, c.capcodes.size() + 1) << text;  // the header, then one per pager
        for (const std::string& capcode : c.capcodes)
            EXPECT_NE(text.find(capcode), std::string::npos) << text;
    }
    const std::string unknown = this->dir + "/unknown.txt";
    EXPECT_EQ(this->run({"register", "--job", "ward-9"}, unknown), 1);
    EXPECT_NE(slurp(unknown).find("No job named ward-9"), std::string::npos) << slurp(unknown);
}

// A label the register could not keep (not UTF-8, a NUL, a control character) is refused as
// it is read, with why, and asked again: no capcode is taken for it and the register does not
// move.  Labels that are all bad end the batch with the input, nothing taken.
TYPED_TEST(JobProcess, ALabelTheRegisterCannotKeepIsAskedAgainBeforeACapcodeIsTaken) {
    const std::string said = this->dir + "/new.txt";
    ASSERT_EQ(this->run({"job", "new", "ward-7", "--table", this->table, "--block", "4", "--labels",
                         "ask"},
                        said),
              0)
        << slurp(said);
    Board board;
    ASSERT_TRUE(board.opened.is_ok());
    const auto batch = [&](const std::string& labels_text, const std::string& out) {
        const std::string labels = this->dir + "/labels.txt";
        std::ofstream(labels, std::ios::binary) << labels_text;
        const pid_t p = spawn({"/bin/sh", "-c",
                               "exec \"$0\" batch --job ward-7 --count 1 --link usb --port \"$1\" "
                               "--register \"$2\" --yes < \"$3\"",
                               QRV47CTL, board.sim->device_path(), this->location, labels},
                              out);
        return wait_exit(p);
    };
    const std::string bad = this->dir + "/bad.txt";
    EXPECT_EQ(batch(std::string("\xFF\xFE\nSN") + '\0' + "1\nSN\x1B[2J\n", bad), 0) << slurp(bad);
    const std::string text = slurp(bad);
    for (const char* why :
         {"byte 0xFF is not valid UTF-8 (character 1) in the label \"\\xFF\\xFE\"",
          "U+0000 is a control character (NUL, character 3) in the label \"SN\\x001\"",
          "U+001B is a control character (ESC, character 3) in the label \"SN\\x1B[2J\""})
        EXPECT_NE(text.find(why), std::string::npos) << why << "\n" << text;
    EXPECT_TRUE(this->of_job("ward-7").empty()) << text;
    std::optional<Reservation> row;
    ASSERT_TRUE(this->reg->row_of(kFrom, row).is_ok());
    ASSERT_TRUE(row);
    EXPECT_EQ(row->state, kForJob) << "the block's first capcode was taken";
    std::vector<Reservation> left;
    ASSERT_TRUE(this->reg->reservations(left).is_ok());
    EXPECT_TRUE(left.empty());

    // The label scanned again after a bad one is the pager's.
    const std::string good = this->dir + "/good.txt";
    EXPECT_EQ(batch("\xFF\xFE\nSN-1\n", good), 0) << slurp(good);
    const std::vector<PagerRecord> pagers = this->of_job("ward-7");
    ASSERT_EQ(pagers.size(), 1u) << slurp(good);
    EXPECT_EQ(pagers[0].label, "SN-1");
    EXPECT_EQ(pagers[0].capcodes[0].value, kFrom);
}

// What the board's pager memory held after each pager's write: a write runs from the image's
// first byte up, so a write starting lower than the last one is the next pager's.
struct PagersReceived {
    explicit PagersReceived(Board& board) : board(board) {
        board.sim->on_memory_written = [this](int address, int, int) {
            std::lock_guard<std::mutex> lock(mutex);
            if (images.empty() || address < last) images.emplace_back();
            last = address;
            images.back() = this->board.memory.image();
        };
    }
    ~PagersReceived() { board.thread.reset(); }  // the thread calls back into this object
    std::vector<PagerImage> taken() {
        std::lock_guard<std::mutex> lock(mutex);
        return images;
    }
    Board& board;
    std::mutex mutex;
    std::vector<PagerImage> images;
    int last = 0;
};

// A customer's list of 40 pagers, out of capcode order and each with its own logo text: the
// board receives exactly those capcodes and texts in the list's order, the register keeps the
// 40 records under the job with their rows, and the list's end ends the batch.
TYPED_TEST(JobProcess, ABatchProgramsAListsRowsInItsOrder) {
    std::string csv =
        "\xEF\xBB\xBF"
        "capcode1,prompt.0\r\n";
    std::vector<std::pair<std::uint32_t, std::string>> rows;
    for (int k = 0; k < 40; ++k) {
        rows.emplace_back(kFrom + 200 - 5 * k + (k % 2) * 300, "Dr. \"N\" " + std::to_string(k));
        csv +=
            std::to_string(rows.back().first) + ",\"Dr. \"\"N\"\" " + std::to_string(k) + "\"\r\n";
    }
    const std::string list = this->dir + "/list.csv";
    std::ofstream(list, std::ios::binary) << csv;
    const std::string said = this->dir + "/new.txt";
    ASSERT_EQ(this->run({"job", "new", "ward-9", "--table", this->table, "--rows", list}, said), 0)
        << slurp(said);
    Board board;
    ASSERT_TRUE(board.opened.is_ok()) << board.opened.message();
    PagersReceived received(board);
    const std::string out = this->dir + "/batch.txt";
    EXPECT_EQ(wait_exit(this->start_batch("ward-9", board, 45, out)), 0) << slurp(out);
    this->pids.clear();
    // Counted past the list's end: the list's end is the batch's (exit 0, not a failure).
    const FieldDef& logo = *find_field("prompt.0");
    const std::vector<PagerImage> images = received.taken();
    ASSERT_EQ(images.size(), rows.size()) << slurp(out);
    const std::vector<PagerRecord> pagers = this->of_job("ward-9");
    ASSERT_EQ(pagers.size(), rows.size()) << slurp(out);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(read_capcode_value(images[k], 0), rows[k].first);
        const std::string text = pc_to_utf8(decode_field(images[k], logo));
        EXPECT_EQ(text.substr(text.find_first_not_of(' ')), rows[k].second);
        EXPECT_EQ(pagers[k].job_row, static_cast<int>(k) + 1);
        EXPECT_EQ(pagers[k].capcodes[0].value, rows[k].first);
        EXPECT_EQ(pagers[k].outcome, kVerified);
    }
    const std::string shown = this->dir + "/show.txt";
    ASSERT_EQ(this->run({"job", "show", "ward-9"}, shown), 0) << slurp(shown);
    for (const char* line :
         {"capcodes: list\n", "rows: 40\n", "next row: -\n", "done: 40\n", "\trow 40\t"})
        EXPECT_NE(slurp(shown).find(line), std::string::npos) << line << slurp(shown);
}

// A list on two boards of one station: each board takes the list's next row, so the six rows
// are programmed once each, every pager with its own row's capcode and text, whatever board
// it was on; counted past the list's end, the list's end ends both boards without a failure.
TYPED_TEST(JobProcess, TwoBoardsWorkOneListRowByRow) {
    std::string csv = "capcode1,prompt.0\r\n";
    std::map<std::uint32_t, std::pair<int, std::string>> rows;  // capcode: row, its text
    for (int k = 0; k < 6; ++k) {
        // Out of capcode order: the gang's advance must not decide a list's capcodes.
        const std::uint32_t capcode = kFrom + 90 - 7 * k + (k % 2) * 40;
        rows[capcode] = {k + 1, "Nurse " + std::to_string(k)};
        csv += std::to_string(capcode) + "," + rows[capcode].second + "\r\n";
    }
    const std::string list = this->dir + "/list.csv";
    std::ofstream(list, std::ios::binary) << csv;
    const std::string said = this->dir + "/new.txt";
    ASSERT_EQ(this->run({"job", "new", "ward-9", "--table", this->table, "--rows", list}, said), 0)
        << slurp(said);
    // Boards that answer a little slowly: neither is done with the list before the other starts.
    Board boards[2]{Board(15), Board(15)};
    std::vector<std::unique_ptr<PagersReceived>> received;
    // A board's one pager comes back holding its last row's capcode: --yes writes over it.
    std::vector<std::string> args = {QRV47CTL, "batch", "--job", "ward-9",     "--count",     "10",
                                     "--link", "usb",   "--yes", "--register", this->location};
    for (Board& b : boards) {
        ASSERT_TRUE(b.opened.is_ok()) << b.opened.message();
        received.push_back(std::make_unique<PagersReceived>(b));
        args.insert(args.end(), {"--port", b.sim->device_path()});
    }
    const std::string out = this->dir + "/gang.txt";
    EXPECT_EQ(wait_exit(spawn(args, out)), 0) << slurp(out);
    const std::vector<PagerRecord> pagers = this->of_job("ward-9");
    ASSERT_EQ(pagers.size(), rows.size()) << slurp(out);
    std::set<int> done_rows;
    std::map<std::string, std::multiset<std::uint32_t>> recorded;  // port: its pagers' capcodes
    for (const PagerRecord& p : pagers) {
        EXPECT_EQ(p.outcome, kVerified) << p.message;
        const std::uint32_t capcode = p.capcodes[0].value;
        ASSERT_TRUE(rows.count(capcode)) << "capcode " << capcode << " is no row's";
        EXPECT_EQ(p.job_row, rows[capcode].first) << capcode;
        EXPECT_TRUE(done_rows.insert(p.job_row).second) << "row " << p.job_row << " twice";
        recorded[p.port].insert(capcode);
        // Each board's line names the row, as one board's does.
        EXPECT_NE(slurp(out).find("(row " + std::to_string(p.job_row) + ", capcode 1 "),
                  std::string::npos)
            << slurp(out);
    }
    EXPECT_EQ(done_rows.size(), 6u);
    // Each board's pagers received their own rows, capcode and text, as recorded under it.
    const FieldDef& logo = *find_field("prompt.0");
    for (std::size_t b = 0; b < 2; ++b) {
        SCOPED_TRACE(b);
        std::multiset<std::uint32_t> written;
        for (const PagerImage& image : received[b]->taken()) {
            const std::uint32_t capcode = read_capcode_value(image, 0);
            written.insert(capcode);
            const std::string text = pc_to_utf8(decode_field(image, logo));
            EXPECT_EQ(text.substr(text.find_first_not_of(' ')), rows[capcode].second);
        }
        EXPECT_FALSE(written.empty()) << "one board did the whole list";
        EXPECT_EQ(written, recorded[boards[b].sim->device_path()]);
    }
}

// A list that repeats a capcode, or names one another pager holds, is refused whole by `job
// new`: no job, and no pager receives a byte.
TYPED_TEST(JobProcess, AListWithARepeatedOrTakenCapcodeMakesNoPager) {
    ASSERT_TRUE(this->reg->begin_writing({kFrom + 7}, {"other", 9, "bench2"}).is_ok());
    PagerRecord other;
    other.station = "bench2";
    other.capcodes[0] = {kFrom + 7, true, true};
    other.outcome = kVerified;
    other.image_sha256 = std::string(64, 'a');
    ASSERT_TRUE(this->reg->record(other, {"other", 9, "bench2"}).is_ok());
    struct Case {
        const char* name;
        std::string csv;
        const char* said;
    } cases[] = {
        {"repeated", "capcode1\n1500001\n1500002\n1500001\n",
         "line 4 (row 3), column 1 (capcode1) repeats capcode 1500001 of line 2 (row 1)"},
        {"taken", "capcode1\n1500001\n1500007\n",
         "line 3 (row 2): capcode 1500007 is already in a pager: register record"},
    };
    Board board;
    ASSERT_TRUE(board.opened.is_ok());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string list = this->dir + "/list.csv";
        std::ofstream(list, std::ios::binary | std::ios::trunc) << c.csv;
        const std::string said = this->dir + "/new-" + c.name + ".txt";
        EXPECT_EQ(this->run({"job", "new", "ward-9", "--table", this->table, "--rows", list}, said),
                  1);
        EXPECT_NE(slurp(said).find(c.said), std::string::npos) << slurp(said);
        const std::string out = this->dir + "/batch-" + c.name + ".txt";
        EXPECT_EQ(wait_exit(this->start_batch("ward-9", board, 1, out)), 1) << slurp(out);
        this->pids.clear();
        EXPECT_NE(slurp(out).find("No job named ward-9"), std::string::npos) << slurp(out);
    }
    EXPECT_EQ(board.sim->writes(), 0);
    EXPECT_TRUE(this->of_job("ward-9").empty());
}

}  // namespace
}  // namespace qrv47::reg
