#include "cli/batch_front_end.h"

#include <iostream>

#include "common/text_check.h"

namespace qrv47::cli {

bool CliFrontEnd::ask(const pipeline::Question& question) {
    if (op_.ask_yes_no(question.text(), Icon::Question)) return true;
    switch (question.kind) {
        case pipeline::Question::Kind::ReturnedPager:
            op_.line("Nothing was written over that pager (--yes writes over it).");
            break;
    }
    return false;
}

std::optional<std::string> CliFrontEnd::label() {
    std::string label;
    for (;;) {
        op_.line("Label of the next pager (scan or type it, then Enter)");
        if (!std::getline(labels_, label)) return std::nullopt;
        if (!label.empty() && label.back() == '\r') label.pop_back();
        if (auto why = text_refusal("the label", label)) {
            op_.message(*why + "; scan or type it again", Icon::Warning);
            continue;
        }
        if (!label.empty()) return label;
    }
}

void CliFrontEnd::pager_starting() {
    first_shown_ = op_.shown().size();
    op_.clear_status();
}

std::vector<station::ShownText> CliFrontEnd::shown() const {
    std::vector<station::ShownText> out;
    for (std::size_t i = first_shown_; i < op_.shown().size(); ++i)
        out.push_back({op_.shown()[i].text, op_.shown()[i].question, op_.shown()[i].answer});
    return out;
}

void CliFrontEnd::tell_error(const std::string& text) {
    op_.message(text, Icon::Error);
}

}  // namespace qrv47::cli
