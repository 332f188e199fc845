#pragma once
// The station's link session as qrv47ctl runs it: trace lines on standard error beside the
// progress bar, and the link's waits stepped from the operator's event pump.

#include "cli/cli_operator.h"
#include "station/link_session.h"

namespace qrv47::cli {

class CliLinkSession : public station::LinkSession {
public:
    CliLinkSession(editor::Editor& ed, CliOperator& op, station::LinkOptions options)
        : LinkSession(ed, op, std::move(options), [&op](const std::string& l) { op.line(l); }),
          op_(op) {
        op_.on_pump = [this] { pump(); };
        set_check_asker([&op](CheckQuestion, const std::string& text) {
            return op.ask_pager_check(text, Icon::Warning);
        });
    }
    ~CliLinkSession() { op_.on_pump = nullptr; }

private:
    CliOperator& op_;
};

}  // namespace qrv47::cli
