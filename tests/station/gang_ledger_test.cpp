// The ledger several boards share: where each board's next pager starts, the table's advance,
// the count across boards, and the log written by one board at a time.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <thread>
#include <vector>

#include "image/capcode.h"
#include "station/gang_batch.h"

namespace qrv47::station {
namespace {

PagerImage table_at(std::uint32_t capcode) {
    PagerImage image{};
    store_capcode(image, 0, capcode);
    return image;
}

TEST(GangLedger, BoardsStartWhereTheGangGotToAndTheAdvanceNeverMovesBack) {
    std::vector<std::uint32_t> kept;
    GangLedger ledger(table_at(1000), {true, false}, std::nullopt, [&](const PagerImage& a) {
        kept.push_back(read_capcode_value(a, 0));
        return Status::ok();
    });
    // What the register hands out (it may pass over a capcode another station holds), and
    // what the board's image started at.
    struct Case {
        std::uint32_t board_image;
        bool retry;
        std::uint32_t register_gives;  // 0: the capcode asked for
        std::uint32_t asked;           // what the ledger set the image to
        std::uint32_t advance_after;   // what a verified pager then keeps in the table
    };
    const Case cases[] = {
        {1000, false, 0, 1000, 1001},     // the first pager
        {1000, false, 0, 1001, 1002},     // a board behind the gang starts where it got to
        {5000, false, 0, 5000, 5001},     // a board further on keeps its own
        {1001, false, 7000, 5001, 7001},  // the register passed over others' capcodes
        {1500, true, 0, 1500, 7001},      // a retry below the advance: it does not move back
    };
    for (const Case& c : cases) {
        PagerImage image = table_at(c.board_image);
        std::uint32_t asked = 0;
        ASSERT_TRUE(ledger.take(image, c.retry, [&](PagerImage& im) {
            asked = read_capcode_value(im, 0);
            if (c.register_gives) store_capcode(im, 0, c.register_gives);
            return Status::ok();
        }));
        EXPECT_EQ(asked, c.asked) << c.board_image;
        BatchRecord record;
        record.outcome = "ok";
        ASSERT_TRUE(ledger.pager_ended(record, {}, image));
        EXPECT_EQ(kept.back(), c.advance_after) << c.board_image;
    }
}

TEST(GangLedger, TheCountIsSharedAndTheLogHasOneLinePerPager) {
    char tmpl[] = "/tmp/qrv47-gang-ledger-XXXXXX";
    const std::string dir = ::mkdtemp(tmpl);
    GangLedger ledger(table_at(2000), {true, false}, 40, {});
    ASSERT_TRUE(ledger.log().open(dir + "/log.csv", {"t.tbl", "usb", "", "host", "user"}));
    std::vector<std::thread> boards;
    for (int b = 0; b < 4; ++b)
        boards.emplace_back([&, b] {
            while (ledger.claim_pager()) {
                PagerImage image = table_at(2000);
                ASSERT_TRUE(ledger.take(image, false, [](PagerImage&) { return Status::ok(); }));
                BatchRecord record;
                record.capcode1 = format_capcode(read_capcode_value(image, 0));
                record.outcome = "ok";
                ASSERT_TRUE(ledger.pager_ended(
                    record, {"t.tbl", "usb", "board" + std::to_string(b), "host", "user"}, image));
            }
        });
    for (std::thread& t : boards) t.join();
    std::ifstream in(dir + "/log.csv");
    std::string line;
    std::getline(in, line);  // the header
    std::set<std::string> capcodes;
    int lines = 0;
    while (std::getline(in, line)) {
        ++lines;
        const std::size_t at = line.find("=\"");
        ASSERT_NE(at, std::string::npos) << line;
        EXPECT_TRUE(capcodes.insert(line.substr(at, 11)).second) << "twice: " << line;
        EXPECT_NE(line.find("\"board"), std::string::npos) << line;
    }
    EXPECT_EQ(lines, 40);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace qrv47::station
