#pragma once
// The operator of the command-line tool: messages become lines on standard error, questions
// are answered by --yes / --no, asked on the terminal, or answered No without one.  The
// programming dialog's progress becomes a bar on standard error when that is a terminal.

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/operator.h"

namespace qrv47::cli {

class CliOperator : public Operator {
public:
    // `preset`: the answer to every question (--yes / --no); nullopt to ask.
    explicit CliOperator(std::optional<bool> preset);

    // --force: the checks on the pager (empty, not a QRV47, GP / Non GP) are answered Yes;
    // without it --yes leaves them No, since --yes is for questions about files.
    void set_force(bool force) { force_ = force; }
    // -1 (-q): only problems are printed; 1 (-v): verbose() lines too.
    void set_verbosity(int verbosity);
    int verbosity() const { return verbosity_; }

    void message(const std::string& text, Icon icon) override;
    bool ask_yes_no(const std::string& text, Icon icon) override;
    // One of a write's checks on the pager (empty, not a QRV47, GP / Non GP): --yes leaves it
    // No, --force answers Yes.
    bool ask_pager_check(const std::string& text, Icon icon);
    // The tool names every file on its command line; a dialog is never shown.
    std::optional<std::string> choose_open_file(const FileDialogRequest&) override {
        return std::nullopt;
    }
    std::optional<std::string> choose_save_file(const FileDialogRequest&) override {
        return std::nullopt;
    }
    void pump_events() override {
        if (on_pump) on_pump();
    }
    void progress_setup(int maximum, Rgb bar_colour) override;
    void progress_value(int value) override;
    void transfer_status(const std::string& text) override;

    // What the link's waits do between their readings of the clock: step a simulated board,
    // or let the processor rest while real hardware takes its time.
    std::function<void()> on_pump;

    // The next time `question` is asked it is answered `yes` without a word: it was asked
    // already, before a transfer, so the answer is not lost to a second asking.
    void answer_next(const std::string& question, bool yes) { answered_ = {question, yes}; }

    // Whether the questions are answered by --yes on the command line, not by a person.
    bool yes_preset() const { return preset_ == true; }

    // A line of the tool's own (trace, details of a failure), kept apart from the bar.
    void line(const std::string& text);
    // A line that reports progress or success: left out with -q.
    void info(const std::string& text);
    // What is tried (ports, addresses, answers): only with -v.
    void verbose(const std::string& text);

    // While false, messages are kept (shown()) but not printed: a command that reports them
    // itself, with the field they concern, turns printing off around its edits.
    void set_echo(bool echo) { echo_ = echo; }
    // A success that is not one yet ("Read success!" before its table is saved) is kept back
    // until release_success(): printed when what it waited for succeeded, dropped otherwise.
    void hold_success() { hold_success_ = true; }
    void release_success(bool print);
    // The file the command is working on: messages and questions that do not name it are
    // printed under its name ("site.tbl: This file is not exit!").  Empty for none.
    void set_subject(std::string file) { subject_ = std::move(file); }
    // One board of several programming at once: every line starts with the board's name, no
    // progress bar is drawn, and the lines of all boards go out one whole line at a time.
    void set_board(std::string name, std::mutex* output) {
        board_ = std::move(name);
        output_ = output;
        bar_ = false;
    }
    // A message or question as printed: under the subject's name where it lacks it.
    std::string printed(const std::string& text) const;

    // Everything shown so far, in order, so a command can tell what its events caused.
    struct Shown {
        std::string text;  // as printed: one line
        Icon icon;
        bool question;
        bool answer;  // questions only
    };
    const std::vector<Shown>& shown() const { return shown_; }
    // Messages with a warning or error icon so far: how the window marks a refusal.
    int problems() const { return problems_; }
    // The status line of the last transfer ("Writing Now.......", "Verifying Now.....").
    const std::string& status() const { return status_; }
    void clear_status() { status_.clear(); }

private:
    void clear_bar();
    // One whole line on standard error (with the board's name when there is one).
    void emit(const std::string& text);
    // `shown`: the question as printed; `pager_check`: one of the checks on the pager.
    bool answer(const std::string& shown, bool pager_check);
    bool ask(const std::string& text, Icon icon, bool pager_check);

    std::optional<bool> preset_;
    bool force_ = false;
    bool hold_success_ = false;
    std::vector<std::string> held_;
    std::optional<std::pair<std::string, bool>> answered_;
    int verbosity_ = 0;
    std::vector<Shown> shown_;
    int problems_ = 0;
    bool echo_ = true;
    std::string subject_;
    std::string status_;
    std::string board_;
    std::mutex* output_ = nullptr;
    bool bar_ = false;
    bool bar_drawn_ = false;
    int bar_maximum_ = 0;
    int bar_percent_ = -1;
};

// Messages carry CR LF line breaks for the window's boxes; a terminal line wants spaces.
// Any other control character (from a file name, say) is shown escaped, as \x1B, so text
// from outside never drives the terminal.
std::string one_line(const std::string& text);
// Control characters escaped (\t, \n, \x1B, C1 ones as \u009B ...), bytes that are not
// UTF-8 as \xFF, everything else as it is (station::terminal_text).  Messages, file names and
// every field value a command prints pass through here: a table or a pager's memory may hold
// anything.
std::string terminal_safe(const std::string& text);

int progress_percent(int value, int maximum);
// "Writing Now....... [##########          ]  50%": the bar for `value` of `maximum`, full when
// the value passes the maximum (a whole-image write ends 16 past it).
std::string progress_line(const std::string& status, int value, int maximum, int width = 30);

}  // namespace qrv47::cli
