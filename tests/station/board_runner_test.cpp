// The window's gang without the window: boards on threads of their own (BoardRunner) sharing
// one ledger and one register, as the gang dialog runs them.  Run under ThreadSanitizer by
// scripts/test.sh --tsan, where the window's own tests cannot go.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "image/default_tables.h"
#include "pipeline/board_runner.h"
#include "station/gang_batch.h"

namespace qrv47::station {
namespace {

// Three simulated USB boards run on their own threads, sharing one ledger and one register file,
// for two rounds each. Every run must end without a failure, and the six capcodes reported in
// Ended events must all differ.
TEST(BoardRunner, BoardsOnTheirThreadsVerifyPagersWithCapcodesOfTheirOwn) {
    char tmpl[] = "/tmp/qrv47-runner-XXXXXX";
    // mkdtemp replaces the XXXXXX in tmpl in place and returns the name of the new folder.
    const std::string dir = ::mkdtemp(tmpl);
    const PagerImage table = assemble_default_image(default_tables());
    GangLedger ledger(table, {true, false}, std::nullopt, {});

    std::mutex mutex;
    std::condition_variable ended;
    std::vector<std::string> failures;
    std::multiset<std::string> capcodes;
    // Boards report from their own threads, so the capcode set is guarded by the same mutex as the
    // failures.
    ledger.on_event([&](const GangEvent& e) {
        std::lock_guard<std::mutex> lock(mutex);
        if (e.kind == GangEvent::Kind::Ended) capcodes.insert(e.capcode1);
    });

    constexpr int kBoards = 3, kRounds = 2;
    std::vector<std::unique_ptr<BoardRunner>> boards;
    for (int k = 0; k < kBoards; ++k) {
        BoardSetup setup;
        setup.link.link = LinkType::Usb;
        setup.link.simulate = true;
        // Every board points at the same register file, so all boards draw their capcodes from one
        // place.
        setup.link.register_location = dir + "/register.sqlite";
        setup.board = "/dev/ttyUSB" + std::to_string(k);
        setup.index = k;
        setup.folder = dir;
        setup.program = "qrv47";
        setup.version = "test";
        setup.table = dir + "/site.tbl";
        setup.image = table;
        setup.increased = {true, false};
        BoardRunner::Listener listener;
        // Records the failure text ("" on success) and wakes the main thread waiting on the
        // condition variable.
        listener.done = [&](const std::string& failure, bool, bool) {
            std::lock_guard<std::mutex> lock(mutex);
            failures.push_back(failure);
            ended.notify_all();
        };
        boards.push_back(std::make_unique<BoardRunner>(ledger, setup, listener));
    }
    for (int round = 1; round <= kRounds; ++round) {
        // Starts one run on every board, then waits until all boards have reported for this round.
        // The count is cumulative: three after round 1, six after round 2.
        for (auto& b : boards) ASSERT_TRUE(b->write()) << b->board();
        std::unique_lock<std::mutex> lock(mutex);
        ended.wait(lock, [&] { return failures.size() == std::size_t(kBoards * round); });
    }
    // The runners are destroyed before the results are checked and the folder is removed.
    boards.clear();
    for (const std::string& f : failures) EXPECT_EQ(f, "");
    EXPECT_EQ(capcodes.size(), std::size_t(kBoards * kRounds));
    // The set and the multiset have the same size only if no capcode appeared twice.
    EXPECT_EQ(std::set<std::string>(capcodes.begin(), capcodes.end()).size(), capcodes.size())
        << "two boards programmed one capcode";
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace qrv47::station
