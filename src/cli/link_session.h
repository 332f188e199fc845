#pragma once
// The programmer the Pager commands of one qrv47ctl run talk to, set up as the window sets
// its link up at start-up, and handed to the editor as its programming operations.

#include <memory>
#include <string>

#include "cli/cli_operator.h"
#include "cli/link_backend.h"
#include "common/link_type.h"
#include "editor/editor.h"
#include "programming/operations.h"

namespace qrv47::cli {

struct LinkOptions {
    LinkType link = kBuildLinkType;
    // A /dev/parportN, or the one serial device to try; empty: look for the board.
    std::string port;
    bool simulate = false;
    // Simulated pager: its 2048 bytes are loaded from here when the file exists, and saved
    // back after the command.  Empty: a factory-fresh pager that lives for one run.
    std::string memfile;
    bool trace = false;
};

class LinkSession {
public:
    LinkSession(editor::Editor& ed, CliOperator& op, LinkOptions options);
    ~LinkSession();
    LinkSession(const LinkSession&) = delete;
    LinkSession& operator=(const LinkSession&) = delete;

    // Builds the link (and the simulated pager) and probes for the board.  False, after
    // telling the operator why, when there is nothing to program.
    bool start();
    // Keeps the simulated pager's memory in its file.  False, after telling why, when it
    // could not be saved.
    bool finish();

    ProgrammingOperations& operations() { return *operations_; }

private:
    editor::Editor& ed_;
    CliOperator& op_;
    LinkOptions options_;
    std::unique_ptr<LinkBackend> backend_;
    std::unique_ptr<ProgrammingOperations> operations_;
};

// The simulated pager's memory: MEMFILE when it exists, else a QRV47 as it leaves the factory
// (the default image, the rest of the memory erased).
Status load_simulated_memory(const std::string& memfile, sim::PagerMemory& memory);

}  // namespace qrv47::cli
