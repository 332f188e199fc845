#pragma once
// A batch's pager run (pipeline::PagerRun) as qrv47ctl drives it: questions asked on the
// terminal (or answered by --yes / --no), labels read from standard input, and what was said
// about a pager taken from the operator's lines.

#include <cstddef>
#include <iostream>

#include "cli/cli_operator.h"
#include "pipeline/front_end.h"

namespace qrv47::cli {

class CliFrontEnd : public pipeline::FrontEnd {
public:
    // Labels are read from `labels`: standard input, where a scanner types them.
    explicit CliFrontEnd(CliOperator& op, std::istream& labels = std::cin)
        : op_(op), labels_(labels) {}

    bool ask(const pipeline::Question& question) override;
    // An empty line is asked again, and so is a label the register could not keep (not UTF-8,
    // a control character), with why; nullopt at the end of the input.
    std::optional<std::string> label() override;
    void note(const std::string& text) override { op_.info(text); }
    void pager_starting() override;
    std::vector<station::ShownText> shown() const override;
    void tell_error(const std::string& text) override;

private:
    CliOperator& op_;
    std::istream& labels_;
    std::size_t first_shown_ = 0;
};

}  // namespace qrv47::cli
