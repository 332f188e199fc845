/*
 * Adapts a pager run's front-end calls to the command-line operator. ask refuses a held-capcode
 * question outright when --yes was preset; otherwise it asks the operator and, on a No, says what
 * was left unwritten. label reads lines until one is non-empty and passes text_refusal.
 * pager_starting marks how many operator lines already exist, so shown() returns only the lines
 * added for the current pager; it must run before each pager for shown() to be per pager.
 */
#include "cli/batch_front_end.h"

#include <iostream>

#include "common/text_check.h"

namespace qrv47::cli {

namespace {

// A script's --yes is meant for its files: one capcode in two pagers takes a person's Yes, or
// the shop's word that it is shared (a group capcode), never a script's.
std::string held_refusal(const pipeline::Question& question) {
    // Only the text before the first CR LF is kept at 25; with no CR LF, find gives npos and
    // substr keeps the whole text.
    const std::string text = question.text();
    std::string why;
    for (const reg::CapcodeUse& use : question.uses) {
        const std::string c = std::to_string(use.capcode);
        why = use.pager ? "a capcode meant for several pagers is declared a group capcode first "
                          "(qrv47ctl register group add " +
                              c + ")"
                        : "settle it first (qrv47ctl register settle " + c +
                              " programmed|not-programmed)";
    }
    return text.substr(0, text.find("\r\n")) +
           " --yes does not write it into another pager: " + why +
           ", or answer the question at a terminal. Nothing was written.";
}

}  // namespace

bool CliFrontEnd::ask(const pipeline::Question& question) {
    using Kind = pipeline::Question::Kind;
    // A refusal goes through message with Icon::Error, so it counts in the operator's problems.
    if (question.kind == Kind::CapcodeHeld && op_.yes_preset()) {
        op_.message(held_refusal(question), Icon::Error);
        return false;
    }
    if (op_.ask_yes_no(question.text(), Icon::Question)) return true;
    // Any other kind adds no line after a No.
    switch (question.kind) {
        case Kind::ReturnedPager:
            op_.line("Nothing was written over that pager (--yes writes over it).");
            break;
        case Kind::CapcodeHeld:
            op_.line("Nothing was written (--yes writes it).");
            break;
    }
    return false;
}

std::optional<std::string> CliFrontEnd::label() {
    std::string label;
    for (;;) {
        op_.line("Label of the next pager (scan or type it, then Enter)");
        // End of input returns nullopt instead of prompting again.
        if (!std::getline(std::cin, label)) return std::nullopt;
        // Strips the CR of a CR LF line ending, so a scanner sending "A12\r\n" yields "A12".
        if (!label.empty() && label.back() == '\r') label.pop_back();
        if (auto why = text_refusal("the label", label)) {
            op_.message(*why + "; scan or type it again", Icon::Warning);
            continue;
        }
        // An empty line, possibly empty only after the CR was stripped, prompts again.
        if (!label.empty()) return label;
    }
}

void CliFrontEnd::pager_starting() {
    // The index into the operator's shown list where this pager's lines begin.
    first_shown_ = op_.shown().size();
    // Keeps the previous pager's transfer status from being read as this pager's.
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
