#include "cli/cli_operator.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "programming/operations.h"
#include "station/output_text.h"

namespace qrv47::cli {

std::string terminal_safe(const std::string& text) {
    return station::terminal_text(text);
}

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
    return terminal_safe(out);
}

int progress_percent(int value, int maximum) {
    if (maximum <= 0 || value >= maximum) return 100;
    return value <= 0 ? 0 : value * 100 / maximum;
}

std::string progress_line(const std::string& status, int value, int maximum, int width) {
    const int percent = progress_percent(value, maximum);
    const int filled = width * percent / 100;
    std::string bar = status.empty() ? std::string() : status + " ";
    bar += "[" + std::string(filled, '#') + std::string(width - filled, ' ') + "] ";
    const std::string number = std::to_string(percent);
    return bar + std::string(3 - number.size(), ' ') + number + "%";
}

CliOperator::CliOperator(std::optional<bool> preset)
    : preset_(preset), bar_(::isatty(STDERR_FILENO) == 1) {}

void CliOperator::clear_bar() {
    if (!bar_drawn_) return;
    std::cerr << "\r\033[K" << std::flush;
    bar_drawn_ = false;
    bar_percent_ = -1;
}

void CliOperator::set_verbosity(int verbosity) {
    verbosity_ = verbosity;
    if (verbosity_ < 0) bar_ = false;
}

void CliOperator::line(const std::string& text) {
    clear_bar();
    emit(terminal_safe(text));
}

void CliOperator::emit(const std::string& text) {
    if (!output_) {
        std::cerr << text << '\n';
        return;
    }
    std::lock_guard<std::mutex> lock(*output_);
    std::cerr << board_ << ": " << text << std::endl;
}

void CliOperator::info(const std::string& text) {
    if (verbosity_ >= 0) line(text);
}

void CliOperator::verbose(const std::string& text) {
    if (verbosity_ > 0) line(text);
}

void CliOperator::message(const std::string& text, Icon icon) {
    if (icon == Icon::Warning || icon == Icon::Error) ++problems_;
    const std::string shown = one_line(text);
    shown_.push_back({shown, icon, false, false});
    if (!echo_) return;
    // -q: the messages that only report success stay quiet; every problem is printed.
    const bool success =
        icon == Icon::Information || text == kReadSuccess || text == kVerifySuccess;
    if (verbosity_ < 0 && success) return;
    if (hold_success_ && success) {
        held_.push_back(shown);
        return;
    }
    clear_bar();
    emit(printed(shown));
    std::cerr << std::flush;
}

void CliOperator::release_success(bool print) {
    hold_success_ = false;
    std::vector<std::string> held;
    held.swap(held_);
    if (!print) return;
    for (const std::string& text : held) {
        clear_bar();
        emit(printed(text));
    }
    std::cerr << std::flush;
}

bool CliOperator::ask_yes_no(const std::string& text, Icon icon) {
    return ask(text, icon, false);
}

bool CliOperator::ask_pager_check(const std::string& text, Icon icon) {
    return ask(text, icon, true);
}

bool CliOperator::ask(const std::string& text, Icon icon, bool pager_check) {
    const std::string question = one_line(text);
    if (answered_ && answered_->first == text) {
        const bool yes = answered_->second;
        answered_.reset();
        shown_.push_back({question, icon, true, yes});
        return yes;
    }
    clear_bar();
    const bool yes = answer(printed(question), pager_check);
    shown_.push_back({question, icon, true, yes});
    return yes;
}

std::string CliOperator::printed(const std::string& text) const {
    // The text is already shown escaped; the name is matched and printed the same way.
    const std::string subject = terminal_safe(subject_);
    if (subject.empty() || text.find(subject) != std::string::npos) return text;
    return subject + ": " + text;
}

bool CliOperator::answer(const std::string& question, bool pager_check) {
    if (pager_check && preset_ != false) {
        if (force_) {
            emit(question + " [y/N] yes (--force)");
            return true;
        }
        if (preset_) {
            // --yes is for files; overwriting a pager that fails its checks takes --force.
            emit(question + " [y/N] no (--force answers Yes)");
            return false;
        }
    }
    if (preset_) {
        // -q: a Yes given on the command line needs no echo; a No ends something, so it shows.
        if (*preset_ && verbosity_ < 0) return true;
        emit(question + " [y/N] " + (*preset_ ? "yes" : "no"));
        return *preset_;
    }
    if (output_) {
        // Several boards share one terminal: nobody could tell which board a reply is for.
        emit(question + " [y/N] no (several boards: answer with --yes or --no)");
        return false;
    }
    if (!::isatty(STDIN_FILENO)) {
        std::cerr << question << " [y/N] no (no terminal to ask)" << std::endl;
        return false;
    }
    std::cerr << question << " [y/N] " << std::flush;
    std::string reply;
    if (!std::getline(std::cin, reply)) return false;
    return reply == "y" || reply == "Y" || reply == "yes" || reply == "Yes" || reply == "YES";
}

void CliOperator::progress_setup(int maximum, Rgb bar_colour) {
    (void)bar_colour;
    bar_maximum_ = maximum;
    bar_percent_ = -1;
    status_.clear();  // a new transfer names itself right after setting its bar up
}

void CliOperator::progress_value(int value) {
    if (!bar_ || status_.empty()) return;
    // Redrawn only when the figure moves: a terminal over a slow line should not slow the bus.
    const int percent = progress_percent(value, bar_maximum_);
    if (percent == bar_percent_) return;
    bar_percent_ = percent;
    bar_drawn_ = true;
    std::cerr << '\r' << progress_line(status_, value, bar_maximum_) << std::flush;
}

void CliOperator::transfer_status(const std::string& text) {
    status_ = text;
    bar_percent_ = -1;  // the next value redraws the bar under its new title
}

}  // namespace qrv47::cli
