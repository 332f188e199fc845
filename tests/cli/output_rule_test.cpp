// Every file qrv47ctl writes follows one rule, judged before any pager is touched: each
// output against each thing its path may hold, and what becomes of it.  Then the boards of a
// gang, each reached once, and read's honest end when its table cannot be saved.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "cli_process.h"

namespace qrv47::cli::testing {
namespace {

// What the path holds before the command.
enum class Holds { Nothing, Table, Log, OwnKind, Other, Fifo, Folder, LinkToTable };
// What the command must do with it.
enum class Then {
    Write,   // created, appended to or reused: exit 0
    Ask,     // left as it was without --yes (exit 1); replaced with --yes (exit 0)
    Refuse,  // left as it was even with --yes (exit 1), with the reason
};

const char* name_of(Holds h) {
    switch (h) {
        case Holds::Nothing:
            return "nothing";
        case Holds::Table:
            return "a table";
        case Holds::Log:
            return "a log";
        case Holds::OwnKind:
            return "its own kind";
        case Holds::Other:
            return "another file";
        case Holds::Fifo:
            return "a FIFO";
        case Holds::Folder:
            return "a folder";
        case Holds::LinkToTable:
            return "a link to a table";
    }
    return "?";
}

constexpr const char* kLogText =
    "time,pager,capcode1,capcode2,outcome,table,link,port,host,user,backup,message\n"
    "2026-01-01T00:00:00+00:00,1,=\"0001000\",=\"0001001\",\"ok\",\"a.tbl\",\"usb\",,,,,\n";

class OutputRuleTest : public CliTest {
protected:
    // Puts `h` at `file`; `own`: the output's own kind of file for Holds::OwnKind.
    void prepare(Holds h, const std::string& file, const std::string& own) {
        switch (h) {
            case Holds::Nothing:
                break;
            case Holds::Table:
                write_bytes(file, table_bytes);
                break;
            case Holds::Log:
                std::ofstream(file) << kLogText;
                break;
            case Holds::OwnKind:
                std::ofstream(file, std::ios::binary) << own;
                break;
            case Holds::Other:
                std::ofstream(file) << "notes kept by hand\n";
                break;
            case Holds::Fifo:
                ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
                break;
            case Holds::Folder:
                ASSERT_EQ(::mkdir(file.c_str(), 0700), 0);
                break;
            case Holds::LinkToTable:
                write_bytes(path("target.tbl"), table_bytes);
                ASSERT_EQ(::symlink(path("target.tbl").c_str(), file.c_str()), 0);
                break;
        }
    }
    // What is there now, to tell whether it changed: its kind and its bytes.
    std::string snapshot(const std::string& file) const {
        struct stat st {};
        if (::stat(file.c_str(), &st) != 0) return "absent";
        if (S_ISFIFO(st.st_mode)) return "fifo";
        if (S_ISDIR(st.st_mode)) return "folder";
        return "file:" + slurp(file);
    }

    void SetUp() override {
        CliTest::SetUp();
        source = new_table("source.tbl");
        // Not the factory image, so that a table read from a fresh pager replaces it visibly.
        EXPECT_EQ(run("set " + source + " capcode1=1000").status, 0);
        table_bytes = read_bytes(source);
    }

    std::string source;
    std::vector<std::uint8_t> table_bytes;
};

TEST_F(OutputRuleTest, EveryOutputAgainstWhatItsPathHolds) {
    struct Output {
        std::string name;
        std::function<std::string(const std::string&)> command;  // for a path
        std::string own;                                         // a file of its own kind
        std::string role;  // as the refusal names it: "not a ROLE file"
    };
    // A pager's memory: its image, then the erased half.
    std::string memory(table_bytes.begin(), table_bytes.end());
    memory.append(1024, '\xFF');
    const std::vector<Output> outputs = {
        {"export", [&](const std::string& f) { return "export " + source + " -o " + f; },
         "# QRV47 pager configuration, written by an earlier export\n", "configuration text"},
        {"production log",
         [&](const std::string& f) {
             return "batch " + source + " --increase 1 --count 1 --link usb --simulate --log " + f +
                    " --register " + path("practice.sqlite");
         },
         kLogText, "log"},
        {"simulated memory",
         [&](const std::string& f) { return "read " + f + ".read.tbl --link usb --simulate=" + f; },
         memory, "simulated memory"},
        {"read's table",
         [&](const std::string& f) { return "read " + f + " --link usb --simulate"; },
         std::string(table_bytes.begin(), table_bytes.end()), "table"},
        {"new table", [&](const std::string& f) { return "new " + f; },
         std::string(table_bytes.begin(), table_bytes.end()), "table"},
        {"register export", [&](const std::string& f) { return "register --export " + f; },
         kLogText, "log"},
    };
    // A register with one pager, for the register's export.
    const Outcome recorded =
        run("write " + source + " --link usb --simulate --register " + path("register.sqlite"));
    ASSERT_EQ(recorded.status, 0) << recorded.all();
    using H = Holds;
    using T = Then;
    const std::vector<H> holds = {H::Nothing, H::Table, H::Log,    H::OwnKind,
                                  H::Other,   H::Fifo,  H::Folder, H::LinkToTable};
    // One row an output, one column a thing its path holds (in the order above).
    const std::vector<std::vector<T>> expected = {
        {T::Write, T::Refuse, T::Refuse, T::Ask, T::Refuse, T::Refuse, T::Refuse, T::Refuse},
        {T::Write, T::Refuse, T::Write, T::Write, T::Refuse, T::Refuse, T::Refuse, T::Refuse},
        {T::Write, T::Refuse, T::Refuse, T::Write, T::Refuse, T::Refuse, T::Refuse, T::Refuse},
        {T::Write, T::Ask, T::Refuse, T::Ask, T::Refuse, T::Refuse, T::Refuse, T::Ask},
        {T::Write, T::Ask, T::Refuse, T::Ask, T::Refuse, T::Refuse, T::Refuse, T::Ask},
        {T::Write, T::Refuse, T::Ask, T::Ask, T::Refuse, T::Refuse, T::Refuse, T::Refuse},
    };
    int n = 0;
    for (std::size_t o = 0; o < outputs.size(); ++o) {
        for (std::size_t h = 0; h < holds.size(); ++h) {
            const Output& out = outputs[o];
            SCOPED_TRACE(out.name + " over " + name_of(holds[h]));
            const std::string file = path("case-" + std::to_string(++n));
            prepare(holds[h], file, out.own);
            const std::string before = snapshot(file);
            const Then then = expected[o][h];
            const Outcome first = run(out.command(file));
            if (then == T::Write) {
                EXPECT_EQ(first.status, 0) << first.all();
                EXPECT_NE(snapshot(file), "absent");
                if (holds[h] == H::Log || holds[h] == H::OwnKind)
                    if (out.name == "production log")
                        EXPECT_EQ(slurp(file).rfind(kLogText, 0), 0u) << "appended to";
                continue;
            }
            EXPECT_EQ(first.status, 1) << first.all();
            EXPECT_EQ(snapshot(file), before) << "changed without a Yes";
            // Judged before the pager: a refused or declined read never reads it.
            EXPECT_EQ(first.all().find("Read success!"), std::string::npos) << first.all();
            if (then == T::Ask) {
                EXPECT_NE(first.all().find("overwrite this file? [y/N] no"), std::string::npos)
                    << first.all();
                const Outcome yes = run(out.command(file) + " --yes");
                EXPECT_EQ(yes.status, 0) << yes.all();
                EXPECT_NE(snapshot(file), before) << "not replaced on --yes";
                continue;
            }
            EXPECT_NE(first.all().find("not a " + out.role + " file"), std::string::npos)
                << first.all();
            const Outcome yes = run(out.command(file) + " --yes");
            EXPECT_EQ(yes.status, 1) << yes.all();
            EXPECT_EQ(snapshot(file), before) << "--yes wrote over it";
        }
    }
}

// The table read from the pager cannot be saved: the run says so, never "Read success!" first.
TEST_F(OutputRuleTest, ReadIntoATableThatCannotBeSavedSaysSoAndFails) {
    // /proc takes no new files, for root either; the name does not exist, so it is asked about
    // only when saved.
    const Outcome r = run("read /proc/qrv47-no-such.tbl --link usb --simulate");
    EXPECT_EQ(r.status, 1) << r.all();
    EXPECT_EQ(r.all().find("Read success!"), std::string::npos) << r.all();
    EXPECT_NE(r.all().find("The pager was read, but /proc/qrv47-no-such.tbl could not be saved"),
              std::string::npos)
        << r.all();

    const Outcome good = run("read " + path("kept.tbl") + " --link usb --simulate");
    EXPECT_EQ(good.status, 0) << good.all();
    EXPECT_NE(good.all().find("Read success!"), std::string::npos) << good.all();
}

// One board once: the same device by its name twice, through a link, or a pseudo-terminal
// given twice; distinct devices are distinct boards.
TEST_F(OutputRuleTest, ABoardNamedTwiceIsRefusedNamingBothSpellings) {
    const int pty = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(pty, 0);
    ASSERT_EQ(::grantpt(pty), 0);
    ASSERT_EQ(::unlockpt(pty), 0);
    const std::string pts = ::ptsname(pty);
    const std::string link = path("board-link");
    ASSERT_EQ(::symlink(pts.c_str(), link.c_str()), 0);
    const std::string batch = "batch " + source + " --increase 1 --count 2 --link usb";
    const struct {
        std::string ports;
        std::string said;
    } cases[] = {
        {"--port " + pts + " --port " + pts, pts + " is named twice"},
        {"--port " + pts + " --port " + link, pts + " and " + link + " name the same board"},
        {"--port /dev/null --port /dev/zero --port /dev/../dev/null",
         "/dev/null and /dev/../dev/null name the same board"},
        {"--simulate --port /dev/ttyUSB7 --port /dev/ttyUSB7", "/dev/ttyUSB7 is named twice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ports);
        const Outcome r = run(batch + " " + c.ports);
        EXPECT_EQ(r.status, 2) << r.all();
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    }
    ::close(pty);
}

}  // namespace
}  // namespace qrv47::cli::testing
