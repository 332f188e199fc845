#pragma once
// The operator of the command-line tool: messages become lines on standard error, questions
// are answered by --yes / --no, asked on the terminal, or answered No without one.

#include <optional>

#include "common/operator.h"

namespace qrv47::cli {

class CliOperator : public Operator {
public:
    // `preset`: the answer to every question (--yes / --no); nullopt to ask.
    explicit CliOperator(std::optional<bool> preset) : preset_(preset) {}

    void message(const std::string& text, Icon icon) override;
    bool ask_yes_no(const std::string& text, Icon icon) override;
    // The tool names every file on its command line; a dialog is never shown.
    std::optional<std::string> choose_open_file(const FileDialogRequest&) override {
        return std::nullopt;
    }
    std::optional<std::string> choose_save_file(const FileDialogRequest&) override {
        return std::nullopt;
    }

    // Whether anything was reported with an error or warning icon.
    bool reported_problem() const { return reported_problem_; }
    int messages() const { return messages_; }

private:
    std::optional<bool> preset_;
    bool reported_problem_ = false;
    int messages_ = 0;
};

// Messages carry CR LF line breaks for the window's boxes; a terminal line wants spaces.
std::string one_line(const std::string& text);

}  // namespace qrv47::cli
