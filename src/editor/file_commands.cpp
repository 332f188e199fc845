// File>Open, File>Save, File>Save As... and the start-up load of default.tbl.
#include "editor/editor.h"
#include "image/capcode.h"
#include "tablefile/table_file.h"

namespace qrv47::editor {

namespace {
constexpr const char* kFileMissing = "This file is not exit!";
}  // namespace

// The pending entry is committed and unsaved changes are settled before the open dialog appears; a
// refused entry or a cancelled save question leaves the current table in place.
void Editor::file_open() {
    if (!confirm_discard()) return;
    open_table(FileName::Ask);
}
void Editor::file_save() {
    // A save stores what the boxes show: the entry being typed is committed first.
    if (!commit_entry()) return;
    save_table(FileName::UseCurrent);
}
void Editor::file_save_as() {
    if (!commit_entry()) return;
    save_table(FileName::Ask);
}

// Returns false while busy. Returns true at once when no box has focus or nothing was typed into
// it. Otherwise the box's focus-lost handler runs as if the operator had left the box.
bool Editor::commit_entry() {
    if (busy()) return false;
    if (!focus_ || !entry_typed_) return true;
    focus_background();
    // The handler refused the entry when it handed focus back to the box or raised the frequency
    // error. The flag is cleared here so it does not also refuse the next commit.
    const bool refused = focus_.has_value() || state.FrequencyErrorFlag;
    state.FrequencyErrorFlag = false;
    return !refused;
}

// True means the caller may drop the window's data. After Save it is true only when the save
// succeeded, and Cancel gives false.
bool Editor::confirm_discard() {
    if (!commit_entry()) return false;
    if (!modified()) return true;
    // Data that belongs to no file, such as data read from a pager, is called "Untitled" in the
    // question.
    const std::string name = state.current_file.empty() ? "Untitled" : state.current_file;
    switch (op_.ask_save_changes("Save changes to " + name + "?")) {
        case SaveChoice::Save:
            return save_table(FileName::UseCurrent);
        case SaveChoice::Discard:
            return true;
        case SaveChoice::Cancel:
            break;
    }
    return false;
}

std::string Editor::window_title() const {
    return caption + "[*]" + (config_.simulated ? " - SIMULATED" : "");
}

// The name, the change stamp and the lock are dropped together. The " - [name]" part that
// update_caption added is cut off, so "Editor - [a.tbl]" becomes "Editor".
void Editor::forget_current_file() {
    state.current_file.clear();
    current_stamp_.reset();
    table_lock_.release();
    const auto named = caption.find(" - [");
    if (named != std::string::npos) caption.erase(named);
    mark_saved();
}

// True stops the write. This happens only for the current file, only when a stamp was recorded at
// open or save and it no longer matches, and only when the operator answers No. A file without a
// stamp is never asked about.
bool Editor::keep_changed_file(const std::string& name) {
    if (name != state.current_file || !current_stamp_) return false;
    if (fileio::stamp_file(name) == *current_stamp_) return false;
    return !op_.ask_yes_no("The [" + name +
                               "] has been changed by another program since it was opened or "
                               "saved here.\r\nOverwrite it with the window's data?",
                           Icon::Warning);
}

// At start-up a current file that does not exist is skipped without a message, unlike File>Open.
void Editor::load_default_table() {
    if (file_exists(state.current_file)) open_table(FileName::UseCurrent);
}

void Editor::open_table(FileName how) {
    if (busy()) return;
    if (how == FileName::UseCurrent) return read_table(state.current_file);
    if (const auto chosen = op_.choose_open_file(file_dialog_request())) open_path(*chosen);
}

// Example: "/home/u/a.tbl" gives "/home/u" and "/a.tbl" gives "/". A name without '/' leaves
// initial_folder empty.
FileDialogRequest Editor::file_dialog_request() const {
    // The folder of the table in hand; never the program folder, which is hidden and holds
    // only default.tbl (the front end then offers the user's documents).
    FileDialogRequest request;
    const std::string& file = state.current_file;
    const std::size_t slash = file.rfind('/');
    if (slash != std::string::npos) {
        std::string folder = file.substr(0, slash == 0 ? 1 : slash);
        if (folder != state.program_folder) request.initial_folder = std::move(folder);
    }
    return request;
}

void Editor::open_path(const std::string& name) {
    if (busy()) return;
    if (!file_exists(name)) {
        op_.message(kFileMissing, Icon::None);
        return;
    }
    read_table(name);
}

// Waits briefly for another program that holds the file; false (and said so) when it keeps it.
bool Editor::lock_table(fileio::FileLock& lock, const std::string& name) {
    // Only InUse counts as a failure, so every other result lets the read or write go on.
    if (lock.acquire(name) != fileio::FileLock::Result::InUse) return true;
    op_.message(fileio::in_use_message(name), Icon::Warning);
    return false;
}

// On any outcome but Ok the function returns before anything changes, and the local lock goes with
// it. The current file, image and caption stay as they were.
void Editor::read_table(const std::string& name) {
    fileio::FileLock lock;
    if (hold_table_lock_ && !table_lock_.covers(name) && !lock_table(lock, name)) return;
    const TableRead r = read_table_file(name);
    switch (r.outcome) {
        case TableRead::Missing:
            op_.message(kFileMissing, Icon::None);
            return;
        case TableRead::NotRegular:
            op_.message("The [" + name + "] is not a regular file and cannot be opened!",
                        Icon::Warning);
            return;
        case TableRead::Unreadable:
            op_.message("The [" + name + "] cannot be read: " + r.error, Icon::Error);
            return;
        case TableRead::WrongModel:
            // The refused file does not become the current file: a following File>Save must
            // not overwrite it while the caption still names another.
            op_.message("The [" + name + "] is not correct format, the file will discard !",
                        Icon::None);
            return;
        case TableRead::Ok:
            break;
    }
    // A file that is not the one already held replaces table_lock_. When hold_table_lock_ is off
    // the replacement is the empty local lock, which lets go of the old file.
    if (!table_lock_.covers(name)) table_lock_ = std::move(lock);
    state.current_file = name;
    current_stamp_ = fileio::stamp_file(name);
    // The image is stored before the band is applied, so the band is read from the loaded data.
    // mark_saved comes last so the load itself is not an unsaved change.
    image = r.image;
    apply_loaded_band();
    init_ctl();
    update_caption(name);
    mark_saved();
}

// UseCurrent with no current file falls through to the dialog. A cancelled dialog returns false.
bool Editor::save_table(FileName how) {
    if (busy()) return false;
    // Data read from a pager belongs to no file yet: Save asks for a name.
    if (how == FileName::UseCurrent && !state.current_file.empty())
        return write_table(state.current_file);
    const auto chosen = op_.choose_save_file(file_dialog_request());
    return chosen && save_as_path(*chosen);
}

bool Editor::save_as_path(const std::string& name) {
    if (busy()) return false;
    // The optional path check runs before the overwrite question, so a refused path is never asked
    // about.
    if (check_output_path)
        if (const Status s = check_output_path(name, Output::Table); !s) {
            op_.message("The [" + name + "] could not be saved: " + s.message(), Icon::Error);
            return false;
        }
    if (file_exists(name) && !op_.ask_yes_no(kQuestionOverwriteFile, Icon::Question)) return false;
    return write_table(name);
}

// The steps run in order: the changed-file check, the lock, the write, then the name, stamp and
// caption. A failed step returns false and leaves the current file as it was.
bool Editor::write_table(const std::string& name) {
    if (keep_changed_file(name)) return false;
    // Two saves of one file never interleave; a file this editor holds is already locked.
    fileio::FileLock for_write;
    fileio::FileLock* lock = table_lock_.covers(name) ? &table_lock_ : &for_write;
    if (lock == &for_write && !lock_table(for_write, name)) return false;
    const Status written = write_table_file(name, image, lock);
    if (!written) {
        op_.message("The [" + name + "] could not be saved: " + written.message(), Icon::Error);
        return false;
    }
    // A fresh lock is kept only when locks are held. Otherwise the old file's lock is released
    // because the current file becomes name.
    if (lock == &for_write) {
        if (hold_table_lock_)
            table_lock_ = std::move(for_write);
        else
            table_lock_.release();  // the current file changes
    }
    state.current_file = name;
    // The stamp is refreshed so the next save of this file does not ask about changes by another
    // program.
    current_stamp_ = fileio::stamp_file(name);
    update_caption(name);
    mark_saved();
    return true;
}

// Everything after the first '[' is replaced. "Tool - [a.tbl]" with "b.tbl" becomes "Tool -
// [b.tbl]", and a caption without '[' gets " - [b.tbl]" added.
void Editor::update_caption(const std::string& file_name) {
    const auto bracket = caption.find('[');
    if (bracket != std::string::npos)
        caption = caption.substr(0, bracket + 1) + file_name + "]";
    else
        caption += " - [" + file_name + "]";
}

// Both capcode slots of the image are copied into saved_image_. The stamp is refreshed only when
// one is held.
void Editor::capcode_advance_saved() {
    for (int slot = 0; slot < 2; ++slot)
        store_capcode(saved_image_, slot, read_capcode_value(image, slot));
    if (current_stamp_) current_stamp_ = fileio::stamp_file(state.current_file);
}

}  // namespace qrv47::editor
