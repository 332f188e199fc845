#include "cli/replace_question.h"

#include <sys/stat.h>

#include "editor/editor.h"

namespace qrv47::cli {

bool may_replace(const std::string& file, CliOperator& op) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return true;
    if (op.ask_yes_no(editor::kQuestionOverwriteFile, Icon::Question)) return true;
    op.line(file + " exists and was not replaced (--yes replaces it).");
    return false;
}

}  // namespace qrv47::cli
