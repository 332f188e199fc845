// A batch on a programmer that is not a rehearsal must keep each verified pager's capcode
// advance in FILE before anything else can fail: otherwise the next run programs a second
// pager with the same capcode.  Driven in-process, since from the shell a simulated pager is
// always a rehearsal that leaves FILE alone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "cli/args.h"
#include "cli/cli_operator.h"
#include "cli/commands.h"
#include "file_size_limit.h"
#include "image/capcode.h"
#include "image/default_tables.h"
#include "station/batch_log.h"
#include "tablefile/table_file.h"

namespace qrv47::cli {
namespace {

class BatchKeepTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qrv47-batch-XXXXXX";
        dir = mkdtemp(tmpl);
        file = dir + "/t.tbl";
        // The run records its pagers: in a register of the test's own.
        setenv("QRV47_REGISTER", (dir + "/register.sqlite").c_str(), 1);
        ASSERT_TRUE(write_table_file(file, assemble_default_image(default_tables())));
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::uint32_t capcode1_in_file() const {
        return read_capcode_value(read_table_file(file).image, 0);
    }

    std::string dir, file;
};

TEST_F(BatchKeepTest, TheAdvanceIsSavedEvenWhenTheLogCannotBeWritten) {
    struct Case {
        std::string log;
        int status;
    };
    // The second log is on a disk that is full once its next row is due.
    // Large enough for the register this process keeps beside it (SQLite and its journal).
    constexpr std::size_t kFull = 8 * 1024 * 1024;
    const std::string full = dir + "/full.csv";
    qrv47::testing::fill_log(full, station::batch_log_header(), kFull);
    const std::vector<Case> cases = {{dir + "/run.csv", kOk}, {full, kFailed}};
    std::uint32_t expected = read_capcode_value(read_table_file(file).image, 0);
    for (const Case& c : cases) {
        const ParsedArgs p = parse_args(
            {"batch", file, "--increase", "1", "--count", "2", "--simulate", "--log", c.log, "-q"});
        ASSERT_TRUE(p.args) << p.error;
        CliOperator op(std::nullopt);
        op.set_verbosity(-1);
        {
            const qrv47::testing::FileSizeLimit disk(kFull);
            EXPECT_EQ(run_batch(*p.args, op, /*keep_in_file=*/true), c.status) << c.log;
        }
        // Two pagers when the log works; with a full disk the first pager's advance is kept
        // and the batch stops there.
        expected += c.status == kOk ? 2 : 1;
        EXPECT_EQ(capcode1_in_file(), expected) << c.log;
        if (c.status != kOk) {
            ASSERT_FALSE(op.shown().empty());
            EXPECT_NE(op.shown().back().text.find(full), std::string::npos);
            EXPECT_NE(op.shown().back().text.find("the batch stops"), std::string::npos);
        }
    }
}

// A run records every pager: a register it cannot open stops it before the first pager, and
// the table keeps its capcodes.
TEST_F(BatchKeepTest, NoPagerIsProgrammedWithoutTheRegister) {
    const std::uint32_t before = capcode1_in_file();
    const ParsedArgs p = parse_args({"batch", file, "--increase", "1", "--count", "2", "--simulate",
                                     "--register", dir + "/missing/register.sqlite"});
    ASSERT_TRUE(p.args) << p.error;
    CliOperator op(std::nullopt);
    op.set_verbosity(-1);
    EXPECT_EQ(run_batch(*p.args, op, /*keep_in_file=*/true), kFailed);
    EXPECT_EQ(capcode1_in_file(), before);
    ASSERT_FALSE(op.shown().empty());
    EXPECT_NE(op.shown().back().text.find("register"), std::string::npos) << op.shown().back().text;
    EXPECT_EQ(op.shown().back().text.find("Verify"), std::string::npos);
}

}  // namespace
}  // namespace qrv47::cli
