// File>Open, File>Save, File>Save As... and the start-up load of default.tbl.
#include "editor/editor.h"
#include "tablefile/table_file.h"

namespace qrv47::editor {

namespace {
constexpr const char* kFileMissing = "This file is not exit!";
}  // namespace

void Editor::file_open() {
    open_table(FileName::Ask);
}
void Editor::file_save() {
    save_table(FileName::UseCurrent);
}
void Editor::file_save_as() {
    save_table(FileName::Ask);
}

void Editor::load_default_table() {
    if (file_exists(state.current_file)) open_table(FileName::UseCurrent);
}

void Editor::open_table(FileName how) {
    if (busy()) return;
    if (how == FileName::UseCurrent) return read_table(state.current_file);
    FileDialogRequest request;
    request.initial_folder = state.program_folder;
    if (const auto chosen = op_.choose_open_file(request)) open_path(*chosen);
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
    if (lock.acquire(name) != fileio::FileLock::Result::InUse) return true;
    op_.message("The [" + name + "] is in use by another program!", Icon::Warning);
    return false;
}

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
    if (!table_lock_.covers(name)) table_lock_ = std::move(lock);
    state.current_file = name;
    image = r.image;
    apply_loaded_band();
    init_ctl();
    update_caption(name);
}

void Editor::save_table(FileName how) {
    if (busy()) return;
    if (how == FileName::UseCurrent) return write_table(state.current_file);
    FileDialogRequest request;
    request.initial_folder = state.program_folder;
    if (const auto chosen = op_.choose_save_file(request)) save_as_path(*chosen);
}

void Editor::save_as_path(const std::string& name) {
    if (busy()) return;
    if (file_exists(name) && !op_.ask_yes_no(kQuestionOverwriteFile, Icon::Question)) return;
    write_table(name);
}

void Editor::write_table(const std::string& name) {
    // Two saves of one file never interleave; a file this editor holds is already locked.
    fileio::FileLock for_write;
    fileio::FileLock* lock = table_lock_.covers(name) ? &table_lock_ : &for_write;
    if (lock == &for_write && !lock_table(for_write, name)) return;
    const Status written = write_table_file(name, image, lock);
    if (!written) {
        op_.message("The [" + name + "] could not be saved: " + written.message(), Icon::Error);
        return;
    }
    if (lock == &for_write) {
        if (hold_table_lock_)
            table_lock_ = std::move(for_write);
        else
            table_lock_.release();  // the current file changes
    }
    state.current_file = name;
    update_caption(name);
}

void Editor::update_caption(const std::string& file_name) {
    const auto bracket = caption.find('[');
    if (bracket != std::string::npos)
        caption = caption.substr(0, bracket + 1) + file_name + "]";
    else
        caption += " - [" + file_name + "]";
}

}  // namespace qrv47::editor
