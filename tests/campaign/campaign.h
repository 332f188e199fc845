#pragma once
// One campaign on one engine: the shop set up, then round after round of random work and
// faults, each checked against the pagers' memories.

#include <chrono>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "fault_rig.h"
#include "own_postgres_server.h"
#include "register_engines.h"
#include "shop.h"

namespace qrv47::campaign {

class Campaign {
public:
    Campaign(const Options& options, bool postgres);
    ~Campaign();
    // The shop's folder, table, register, stations and jobs; false (with `why`) when it cannot
    // be had.
    bool setup(std::string& why);
    // One round; false when it broke the promise (its history and the breaches are printed).
    bool round(int number);
    const Tally& tally() const { return tally_; }
    std::size_t pagers() const;

private:
    struct Run;
    using Clock = std::chrono::steady_clock;

    int pick(int n) { return static_cast<int>(std::uniform_int_distribution<int>(0, n - 1)(rng_)); }
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }
    bool enabled(const std::string& kind) const { return options_.faults.count(kind) > 0; }
    void note(const std::string& line);

    int fresh_pager();
    void seat(BoardSlot& board, int pager);
    void reseat(BoardSlot& board);
    void take_back(BoardSlot& board);    // the board's memory into its pager's file
    bool written_off(BoardSlot& board);  // after a write: the pager's bookkeeping; false: none
    void answer_seat_next(Run& run);
    std::vector<int> shelf() const;  // live pagers on no board
    std::vector<std::string> link_args(const std::vector<BoardSlot*>& boards) const;

    std::unique_ptr<Run> plan(Station& station);
    void apply_fault(Run& run);
    void start(Run& run);
    void drive(std::vector<std::unique_ptr<Run>>& runs);
    void pass_the_lease(Run& stopped);
    int wait_run(Run& run, int seconds);
    void finish(Run& run);

    testing::Env listing_env() const;
    testing::RegisterView view();
    void attribute(const testing::RegisterView& v);
    void settle(const testing::RegisterView& v);
    void check_sqlite_file();
    bool make_list_job(const std::string& name, const std::string& bad_cell);

    Options options_;
    bool postgres_;
    std::mt19937_64 rng_;
    std::string root_, location_, table_;
    std::vector<Station> stations_;
    Station spare_;  // programs the next pager while a stopped station's lease runs out
    std::vector<Pager> pagers_;
    std::vector<Attributed> attributed_;
    long last_record_ = 0;
    std::set<std::uint32_t> settled_;  // settled by a person as programmed
    std::vector<std::string> history_, earlier_;
    std::vector<std::string> breaches_;
    std::unique_ptr<testing::OwnServer> server_;
    std::unique_ptr<testing::PostgresEngine> engine_;
    Tally tally_;
    int names_ = 0;
    std::vector<std::string> lists_ = {"list"};  // the customers' lists jobs were made of
};

}  // namespace qrv47::campaign
