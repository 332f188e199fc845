/*
 * Applies the shared output rule to a file before a command writes it. Both functions say a
 * refusal as an error, and may_write also asks before it replaces a file of the same kind.
 */
#include "cli/replace_question.h"

#include "editor/editor.h"

namespace qrv47::cli {

namespace {

bool say_refusal(const station::OutputTarget& target, CliOperator& op) {
    if (!target.refused()) return false;
    op.message(station::refusal_text(target), Icon::Error);
    return true;
}

}  // namespace

bool refused_output(const std::string& file, station::OutputKind kind, CliOperator& op) {
    return say_refusal(station::judge_output(file, kind), op);
}

bool may_write(const std::string& file, station::OutputKind kind, CliOperator& op,
               const std::string& nothing_done) {
    const station::OutputTarget target = station::judge_output(file, kind);
    if (say_refusal(target, op)) return false;
    // This passes when the rule needs no question or the operator answers Yes, so only a No
    // reaches the line below.
    if (!target.asks() || op.ask_yes_no(editor::kQuestionOverwriteFile, Icon::Question))
        return true;
    op.line(file + " exists and was not replaced" +
            (nothing_done.empty() ? "" : "; " + nothing_done) + " (--yes replaces it).");
    return false;
}

}  // namespace qrv47::cli
