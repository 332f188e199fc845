// The Pager menu (Read, Write, Verify) and the programming dialog around the transfers.
#include "editor/editor.h"
#include "image/addresses.h"
#include "image/capcode.h"
#include "image/frequency.h"
#include "image/pager_charset.h"

namespace qrv47::editor {

namespace {
constexpr int kFirst = 0;
constexpr int kLast = kImageUpperBound;
}  // namespace

void Editor::pager_read() {
    // A read replaces the image: unsaved changes are asked about first.
    if (busy() || !confirm_discard()) return;
    transfer.operation_failed = true;  // until a read has run and succeeded
    pager_command(RequestedOperation::Read);
    if (!transfer.operation_failed) forget_current_file();
}
void Editor::pager_write() {
    pager_command(RequestedOperation::Write);
}
void Editor::pager_verify() {
    pager_command(RequestedOperation::Verify);
}

bool Editor::space_bar() {
    if (busy()) return true;
    if (mode_ != Mode::Write) return false;
    pager_write();
    return true;
}

void Editor::pager_command(RequestedOperation operation) {
    if (busy()) return;
    // Moving the focus away commits the entry being typed.
    focus_background();
    transfer.requested_operation = operation;
    pager_command_running_ = true;
    op_.pump_events();
    pager_command_running_ = false;
    if (state.FrequencyErrorFlag) {
        // The frequency box refused its entry and said so; the command is dropped.
        state.FrequencyErrorFlag = false;
        return;
    }
    if (operation == RequestedOperation::Write && !accept_duplicate_capcodes()) {
        transfer.operation_failed = true;
        return;
    }
    if (operation == RequestedOperation::Write && (state.AutoIncrease1 || state.AutoIncrease2) &&
        !take_batch_table()) {
        transfer.operation_failed = true;
        return;
    }
    if (operation == RequestedOperation::Write && (state.AutoIncrease1 || state.AutoIncrease2) &&
        gang_batch) {
        gang_batch();
        return close_programming_dialog();
    }
    activate_programming_dialog();
}

void Editor::activate_programming_dialog() {
    form2 = ProgrammingDialog{};
    form2.open = true;
    form2.Label2.text = "Pager Program";
    form2.lblAuto1.text = " 1st capcode : ";
    form2.lblAuto2.text = " 2nd capcode : ";
    // The capcode lines, the tally and the confirmation choice belong to batch mode.
    form2.lblAuto1.visible = false;
    form2.lblAuto2.visible = false;
    form2.lblTally.visible = false;
    form2.chkConfirm.visible = false;
    form2.chkConfirm.caption = kConfirmEachCaption;
    form2.chkConfirm.checked = confirm_each_good_pager;
    form2.cmdWrite.visible = false;
    form2.cmdExit.visible = false;
    if (programming_ == nullptr) {
        op_.message("No programmer link is set up.", Icon::Error);
        transfer.operation_failed = true;
        return close_programming_dialog();
    }
    switch (transfer.requested_operation) {
        case RequestedOperation::Read:
            programming_->tbl_readall(kFirst, kLast);
            break;
        case RequestedOperation::Write:
            form2.lblAuto1.visible = state.AutoIncrease1;
            form2.lblAuto2.visible = state.AutoIncrease2;
            if (state.AutoIncrease1 || state.AutoIncrease2) {
                // Batch mode: the dialog stays open, one pager per press of "Write".
                form2.batch = true;
                form2.cmdWrite.visible = true;
                form2.cmdExit.visible = true;
                form2.lblTally.visible = true;
                form2.lblTally.text = tally_text(form2);
                form2.chkConfirm.visible = true;
                batch_capcodes_.start(image, state.AutoIncrease1, state.AutoIncrease2);
                show_next_capcodes();
                return;
            }
            if (bookkeeping_.before && !bookkeeping_.before()) {
                transfer.operation_failed = true;
                break;
            }
            write_and_verify();
            break;
        case RequestedOperation::Verify:
            programming_->tbl_verify(image, kFirst, kLast);
            break;
    }
    close_programming_dialog();
}

void Editor::open_runner_batch() {
    form2 = ProgrammingDialog{};
    form2.open = true;
    form2.batch = true;
    form2.Label2.text = "Pager Program";
    form2.lblAuto1.visible = state.AutoIncrease1;
    form2.lblAuto2.visible = state.AutoIncrease2;
    form2.chkConfirm.caption = kConfirmEachCaption;
    form2.chkConfirm.checked = confirm_each_good_pager;
    form2.lblTally.text = tally_text(form2);
    form2.cmdWrite.enabled = false;
    form2.cmdExit.enabled = false;
    show_capcode_lines();
}

void Editor::runner_capcodes(std::uint32_t capcode1, std::uint32_t capcode2) {
    if (!form2.open) return;
    const std::uint32_t next[2] = {capcode1, capcode2};
    const bool increased[2] = {state.AutoIncrease1, state.AutoIncrease2};
    for (int slot = 0; slot < 2; ++slot)
        if (increased[slot] && next[slot] != read_capcode_value(image, slot))
            store_capcode(image, slot, next[slot]);
    read_capcode();
    show_capcode_lines();
    form2.cmdWrite.enabled = true;
    form2.cmdExit.enabled = true;
    form2.chkConfirm.enabled = true;
}

void Editor::runner_pager_started() {
    form2.Label1.text.clear();
    form2.Label1.colour = Rgb{};
    form2.PB1.value = 0;
    form2.cmdWrite.enabled = false;
    form2.cmdExit.enabled = false;
    form2.chkConfirm.enabled = false;
}

void Editor::runner_status(const std::string& text) {
    form2.Label1.text = text;
    form2.Label1.colour = Rgb{};
}

void Editor::runner_progress(int value, int maximum) {
    form2.PB1.maximum = maximum;
    form2.PB1.value = value;
}

void Editor::runner_pager_ended(bool ended, bool verified, const std::string& said) {
    if (ended) {
        ++(verified ? form2.written : form2.failed);
        form2.lblTally.text = tally_text(form2);
    }
    form2.PB1.value = 0;
    form2.Label1.text = said.substr(0, said.find('\r'));
    form2.Label1.colour = said.empty() ? Rgb{} : verified ? kSuccessColour : kFailureColour;
}

bool Editor::take_batch_table() {
    const std::string& name = state.current_file;
    if (!hold_table_during_batch_ || name.empty() || table_lock_.covers(name)) return true;
    fileio::FileLock lock;
    if (!lock_table(lock, name)) return false;
    // A table that does not exist yet is created by the first pager's advance.
    if (!lock.held()) return true;
    table_lock_ = std::move(lock);
    batch_table_locked_ = true;
    return true;
}

void Editor::close_programming_dialog() {
    form2.open = false;
    if (batch_table_locked_) {
        table_lock_.release();
        batch_table_locked_ = false;
    }
    // A write may have advanced the capcodes.
    if (transfer.requested_operation == RequestedOperation::Write) init_ctl();
}

void Editor::programming_write() {
    if (waiting_ || !form2.open || !form2.cmdWrite.visible || !form2.cmdWrite.enabled) return;
    batch_pager();
}

void Editor::programming_exit() {
    if (waiting_ || !form2.open || !form2.cmdExit.enabled) return;
    close_programming_dialog();
}

void Editor::click_confirm_each() {
    if (waiting_ || !form2.open || !form2.chkConfirm.visible || !form2.chkConfirm.enabled) return;
    form2.chkConfirm.checked = !form2.chkConfirm.checked;
    confirm_each_good_pager = form2.chkConfirm.checked;
    if (confirm_choice_changed) confirm_choice_changed(confirm_each_good_pager);
}

bool Editor::accept_duplicate_capcodes() {
    const auto clash = duplicate_enabled_capcodes(image);
    return !clash || op_.ask_yes_no(duplicate_capcode_question(*clash), Icon::Warning);
}

void Editor::show_next_capcodes() {
    if (bookkeeping_.next) bookkeeping_.next();
    show_capcode_lines();
}

void Editor::show_capcode_lines() {
    // What the next pager receives: the image, as the boxes show it.
    form2.lblAuto1.text = " 1st capcode : " + format_capcode(read_capcode_value(image, 0));
    form2.lblAuto2.text = " 2nd capcode : " + format_capcode(read_capcode_value(image, 1));
}

void Editor::stop_batch(const std::string& why) {
    if (!why.empty()) {
        form2.Label1.text = why;
        form2.Label1.colour = kFailureColour;
        op_.message(why, Icon::Error);
    }
    form2.stopped = true;
    close_programming_dialog();
}

void Editor::batch_pager() {
    // The last pager's failure (or quiet success) stays in the status line until now.
    form2.Label1.text.clear();
    form2.Label1.colour = Rgb{};
    // The bookkeeping may still move the capcodes (the register's next free ones): the clash
    // is looked for in what would be written.
    if (bookkeeping_.before && !bookkeeping_.before()) {
        transfer.operation_failed = true;
        return stop_batch({});
    }
    show_capcode_lines();
    if (const auto clash = batch_capcodes_.clash(image)) {
        if (bookkeeping_.abandon) bookkeeping_.abandon();
        transfer.operation_failed = true;
        return stop_batch(batch_clash_message(*clash));
    }
    form2.cmdWrite.enabled = false;
    form2.cmdExit.enabled = false;
    form2.chkConfirm.enabled = false;
    not_increased_ = {};
    write_and_verify();
    for (int slot = 0; slot < 2; ++slot)
        if (not_increased_[slot]) say_capcode_not_increased(slot);
    form2.cmdWrite.enabled = true;
    form2.cmdExit.enabled = true;
    form2.chkConfirm.enabled = true;
    form2.PB1.value = 0;
    // A transfer's own progress text goes; what it ended with (in colour) stays.
    if (form2.Label1.colour == Rgb{}) form2.Label1.text.clear();
    if (!pager_kept_) return stop_batch({});
    // Once this pager is kept: the next one's capcodes, as the bookkeeping may move them.
    show_next_capcodes();
}

// The programming operations translate the prompt texts for the pager on a copy, so the
// image, and everything shown from it, keeps the PC's characters during and after a transfer.
void Editor::write_and_verify() {
    pager_ended_ = false;
    programming_->set_transfer_ending([this](const std::string& closing) { end_pager(closing); });
    // The link's own closing failures (a USB time-out, a read that fails at the checks).
    dialog_op_.before_closing_failure = [this](const std::string& closing) {
        transfer.operation_failed = true;
        end_pager(closing);
    };
    programming_->tbl_writeall(image, kFirst, kLast);
    if (!transfer.operation_failed) programming_->tbl_verify(image, kFirst, kLast);
    programming_->set_transfer_ending(nullptr);
    dialog_op_.before_closing_failure = nullptr;
    // Declined at the checks (no box), or a failure that ended the pager without one.
    end_pager({});
}

// Kept before the closing box shows: a box left up, a log-out or a kill under it must not
// leave a verified pager unrecorded, its capcodes free for the next batch.
void Editor::end_pager(const std::string& closing_message) {
    if (pager_ended_) return;
    pager_ended_ = true;
    if (form2.batch) {
        if (!transfer.operation_failed) {
            ++form2.written;
            // Said after the pager's own box, which follows its books.
            not_increased_ = {state.AutoIncrease1 && !advance_capcode(0),
                              state.AutoIncrease2 && !advance_capcode(1)};
        } else {
            ++form2.failed;
        }
        form2.lblTally.text = tally_text(form2);
        show_capcode_lines();
    }
    pending_message_ = closing_message;
    pager_kept_ = !bookkeeping_.after || bookkeeping_.after();
    pending_message_.clear();
}

void Editor::set_capcode(int index) {
    if (!advance_capcode(index)) say_capcode_not_increased(index);
}

bool Editor::advance_capcode(int index) {
    const std::uint32_t value = read_capcode_value(image, index);
    if (value >= kMaxCapcode) return false;
    // The box shows the stored capcode; the image is what the next pager receives.
    txtAddr[index].text = std::to_string(value + 1);
    store_capcode(image, index, value + 1);
    read_capcode();
    return true;
}

void Editor::say_capcode_not_increased(int index) {
    op_.message("Capcode " + std::to_string(index + 1) + " > 2097151 so can not be increase!",
                Icon::Warning);
}

bool Editor::gp_band_selected() const {
    return cboDft.selected == static_cast<int>(BandIndex::VhfGp);
}

void Editor::take_pager_contrast(std::uint8_t value) {
    state.PagerSliderValue = value;
    set_slider(value);
}

}  // namespace qrv47::editor
