#pragma once
// One programmer board of the window's gang, on a thread of its own: its own editor (the
// window's image, as the gang dialog opened), link session and register connection, and the
// same pager steps as qrv47ctl's boards (pipeline::PagerRun).  The front end asks for a pager with
// write(); what the board does comes back through the listener, from the board's thread (a
// window marshals it to its own thread), and through the ledger's events.
//
// The board is set up at its first pager (the link's probe, the register); a board that does
// not answer fails its pager like any failed pager (recorded, logged), and the next write()
// tries again.
// Questions a pager's checks would ask ("The program data is empty !") have nobody to answer
// them on a board's thread: they are answered No, and the pager is declined (a question the
// operator already answered Yes before the boards started aside).  One question is the
// operator's all the same: a pager that comes back holding capcodes the register knows is
// asked about through the listener's ask (the front end asks on its own thread, the board
// waits); No writes nothing over it, records nothing, and its capcodes go back.

#include <array>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/operator.h"
#include "image/pager_image.h"
#include "pipeline/pager_run.h"
#include "station/gang_batch.h"
#include "station/link_options.h"

namespace qrv47::station {

// What one board's batch is started with.
struct BoardSetup {
    LinkOptions link;        // the station's; port and memfile are made the board's here
    std::string board;       // the board's port, its name in the log, the register, backups
    int index = 0;           // from 0: which memfile a simulated board keeps (MEMFILE.index+1)
    std::string folder;      // the program folder (the register's default place)
    bool rehearsal = false;  // reads the register, records nothing
    std::string program;     // for the records: "qrv47"
    std::string version;
    std::string table;   // the table file the image came from, for the records
    PagerImage image{};  // what every pager gets, the increased capcodes aside
    std::array<bool, 2> increased{};
    // Questions the operator already said Yes to before the boards started (two enabled
    // capcodes with one value): a board asks them again as its batch opens.
    std::vector<std::string> accepted;
    // A job's pagers: capcode 1 from the job's block, or a list's next row with its whole
    // image; the job and the label in each record.
    std::optional<reg::Job> job;
    // Asked before each pager of a job that asks labels (from the board's thread: the front
    // end asks on its own); nullopt writes nothing.
    std::function<std::optional<std::string>()> label;
    // The station's one board (the window's batch): the station's own port (looked for when
    // none is set) and simulated pager's memory file, as the window's link has them.
    bool sole = false;
};

class BoardRunner {
public:
    struct Listener {
        // The transfer's status line ("Writing Now......", "Verifying.....") and progress bar.
        std::function<void(const std::string& text)> status;
        std::function<void(int value, int maximum)> progress;
        // The returned pager's question (returned_pager_question), from the board's thread:
        // true to write over the pager.  The board waits for the answer; none answers No.
        std::function<bool(const std::string& question)> ask;
        // A pager asked for by write() has ended, whatever became of it: `failure` is the
        // first thing said against it (empty for a verified pager), `count_reached` when the
        // run's count left it unwritten, `declined` when the operator would not write over
        // the pager there (nothing was sent).
        std::function<void(const std::string& failure, bool count_reached, bool declined)> done;
        // Optional, for a front end that shows more than done's words (the window's batch on
        // its one board), from the board's thread:
        // - the questions of the checks on the pager ("The program data is empty !"): asked
        //   through this (the board waits for the answer) instead of being answered No;
        std::function<bool(const std::string& question)> ask_check;
        // - each message the pager's transfer gave ("Write error!"), with its icon, kept for
        //   the front end to show once the pager's books are kept;
        std::function<void(const std::string& text, Icon icon)> said;
        // - what the register said on the way (capcodes passed over);
        std::function<void(const std::string& text)> note;
        // - the pager's result, just before done (not told when the board could not be set up);
        std::function<void(const pipeline::PagerResult& result)> ended;
        // - preview()'s answer: the capcodes the next pager would get (image slots 0 and 1).
        std::function<void(std::uint32_t capcode1, std::uint32_t capcode2)> next;
    };

    BoardRunner(GangLedger& ledger, BoardSetup setup, Listener listener);
    // Waits for the pager in progress, then ends the board's thread.
    ~BoardRunner();
    BoardRunner(const BoardRunner&) = delete;
    BoardRunner& operator=(const BoardRunner&) = delete;

    // One pager on this board; false (nothing done) while the board is busy with one.
    bool write();
    // The capcodes the next pager would get, as the register has them now, told through the
    // listener's next (and what was passed over through note); nothing is taken.  False
    // (nothing done) while the board is busy.
    bool preview();
    bool busy() const;
    const std::string& board() const { return setup_.board; }

private:
    class BoardOperator;
    class BoardFrontEnd;
    struct Parts;

    void run();
    // The board's link and register; empty on success, else what went wrong.
    std::string set_up();
    // Sets failure_, count_reached_ and declined_ (the board's thread's own).
    void one_pager();
    // The next pager's capcodes (slots 0 and 1 of the image returned).
    PagerImage preview_pager();

    GangLedger& ledger_;
    BoardSetup setup_;
    Listener listener_;
    std::unique_ptr<BoardOperator> op_;
    std::unique_ptr<BoardFrontEnd> front_;
    std::unique_ptr<Parts> parts_;
    std::string failure_;
    bool count_reached_ = false;
    bool declined_ = false;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool requested_ = false;
    bool previewing_ = false;  // the request is preview()'s
    bool busy_ = false;
    bool quit_ = false;
    std::thread thread_;
};

// --simulate=MEMFILE with several boards: board k (from 0) keeps its pager in MEMFILE.k+1.
std::string board_memfile(const std::string& memfile, std::size_t k);

}  // namespace qrv47::station
