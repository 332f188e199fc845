#pragma once
// The programmer one front end talks to, set up as the window sets its link up at start-up,
// and handed to the editor as its programming operations.  qrv47ctl and the window both run
// their Pager commands through it.

#include <memory>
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

    // What the link's waits do between two readings of the clock: the front end calls it
    // from its event pump (it steps a simulated board, or lets the processor rest).
    void pump();

    const LinkOptions& options() const { return options_; }
    ProgrammingOperations& operations() { return *operations_; }
    // The simulated pager's memory as it is now; null for real hardware.
    const sim::PagerMemory* simulated_memory() const;

private:
    editor::Editor& ed_;
    Operator& op_;
    LinkOptions options_;
    LineSink trace_;
    std::unique_ptr<LinkBackend> backend_;
    std::unique_ptr<ProgrammingOperations> operations_;
};

}  // namespace qrv47::station
