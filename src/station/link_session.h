#pragma once
// The programmer one front end talks to, set up as the window sets its link up at start-up,
// and handed to the editor as its programming operations.  qrv47ctl and the window both run
// their Pager commands through it.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/operator.h"
#include "editor/editor.h"
#include "programming/operations.h"
#include "station/link_backend.h"
#include "station/link_options.h"
#include "station/trace_printer.h"

namespace qrv47::station {

class LinkSession {
public:
    // `trace`: where --trace lines go (unused without --trace).
    LinkSession(editor::Editor& ed, Operator& op, LinkOptions options, LineSink trace = {});
    ~LinkSession();
    LinkSession(const LinkSession&) = delete;
    LinkSession& operator=(const LinkSession&) = delete;

    // Builds the link (and the simulated pager) and probes for the board.  False, after
    // telling the operator why, when there is nothing to program.
    bool start();
    // Keeps the simulated pager's memory in its file.  False, after telling why, when it
    // could not be saved.
    bool finish();

    // -v: what the probe tries and where the board answered go to `sink`.
    void set_verbose(LineSink sink) { verbose_ = std::move(sink); }
    // A rehearsal: everything up to the first byte a write or read would move (open, probe,
    // the checks on the pager), then the transfer stops and nothing is changed.
    void set_dry_run(bool dry_run) { dry_run_ = dry_run; }
    // Where a rehearsal stopped, and the image a write would have sent; nothing when the last
    // transfer did not reach that point.
    const std::optional<TransferGate>& dry_run_stop() const { return dry_run_stop_; }
    const PagerImage& dry_run_image() const { return dry_run_image_; }
    // The backup taken before the last write (with --backup); empty when none was.
    const std::string& last_backup() const { return last_backup_; }
    // The image the last write sent (its prompt texts in the pager's codes), once it passed
    // the checks on the pager; nothing when the last transfer wrote nothing.
    const std::optional<PagerImage>& last_written() const { return last_written_; }
    // The register's mark before a write's first byte, after the checks on the pager (and the
    // backup): given the image as it will be sent.  An error keeps the pager unwritten and is
    // told to the operator.
    using WriteClaim = std::function<Status(const PagerImage& image)>;
    void set_write_claim(WriteClaim claim) { write_claim_ = std::move(claim); }
    // A pager that comes back: before the write claim, the pager's capcode slots as it holds
    // them now (read from it) are handed to the check.  False: nothing is written (the check
    // asked the operator, who said No, or told why).  Not on a simulated link.
    using PagerCheck = std::function<bool(const PagerImage& pager)>;
    void set_pager_check(PagerCheck check) { pager_check_ = std::move(check); }
    // The write's checks on the pager ask `asker` by id (kept for every link this session
    // builds); empty: the operator's ask_yes_no.
    void set_check_asker(CheckAsker asker);
    // The last write stopped at the pager check: nothing was sent.
    bool stopped_by_check() const { return stopped_by_check_; }
    // Before the next transfer: neither a rehearsal's stop nor a backup is left from the last.
    void forget_last_transfer() {
        dry_run_stop_.reset();
        last_backup_.clear();
        last_written_.reset();
        stopped_by_check_ = false;
    }

    // Where the board answered ("0x378 /dev/parport0", "/dev/ttyUSB0", "simulated").
    std::string port_name() const;
    // "lpt", "usb", "lpt-simulated", "usb-simulated", for the log.
    std::string link_name() const;

    // What the link's waits do between two readings of the clock: the front end calls it
    // from its event pump (it steps a simulated board, or lets the processor rest).
    void pump();
    // One tick of the window's connection timer (USB link; nothing on the parallel port).
    void connection_check();

    const LinkOptions& options() const { return options_; }
    ProgrammingOperations& operations() { return *operations_; }
    const ProgrammingOperations& operations() const { return *operations_; }
    // The simulated pager's memory as it is now; null for real hardware.
    const sim::PagerMemory* simulated_memory() const;

private:
    bool at_gate(TransferGate gate, const PagerImage& image);
    bool back_up_pager(PagerImage& pager, const PagerImage& written);
    bool check_pager(const PagerImage* backed_up);

    editor::Editor& ed_;
    Operator& op_;
    LinkOptions options_;
    LineSink trace_;
    LineSink verbose_;
    bool dry_run_ = false;
    std::optional<TransferGate> dry_run_stop_;
    PagerImage dry_run_image_{};
    std::string last_backup_;
    std::optional<PagerImage> last_written_;
    WriteClaim write_claim_;
    PagerCheck pager_check_;
    CheckAsker check_asker_;
    bool stopped_by_check_ = false;
    std::unique_ptr<LinkBackend> backend_;
    std::unique_ptr<ProgrammingOperations> operations_;
};

}  // namespace qrv47::station
