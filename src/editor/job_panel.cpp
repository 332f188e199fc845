/*
 * View-model for choosing, creating and programming jobs through a JobDesk. refresh() and create()
 * load `lines_` from the desk and keep a selection by job name. open_selected() copies the
 * selected line into `current_`, which write() and the text methods need. After each pager,
 * write() re-reads `current_` from the desk and copies it back over the matching list line. Every
 * outcome reaches the operator through say(), which replaces the single status line and its
 * failure flag.
 */
#include "editor/job_panel.h"
#include "editor/register_search.h"

#include <algorithm>
#include <cctype>

#include "common/text.h"
#include "common/text_check.h"
#include "image/capcode.h"
#include "image/prompt_record.h"

namespace qrv47::editor {

// Each message replaces the last one. The failure flag travels with it, so an earlier red line
// never colours a later one.
void JobPanel::say(std::string text, bool failure) {
    status_ = std::move(text);
    failure_ = failure;
}

void JobPanel::refresh() {
    // The selected job's name is kept so the same job stays selected after the reload. If that job
    // is gone, the first line is selected, or -1 when the list is empty.
    const std::string keep = selected >= 0 && selected < static_cast<int>(lines_.size())
                                 ? lines_[selected].job.name
                                 : std::string();
    std::vector<JobLine> lines;
    // On failure, the old lines and selection stay as they were.
    if (Status s = desk_.jobs(lines); !s) return say(s.message(), true);
    lines_ = std::move(lines);
    selected = lines_.empty() ? -1 : 0;
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].job.name == keep) selected = static_cast<int>(i);
}

void JobPanel::choose_table() {
    // A cancelled dialog leaves the field as typed.
    if (auto file = desk_.choose_table()) form.table = *file;
}

void JobPanel::choose_list() {
    if (auto file = desk_.choose_list()) form.list = *file;
}

void JobPanel::print(JobDesk::Printout what, JobDesk::Destination to) {
    if (selected < 0 || selected >= static_cast<int>(lines_.size()))
        return say("Choose a job first.", true);
    std::string said;
    if (Status s = desk_.print(lines_[selected].job, what, to, said); !s)
        return say(s.message(), true);
    // An empty `said` means the operator cancelled, so the status line keeps what it said before.
    if (!said.empty()) say(said, false);
}

bool JobPanel::preview() {
    // The checks work on a trimmed copy, so the form keeps exactly what the operator typed.
    JobForm f = form;
    f.name = trimmed(f.name);
    f.table = trimmed(f.table);
    f.list = trimmed(f.list);
    preview_.clear();
    if (f.list.empty())
        return say("Choose the customer's list to see how it is read.", true), false;
    if (f.table.empty()) return say("Choose the job's table file.", true), false;
    // A placeholder name lets a list be previewed before the job has a name.
    if (f.name.empty()) f.name = "(new job)";
    std::vector<std::string> said;
    if (Status s = desk_.preview(f, said); !s) return say(s.message(), true), false;
    preview_ = std::move(said);
    // The status line shows the last line of the preview, if there is one.
    say(preview_.empty() ? std::string() : preview_.back(), false);
    return true;
}

bool JobPanel::create() {
    JobForm f = form;
    f.name = trimmed(f.name);
    f.customer = trimmed(f.customer);
    f.table = trimmed(f.table);
    f.list = trimmed(f.list);
    if (f.name.empty()) return say("The job needs a name.", true), false;
    if (auto why = text_refusal({{"the job's name", f.name}, {"the customer", f.customer}}))
        return say(*why + ".", true), false;
    if (f.table.empty()) return say("Choose the job's table file.", true), false;
    const std::string block = trimmed(f.block);
    // A list holds each row's own capcode: a block beside it would be a second plan.
    if (!f.list.empty() && !block.empty())
        return say("Give the job a block size or a list, not both.", true), false;
    // A list carries its own capcodes, so only a block needs a count. The count must parse and
    // must not be zero.
    const auto count = parse_capcode_text(block);
    if (f.list.empty() && (!count || *count == 0))
        return say("The block needs a number of capcodes, 1 to 2097151.", true), false;
    reg::Job job;
    std::vector<std::string> said;
    long long passed = 0;
    // A block size of 0 tells the desk to use the list's rows.
    if (Status s = desk_.create(f, f.list.empty() ? *count : 0, job, said, passed); !s)
        return say(s.message(), true), false;
    passed_over_ += passed;
    std::string text;
    // The desk's lines are joined with single spaces into one status line.
    for (const std::string& line : said) text += (text.empty() ? "" : " ") + line;
    say(text, false);
    // The form is cleared only after the job has been stored.
    form = {};
    // The new job is the one selected.
    selected = -1;
    // The reload below selects the new job by name rather than through refresh(), which would keep
    // the old selection. The creation message is then put back as the status, not in red.
    const std::string keep_status = status_;
    std::vector<JobLine> lines;
    if (Status s = desk_.jobs(lines); !s) return say(s.message(), true), false;
    lines_ = std::move(lines);
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].job.name == job.name) selected = static_cast<int>(i);
    say(keep_status, false);
    return true;
}

bool JobPanel::open_selected() {
    if (selected < 0 || selected >= static_cast<int>(lines_.size()))
        return say("Choose a job first.", true), false;
    const JobLine& line = lines_[selected];
    // A false result means the operator kept the window's configuration. Nothing changes, and
    // nothing is said.
    if (!desk_.load(line.job)) return false;
    current_ = line;
    // A label typed for another job must not carry over to this one.
    label.clear();
    if (!can_write())
        say_used_up();
    else
        say("Job " + line.job.name + ": ready for the next pager.", false);
    return true;
}

void JobPanel::say_used_up() {
    // `rows` of 0 means a block, and a block used up is always said in red.
    if (!current_->rows)
        return say("Every capcode of job " + current_->job.name + "'s block has gone to a pager.",
                   true);
    // A list worked to its end is done, not failed; rows in doubt or at another station are
    // said as such.
    std::string end = current_->list_end;
    if (!end.empty()) end[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(end[0])));
    // Example: a list_end of "all 3 rows of job x are done" becomes "All 3 rows of job x are
    // done.". The line is red only while some rows are not done.
    say(end.empty() ? "No row of job " + current_->job.name + " is left to program." : end + ".",
        current_->done < current_->rows);
}

bool JobPanel::write() {
    if (!current_) return say("Choose a job first.", true), false;
    if (!can_write()) return say_used_up(), false;
    const std::string unit = trimmed(label);
    if (label_asked() && unit.empty())
        return say("Type or scan the pager's label first.", true), false;
    // Said here, before anything is taken for the pager; the label stays to be mended.
    if (auto why = text_refusal("the label", unit); why && label_asked())
        return say(*why + ".", true), false;
    // This pager's own end, not the register's counts, which other stations move too.
    JobDesk::Pager pager = JobDesk::Pager::None;
    // The label goes to the desk only when the job asks for one. `pager` reports this write alone.
    const bool go_on = desk_.write(current_->job, label_asked() ? unit : std::string(), pager);
    // This re-reads the current job's counts. The list line with the same id is then overwritten
    // so the list matches.
    if (Status s = desk_.progress(*current_); !s) return say(s.message(), true), false;
    for (JobLine& l : lines_)
        if (l.job.id == current_->job.id) l = *current_;
    switch (pager) {
        case JobDesk::Pager::Verified:
            say(desk_.rehearsal()
                    ? "Simulated: the pager verified and was not recorded; the counts stay as "
                      "the register holds them."
                    : "The pager verified" +
                          (unit.empty() || !label_asked() ? "" : " (label " + unit + ")") + ".",
                false);
            // The label is cleared only after a verified pager. After a failure it stays for the
            // retry.
            label.clear();
            break;
        case JobDesk::Pager::Failed:
            // The pager's own box said what failed; the label stays for its retry.
            say("The pager failed; seat it again and press Write to retry.", true);
            break;
        case JobDesk::Pager::None:
            say("No pager was written.", true);
            break;
    }
    // The list's last row: its end said at once, not at a Write that writes nothing.
    if (pager == JobDesk::Pager::Verified && current_->rows && !can_write() && !desk_.rehearsal()) {
        const std::string verified = status_;
        say_used_up();
        // The verified message and the used-up message are joined into one line, coloured as
        // say_used_up() chose.
        say(verified + " " + status_, failure_);
    }
    // A red message already said explains the stop, so the generic line is used only when nothing
    // red was said.
    if (!go_on && !failure_) say("The job's run stopped.", true);
    return go_on;
}

std::string JobPanel::next_text() const {
    if (!current_) return {};
    // A pending retry takes its capcode back before the next free one.
    const std::uint32_t capcode1 = current_->retry ? current_->retry : current_->next;
    if (current_->rows && !current_->next_row) return "No row of the list is left.";
    if (!capcode1) return "No capcode of the job is left.";
    // A list's pager receives its row's image; a block's, the job's table.
    PagerImage image{};
    const std::string& data =
        current_->next_image.empty() ? current_->job.table_data : current_->next_image;
    // Up to image.size() bytes of the row's image, or the table if there is none, are copied in.
    // The rest stays zero from the value-initialised PagerImage.
    std::copy_n(data.begin(), std::min(data.size(), image.size()), image.begin());
    std::string text = "Next pager: " +
                       (current_->rows ? "row " + std::to_string(current_->next_row) + ", " : "") +
                       "capcode 1 " + format_capcode(capcode1) +
                       (current_->retry ? " (the failed pager's retry)" : "");
    // The second capcode is shown only when the image enables it.
    if (capcode_enabled(image, 1))
        text += ", capcode 2 " + format_capcode(read_capcode_value(image, 1));
    const std::string logo = trimmed(prompt_display_text(image, prompts()[0].address));
    // Example: a logo of "WARD 7" shows as `logo "WARD 7"`, and a blank logo shows as "(none)".
    text += ", logo " + (logo.empty() ? std::string("(none)") : "\"" + logo + "\"");
    return text;
}

std::string JobPanel::counts_text() const {
    if (!current_) return {};
    return "Done: " + std::to_string(current_->done) +
           "   Failed: " + std::to_string(current_->failed) +
           "   Left: " + std::to_string(current_->left);
}

}  // namespace qrv47::editor
