#pragma once
// The programming register around the editor's Pager>Write, as the window keeps it (qrv47ctl
// keeps the same records from its own commands):
//   - before a batch pager the capcodes the batch increases are taken (the first ones no other
//     pager holds), and the batch dialog shows them before its Write is pressed;
//   - a single write of a capcode the register holds as another pager's is asked about first;
//   - every pager written is recorded once its write has ended.
// A rehearsal (--simulate) reads the register and never writes it, nor creates it.  A register
// that cannot be opened is said once, tried again before every pager, and no pager is written
// while it fails.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/operator.h"
#include "editor/editor.h"
#include "register/register.h"
#include "station/link_session.h"
#include "station/pager_outcome.h"
#include "station/register_batch.h"

namespace qrv47::station {

// What one pager's ended write leaves for its record (the outcome as classify_pager says).
PagerFacts facts_of(const editor::Editor& ed, LinkSession& session, const PagerOutcome& outcome);

class PagerRegister {
public:
    struct Setup {
        std::string option;  // --register, empty for the station's own
        std::string folder;  // the program folder
        bool rehearsal = false;
        std::string program;  // for the records: "qrv47"
        std::string version;
    };
    PagerRegister(Operator& op, Setup setup);

    // At start-up: a register that cannot be opened is said here.
    void open();
    // The batch dialog is about to show the next pager's capcodes: the increased ones move
    // past capcodes already programmed, and the operator is told so (once for each run of
    // capcodes passed over; it costs no keypress on the pagers after it).
    void show_next(editor::Editor& ed);
    // Before the write.  False, after telling the operator, when no pager may be written:
    // the register cannot be used, or (a single write) the operator declines writing a
    // capcode another pager has.
    bool before(editor::Editor& ed);
    // The pager's write has ended: its record.  False, after telling the operator, when the
    // register could not take it (a batch stops).
    bool after(const editor::Editor& ed, LinkSession& session, const PagerOutcome& outcome,
               const LogContext& log);
    // before() succeeded but the pager is not written: its capcodes go back.
    void abandon();

    const reg::Register* opened() const { return reg_.get(); }

    // Told true while a register call runs on its own thread and the window pumps its events
    // (the window refuses Pager commands meanwhile), false when it has returned.
    std::function<void(bool)> waiting;

private:
    // Opens the register when it is not yet; false (said) when it cannot be.
    bool usable(const std::string& consequence);
    // Runs `work` (register calls only) off the window's thread; see off_thread.h.
    template <typename F>
    auto call(F&& work) -> decltype(work());
    // A register call failed: the connection may be gone (a server restarted, a dropped
    // link), so the register is opened again before the next pager rather than refusing
    // every write until the window is restarted.
    void forget();
    // Ends the pager's reservations bookkeeping (its releases run off the window's thread).
    void drop_batch();

    Operator& op_;
    Setup setup_;
    std::unique_ptr<reg::Register> reg_;
    bool absent_ = false;  // a rehearsal's register that does not exist: it holds nothing
    std::optional<BatchRegister> batch_;
    bool batch_pager_ = false;
    PagerImage writing_{};  // the editor's image as the write began
};

}  // namespace qrv47::station
