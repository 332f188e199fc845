// The Pager menu from a shell: read, write, verify, and diff against the pager.
#include <iostream>

#include "cli/commands.h"
#include "cli/editor_setup.h"
#include "cli/image_diff.h"

namespace qrv47::cli {

LinkType link_of(const Args& a) {
    return a.station.link;
}

station::LinkOptions link_options(const Args& a) {
    return a.station;
}

std::string report_mismatch(station::LinkSession& session, CliOperator& op) {
    const auto& mismatch = session.operations().last_mismatch();
    if (!mismatch) return {};
    const std::string text = mismatch_text(*mismatch);
    op.line(text);
    return text;
}

int cmd_read(const Args& a, CliOperator& op) {
    auto ed = start_editor(op, link_of(a));
    CliLinkSession session(*ed, op, link_options(a));
    if (!session.start()) return kFailed;
    ed->pager_read();
    const bool read = !ed->transfer.operation_failed;
    const bool kept = session.finish();
    if (!read || !kept) return kFailed;
    return save_table_as(*ed, a.operands[0]) ? kOk : kFailed;
}

namespace {
// Write and Verify differ only in the Pager command they run on the opened table.
int run_on_table(const Args& a, CliOperator& op, void (editor::Editor::*command)()) {
    auto ed = start_editor(op, link_of(a));
    if (!open_table(*ed, a.operands[0])) return kFailed;
    CliLinkSession session(*ed, op, link_options(a));
    if (!session.start()) return kFailed;
    ((*ed).*command)();
    report_mismatch(session, op);
    const bool done = !ed->transfer.operation_failed;
    return session.finish() && done ? kOk : kFailed;
}
}  // namespace

int cmd_write(const Args& a, CliOperator& op) {
    return run_on_table(a, op, &editor::Editor::pager_write);
}

int cmd_verify(const Args& a, CliOperator& op) {
    return run_on_table(a, op, &editor::Editor::pager_verify);
}

int cmd_diff_pager(const Args& a, CliOperator& op) {
    // As in the window: the file opened, then Pager>Read into the editor, which is never saved.
    auto ed = start_editor(op, link_of(a));
    if (!open_table(*ed, a.operands[0])) return kUsage;
    const Snapshot file = snapshot(*ed);
    CliLinkSession session(*ed, op, link_options(a));
    if (!session.start()) return kUsage;
    ed->pager_read();
    const bool read = !ed->transfer.operation_failed;
    if (!session.finish() || !read) return kUsage;
    return print_diff(diff_lines(file, snapshot(*ed)));
}

}  // namespace qrv47::cli
