// The Pager menu from a shell: read, verify, and diff against the pager (write has a file of
// its own).
#include <cctype>
#include <iostream>

#include "cli/commands.h"
#include "cli/editor_setup.h"
#include "cli/image_diff.h"
#include "cli/register_setup.h"
#include "cli/replace_question.h"
#include "image/capcode.h"
#include "station/pager_backup.h"
#include "station/production_job.h"
#include "station/verify_report.h"
#include "tablefile/table_file.h"

namespace qrv47::cli {

LinkType link_of(const Args& a) {
    return a.station.link;
}

station::LinkOptions link_options(const Args& a) {
    return a.station;
}

// Verbose lines are forwarded only above verbosity zero; the lambda holds op by reference, so op
// must outlive the session.
void set_up_session(CliLinkSession& session, const Args& a, CliOperator& op) {
    session.set_dry_run(a.dry_run);
    if (op.verbosity() > 0) session.set_verbose([&op](const std::string& l) { op.verbose(l); });
}

// Each failure line goes to the operator and into one text joined by "; ", e.g. lines A and B give
// "A; B"; no lines give an empty text.
std::string report_mismatch(station::LinkSession& session, CliOperator& op) {
    const station::VerifyFailure failure = station::describe_verify_failure(session.operations());
    std::string text;
    for (const std::string& l : failure.lines) {
        op.line(l);
        text += (text.empty() ? "" : "; ") + l;
    }
    return text;
}

bool backup_folder_ready(const Args& a, CliOperator& op) {
    if (a.station.backup_dir.empty()) return true;
    if (Status s = station::check_backup_folder(a.station.backup_dir); !s) {
        std::string text = s.message() + "; nothing was written.";
        // The appended suffix keeps the text non-empty, so text[0] always exists when its first
        // letter is raised to a capital.
        text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
        op.message(text, Icon::Error);
        return false;
    }
    return true;
}

// The capcodes shown are slots 0 and 1 of the image the dry run would have written.
std::string dry_run_write_text(const station::LinkSession& session, const std::string& file) {
    const PagerImage& image = session.dry_run_image();
    auto capcode = [&](int slot) {
        char text[16];
        // %07u pads to at least seven digits, e.g. capcode 1234 prints as 0001234.
        std::snprintf(text, sizeof text, "%07u",
                      static_cast<unsigned>(read_capcode_value(image, slot)));
        return std::string(text);
    };
    std::string text = "Dry run: the pager on " + session.port_name() + " (" + session.link_name() +
                       ") passed its checks; would write " + file + " (1024 bytes, capcode 1 " +
                       capcode(0) + ", capcode 2 " + capcode(1) + ") and verify it";
    if (!session.options().backup_dir.empty())
        text += ", after saving the pager into " + session.options().backup_dir;
    return text + ". Nothing was written.";
}

int cmd_read(const Args& a, CliOperator& op) {
    const std::string& file = a.operands[0];
    // Judged and asked before the transfer, not after it: a file that cannot take the table,
    // a No, or no one to ask costs no read.
    const bool exists = file_exists(file);
    if (!may_write(file, station::OutputKind::Table, op, "nothing was read")) return kFailed;
    // may_write has already accepted replacing the file, so the editor's own overwrite question is
    // answered Yes ahead of time.
    if (exists) op.answer_next(editor::kQuestionOverwriteFile, true);
    auto ed = start_editor(op, link_of(a));
    CliLinkSession session(*ed, op, link_options(a));
    set_up_session(session, a, op);
    if (!session.start()) return kFailed;
    // "Read success!" is said once the table is saved: a read whose file fails is no success.
    op.hold_success();
    ed->pager_read();
    if (a.dry_run) {
        op.release_success(true);
        const bool reached = session.dry_run_stop().has_value();
        if (reached)
            op.info("Dry run: the pager on " + session.port_name() + " (" + session.link_name() +
                    ") is a QRV47; would read it into " + file + ". Nothing was read.");
        // finish is evaluated before reached, so it runs whether or not the dry run reached its
        // stop.
        return session.finish() && reached ? kOk : kFailed;
    }
    // operation_failed is read before finish runs; a failed transfer or a failed finish both end
    // with the held success released and kFailed.
    const bool read = !ed->transfer.operation_failed;
    const bool kept = session.finish();
    if (!read || !kept) {
        op.release_success(true);
        return kFailed;
    }
    // A real pager that holds an in-doubt capcode settles it (a simulated one proves nothing).
    if (!a.station.simulate) settle_by_reading(a, ed->image, op);
    const bool saved = save_table_as(*ed, file);
    op.release_success(saved);
    if (!saved)
        op.message("The pager was read, but " + file + " could not be saved; nothing was kept.",
                   Icon::Error);
    return saved ? kOk : kFailed;
}

// A dry run rehearses, and so does a simulated pager when no register location is configured.
bool register_rehearsal(const Args& a) {
    return a.dry_run || (a.station.simulate && a.station.register_location.empty());
}

bool open_configuration(editor::Editor& ed, const std::string& path) {
    PagerImage image{};
    // A file the table reader rejects as WrongModel is tried as a job configuration; any other
    // outcome, or a configuration that cannot be read, goes to open_table and its own checks.
    if (read_table_file(path).outcome == TableRead::WrongModel &&
        station::read_job_configuration(path, image)) {
        ed.take_image(image);
        ed.state.current_file = path;  // named in the pager's record
        return true;
    }
    return open_table(ed, path);
}

int cmd_verify(const Args& a, CliOperator& op) {
    auto ed = start_editor(op, link_of(a));
    if (!open_configuration(*ed, a.operands[0])) return kFailed;
    CliLinkSession session(*ed, op, link_options(a));
    set_up_session(session, a, op);
    if (!session.start()) return kFailed;
    session.forget_last_transfer();
    ed->pager_verify();
    if (a.dry_run) {
        const bool reached = session.dry_run_stop().has_value();
        if (reached) op.info(dry_run_write_text(session, a.operands[0]));
        return session.finish() && reached ? kOk : kFailed;
    }
    if (!session.last_backup().empty()) op.info("Backup saved as " + session.last_backup());
    (void)report_mismatch(session, op);
    // The mismatch lines were only shown; done comes from the transfer, and finish is evaluated
    // first below, so it runs even after a failed verify.
    const bool done = !ed->transfer.operation_failed;
    return session.finish() && done ? kOk : kFailed;
}

// Every failure here, whether the file, the link or the read, exits with kUsage; otherwise
// print_diff's result is the exit code.
int cmd_diff_pager(const Args& a, CliOperator& op) {
    // As in the window: the file opened, then Pager>Read into the editor, which is never saved.
    auto ed = start_editor(op, link_of(a));
    if (!open_table(*ed, a.operands[0])) return kUsage;
    // Taken before pager_read replaces the editor's image, so the diff sets the file against the
    // pager.
    const Snapshot file = snapshot(*ed);
    CliLinkSession session(*ed, op, link_options(a));
    set_up_session(session, a, op);
    if (!session.start()) return kUsage;
    ed->pager_read();
    const bool read = !ed->transfer.operation_failed;
    if (!session.finish() || !read) return kUsage;
    return print_diff(diff_lines(file, snapshot(*ed)));
}

}  // namespace qrv47::cli
