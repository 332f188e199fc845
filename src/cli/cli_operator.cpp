#include "cli/cli_operator.h"

#include <unistd.h>

#include <iostream>
#include <string>

namespace qrv47::cli {

std::string one_line(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            if (!out.empty() && out.back() != ' ') out += ' ';
            continue;
        }
        out += c;
    }
    return out;
}

void CliOperator::message(const std::string& text, Icon icon) {
    ++messages_;
    if (icon == Icon::Warning || icon == Icon::Error) reported_problem_ = true;
    std::cerr << one_line(text) << std::endl;
}

bool CliOperator::ask_yes_no(const std::string& text, Icon icon) {
    (void)icon;
    const std::string question = one_line(text);
    if (preset_) {
        std::cerr << question << " [y/N] " << (*preset_ ? "yes" : "no") << std::endl;
        return *preset_;
    }
    if (!::isatty(STDIN_FILENO)) {
        std::cerr << question << " [y/N] no (no terminal to ask)" << std::endl;
        return false;
    }
    std::cerr << question << " [y/N] " << std::flush;
    std::string answer;
    if (!std::getline(std::cin, answer)) return false;
    return answer == "y" || answer == "Y" || answer == "yes" || answer == "Yes" || answer == "YES";
}

}  // namespace qrv47::cli
