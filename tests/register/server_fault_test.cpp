// The register against a PostgreSQL server that goes away under it: restarted between a
// pager's verify and its record, or frozen.  Each case runs its own server (own_postgres_server.h).
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <memory>
#include <thread>

#include "in_ci.h"
#include "own_postgres_server.h"
#include "register/database.h"
#include "register/register.h"

namespace qrv47::reg {
namespace {

using namespace qrv47::testing;
using Clock = std::chrono::steady_clock;

const Holder kBench{"0123456789abcdef0123456789abcdef", 4242, "bench1"};

PagerRecord verified_pager(std::uint32_t capcode) {
    PagerRecord p;
    p.time = "2026-05-01T14:03:07Z";
    p.station = "bench1";
    p.user = "ann";
    p.program = "qrv47ctl";
    p.version = "1.0";
    p.link = "usb";
    p.port = "/dev/ttyUSB0";
    p.table = "/srv/site.tbl";
    p.image_sha256 = std::string(64, 'a');
    p.capcodes[0] = {capcode, true, true};
    p.outcome = kVerified;
    p.detail = "ok";
    return p;
}

class ServerFault : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!server.start(why)) {
            if (in_ci()) FAIL() << why;
            GTEST_SKIP() << why;
        }
        Status error;
        reg = Register::open(server.url, error);
        ASSERT_TRUE(reg) << error.message();
    }

    // Seconds `work` took.
    template <typename F>
    static double seconds_of(F&& work) {
        const auto start = Clock::now();
        work();
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

    OwnServer server;
    std::unique_ptr<Register> reg;
};

// A server stopped for 6 s between the pager's verify and its record (as a restart by its
// administrator does): the record connects again and lands, once.
TEST_F(ServerFault, AVerifiedPagersRecordLandsAcrossAServerStop) {
    Taken t;
    ASSERT_TRUE(reg->reserve(5000, kBench, t).is_ok());
    ASSERT_TRUE(reg->begin_writing({5000}, kBench).is_ok());
    server.halt();
    std::thread back([this] {
        std::this_thread::sleep_for(std::chrono::seconds(6));
        server.resume();
    });
    PagerRecord p = verified_pager(5000);
    const Status s = reg->record(p, kBench);
    back.join();
    ASSERT_TRUE(s.is_ok()) << s.message();
    std::vector<PagerRecord> found;
    Filter f;
    f.capcode = 5000;
    ASSERT_TRUE(reg->find(f, found).is_ok());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].id, p.id);
    std::optional<Reservation> row;
    ASSERT_TRUE(reg->row_of(5000, row).is_ok());
    ASSERT_TRUE(row);
    EXPECT_EQ(row->state, kProgrammed);
    EXPECT_EQ(row->pager, p.id);
}

// A server that answers nothing (every process stopped): each call gives up within the
// register's time limit, opening a register too, and says why; the register works again
// once the server does.
TEST_F(ServerFault, EveryCallGivesUpWithinTheTimeLimitOnAFrozenServer) {
    Taken t;
    ASSERT_TRUE(reg->reserve(6000, kBench, t).is_ok());
    ASSERT_TRUE(reg->begin_writing({6000}, kBench).is_ok());
    server.signal_all(SIGSTOP);
    // Some slack over the limit for a machine that is busy beside the test.
    const double most = kCallSeconds + 5;
    PagerRecord p = verified_pager(6000);
    Status s;
    EXPECT_LT(seconds_of([&] { s = reg->record(p, kBench); }), most);
    EXPECT_FALSE(s.is_ok());
    EXPECT_TRUE(reg->connection_lost());
    std::unique_ptr<Register> other;
    Status error;
    EXPECT_LT(seconds_of([&] { other = Register::open(server.url, error); }), most);
    EXPECT_FALSE(other);
    server.signal_all(SIGCONT);
    p = verified_pager(6000);
    s = reg->record(p, kBench);
    EXPECT_TRUE(s.is_ok()) << s.message();
}

}  // namespace
}  // namespace qrv47::reg
