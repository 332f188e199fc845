#pragma once
// The main window's behaviour without widgets: every bound control as data, the shared state,
// and the operator's events.  The Qt window renders this and forwards events; tests and the
// command-line tool drive it directly.

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "common/operator.h"
#include "common/transfer_state.h"
#include "editor/controls.h"
#include "editor/editor_state.h"
#include "editor/programming_dialog.h"
#include "editor/watched_operator.h"
#include "fileio/file_lock.h"
#include "fileio/file_stamp.h"
#include "image/capcode_clash.h"
#include "image/default_tables.h"
#include "image/field_table.h"
#include "image/mail_drop.h"
#include "image/pager_image.h"
#include "image/prompt_record.h"
#include "programming/operations.h"
#include "programming/programming_host.h"

namespace qrv47::editor {

inline constexpr int kCheckControls = 24;  // chkCtl 0-23
inline constexpr int kComboControls = 10;  // cboCtl 1-7 and 9 are used
inline constexpr int kKeyEnter = 13;
// File>Save As onto an existing file.
inline constexpr const char* kQuestionOverwriteFile =
    "This file is arealy exist ! \r\nAre you sure overwrite this file?";

// A text box of the window that validates its entry.
struct TextRef {
    enum Kind { Freq, Addr, Pass, Prompt } kind = Freq;
    int index = 0;
    static TextRef freq() { return {Freq, 0}; }
    static TextRef addr(int slot) { return {Addr, slot}; }
    static TextRef pass() { return {Pass, 0}; }
    static TextRef prompt(int index) { return {Prompt, index}; }
    friend bool operator==(TextRef a, TextRef b) { return a.kind == b.kind && a.index == b.index; }
    friend bool operator!=(TextRef a, TextRef b) { return !(a == b); }
};

// The modal "Capcode Function Bit Setting" dialog.
struct FunctionBitDialog {
    bool open = false;
    bool loading = false;
    Label capcode_label;  // "#1" ... "#4"
    std::array<CheckBox, 4> chkFunEn;
    std::array<CheckBox, 4> chkPri;
    std::array<ComboBox, 4> cboDisp;
    std::array<ComboBox, 4> cboType;
};

// The modal "Personal and Mail Drop Status Control" dialog.
struct MailDropDialog {
    bool open = false;
    std::array<ComboBox, kMailDrops + 1> cboMem;  // 0-13 mail drops, 14 personal
    std::array<ComboBox, kMailDrops> cboHis;
    std::array<ComboBox, kMailDrops> cboMailAler;
    ComboBox cboPersonal;
    ProgressBar pbMem;
    ProgressBar pbTotal;
};

enum class Mode { Modify, Write };

inline constexpr int kRussianCells = kRussianRows * kRussianRowStride;

class Editor : private ProgrammingHost {
public:
    struct Config {
        LinkType link = LinkType::Lpt;
        std::string program_folder = ".";
        // A simulated pager stands behind the link: the caption says so.
        bool simulated = false;
    };

    Editor(Operator& op, Config config);

    // Builds the default image, selects the first band and binds every control; afterwards the
    // remembered VHF frequency is "1530000".  The current file name becomes default.tbl in the
    // program folder.
    void start_up();

    // ---- Binding --------------------------------------------------------------------------
    void init_ctl();
    void read_capcode();
    void read_freq();
    void read_pll();
    void read_pass();
    void read_FunEn();
    void read_Pri();
    void read_Disp();
    void read_Type();
    void refresh_note(int group);
    void read_prompt();
    void read_menu();
    void read_BatLev();
    void read_Alert();
    void Set_PromptEd_Width();

    // Programmatic changes: the control's change handler runs when its value changes.
    void set_check(int index, bool checked);
    void set_combo(int index, int entry);
    void set_band(int entry);
    void set_type(int element, int entry);
    void set_language(int entry);
    void set_logo_font(int entry);
    void set_tone(int entry);
    void set_lockout(int entry);
    void set_out_of_service(int entry);
    void set_battery(int level, int entry);
    void set_slider(int value);
    // The band a wholesale-replaced image belongs to, applied without band defaults.
    void apply_loaded_band();

    // ---- Operator events ------------------------------------------------------------------
    void click_check(int index);
    void select_combo(int index, int entry);
    void select_band(int entry);
    void select_type(int element, int entry);
    void select_language(int entry);
    void select_logo_font(int entry);
    void select_tone(int entry);
    void select_lockout(int entry);
    void select_out_of_service(int entry);
    void select_battery(int level, int entry);
    void click_menu(int item);
    void move_slider(int value);
    void click_auto_increase(int which);  // 1 or 2

    // Prompt commands.  The page's commands act on the current prompt; the logo's own
    // alignment options make the logo current first.
    void align_prompt(Align align);
    void align_logo(Align align);
    void load_default_prompt();
    // Russian page: the grid of cells and the on-screen keyboard.
    void click_cell(int cell);
    // Only the keyboard's own codes (0, 32-93, 95-126) enter a cell; any other is ignored.
    void russian_key(int code);
    // The grid's editing keys: Backspace blanks the cell before the cursor and moves onto
    // it (nothing at a row's first cell); Delete blanks the cursor's cell.  Like the keys,
    // they change nothing in Write Mode.
    void russian_backspace();
    void russian_delete();
    void russian_load_default();
    void russian_align(Align align);
    // Tab switching as far as the prompt editors go: the "Prompts Edit" tab shows the Russian
    // page and opens the keyboard while Russian is the prompt language, the Latin page (and
    // the keyboard closed) otherwise; the other tabs close the keyboard.
    void prompts_tab_selected();
    void other_tab_selected();
    // The keyboard window itself: opening it puts the cursor (and its marker) on cell 0.
    void open_keyboard();
    void close_keyboard();
    bool keyboard_open() const { return keyboard_open_; }
    bool russian_page_shown() const { return russian_page_; }

    void set_mode(Mode mode);
    Mode mode() const { return mode_; }

    void focus(TextRef box);
    // The window's background takes the focus: the box that had it validates its entry.
    void focus_background();
    // Returns true when the key was swallowed (not typed into the box).
    bool key_pressed(TextRef box, int key);
    void key_released(TextRef box, int key);
    // Focus, then every character as key press, insertion and key release.
    void type_text(TextRef box, const std::string& text);
    // Text as the window's widgets deliver it (UTF-8), typed as single-byte PC characters.  A
    // character that set has not is refused with a message and nothing is typed; returns
    // whether the text was typed.
    bool type_unicode(TextRef box, const std::string& utf8);
    // Whether text typed in Unicode can be stored; when not, says why (a message) and the
    // window drops the keystroke.
    bool accept_unicode(const std::string& utf8);
    void press_enter(TextRef box);
    // The box's text changed as a whole (a paste, an undo): it is an entry being typed.
    void edit_text(TextRef box, std::string text) {
        text_box(box).text = std::move(text);
        if (focus_ && *focus_ == box) entry_typed_ = true;
    }
    std::optional<TextRef> focused() const { return focus_; }

    void click_function_bits(int group);
    void fb_click_enable(int function);
    void fb_click_priority(int function);
    void fb_select_display(int function, int entry);
    void fb_select_type(int function, int entry);
    void close_function_bits();

    void open_mail_drops();
    void md_select_personal_alert(int entry);
    void md_select_mail_alert(int drop, int entry);
    void md_select_history(int drop, int entry);
    void md_select_memory(int list, int entry);
    void close_mail_drops();

    // ---- Pager menu and the programming dialog ---------------------------------------------
    // The transfers the Pager commands run; set once the links are set up.
    void set_programming(ProgrammingOperations* operations) { programming_ = operations; }
    // What the programming operations need of the window, and the operator that shows their
    // progress in the dialog.
    ProgrammingHost& programming_host() { return *this; }
    Operator& dialog_operator() { return dialog_op_; }

    void pager_read();
    void pager_write();
    void pager_verify();
    // The space bar: in Write Mode it runs Pager>Write.  Returns whether it was used.
    bool space_bar();
    // Batch mode: the dialog's "Write" (one pager) and "Exit".
    void programming_write();
    void programming_exit();
    // Increases capcode 1 (index 0) or 2 (index 1) by one, as a batch does after a good pager.
    void set_capcode(int index);
    // The batch dialog's "confirm each good pager" box.  The choice outlives the dialog; the
    // front end keeps it in its settings (told through confirm_choice_changed).
    void click_confirm_each();
    bool confirm_each_good_pager = true;
    std::function<void(bool)> confirm_choice_changed;

    // What a front end keeps about every pager a Write programs (its production log, the
    // table's capcode advance).  `before`: false, after telling the operator why, leaves the
    // pager unwritten.  `after` (the capcodes already advanced): false, after telling why,
    // stops a batch.  `after` runs the moment the pager's outcome is known, before the box
    // that closes its transfer ("Verify Success!", a failure) shows: that message is
    // pending_message() then, said to nobody yet.  A batch that stops closes its dialog
    // (form2.stopped is set).  `next`: the batch dialog is about to show the next pager's capcodes,
    // which it may still move (past capcodes the programming register holds).  `abandon`: `before`
    // succeeded but the pager is not written after all (a capcode clash stops the batch).
    struct PagerBookkeeping {
        std::function<bool()> before;
        std::function<bool()> after;
        std::function<void()> next;
        std::function<void()> abandon;
    };
    void set_bookkeeping(PagerBookkeeping bookkeeping) { bookkeeping_ = std::move(bookkeeping); }
    // A station with several boards: a batch runs this (the gang dialog, modal) instead of the
    // one-board dialog, with the table held as that dialog holds it; the capcode boxes are
    // shown again afterwards.
    std::function<void()> gang_batch;
    const std::string& pending_message() const { return pending_message_; }

    // A batch whose pagers a board runner writes on its own thread (the window's batch on the
    // station's one board, run from gang_batch): the batch dialog as data, kept here as the
    // runner reports.  It opens with Write and Exit held back until runner_capcodes() shows
    // what the first pager gets.
    void open_runner_batch();
    // The next pager's capcodes (the increased slots go into the image and the boxes); Write
    // and Exit are usable again.
    void runner_capcodes(std::uint32_t capcode1, std::uint32_t capcode2);
    // A pager is under way: the last one's words go, the buttons wait for its end.
    void runner_pager_started();
    // The pager's transfer in the dialog's status line and bar.
    void runner_status(const std::string& text);
    void runner_progress(int value, int maximum);
    // What the pager came to: counted as written or failed when it was tried (`ended`), and
    // its word in the status line: a failure's first line in red, a quiet good pager's in
    // green; empty leaves the line clear.
    void runner_pager_ended(bool ended, bool verified, const std::string& said);
    // The batch stops (its books failed, a capcode clash): `why`, when given, is said; the
    // dialog closes.
    void stop_runner_batch(const std::string& why) { stop_batch(why); }

    // ---- File menu ------------------------------------------------------------------------
    void file_open();
    void file_save();
    void file_save_as();
    // What the Open and Save As dialogs are asked for: the current table's folder, unless
    // that is the program folder.
    FileDialogRequest file_dialog_request() const;
    // File>Export as Text... and File>Import Text...: the configuration as text
    // (editor/config_text.h).  An import makes every line's edit or none, on the window's
    // image, which then counts as modified until saved.
    void file_export_text();
    void file_import_text();
    // With the name already chosen; false when nothing was written or changed (it said why).
    bool export_text_to(const std::string& path);
    // Asked before Save As or an export writes a file (the station's rule for every file
    // written: never over a file of another kind); an error refuses it and is said, before
    // the question about replacing.  Unset: any path the dialog gave is written.
    enum class Output { Table, ConfigText };
    std::function<Status(const std::string& path, Output kind)> check_output_path;
    bool import_text_from(const std::string& path);
    // Open and Save As with the name already chosen (the dialog's answer).
    void open_path(const std::string& name);
    bool save_as_path(const std::string& name);
    // At start-up: loads default.tbl from the program folder when it exists, without dialog.
    void load_default_table();
    // A configuration from elsewhere (a production job's) becomes the window's, with no table
    // file: nothing is saved into a file until File>Save As names one.
    void take_image(const PagerImage& taken);
    // Keeps the current table file locked from its load on (until another becomes current or
    // the editor ends), so that a second program editing it meanwhile waits briefly and is then
    // told the file is in use, instead of one of the two losing its edits.  Every save locks
    // its file for the write in any case.
    void hold_table_lock(bool on) { hold_table_lock_ = on; }
    // A batch holds its table's lock for the whole run; the editor that saves the capcode
    // advance into the same file borrows it, since a second lock would wait for the first.
    fileio::FileLock take_table_lock() { return std::move(table_lock_); }
    void give_table_lock(fileio::FileLock lock) { table_lock_ = std::move(lock); }
    // The window's batch holds its table's lock from the batch dialog's opening to its
    // closing, as qrv47ctl's batch does for its run: a table another program holds keeps the
    // dialog from opening ("The [FILE] is in use by another program!").  Off for a rehearsal,
    // which leaves the table alone.
    void hold_table_during_batch(bool on) { hold_table_during_batch_ = on; }

    // ---- Unsaved changes ------------------------------------------------------------------
    // The image differs from what was last opened, saved or read from a pager.
    bool modified() const { return image != saved_image_; }
    // The image as it now is counts as saved (after a save of it made elsewhere).
    void mark_saved() { saved_image_ = image; }
    // A batch saved its capcode advance into the current table: those capcodes count as
    // saved, the rest of the image stays as modified as it was, and the file's change is the
    // window's own, not another program's.
    void capcode_advance_saved();
    // The window's caption: the caption, Qt's place for the modified mark ("[*]"), and
    // " - SIMULATED" when a simulated pager stands behind the link.
    std::string window_title() const;
    // Before the image is replaced or the window closes: commits the entry being typed and,
    // while the image is modified, asks "Save changes to FILE?".  False when the operator
    // cancels, an entry is refused or the save does not happen.
    bool confirm_discard();

    // ---- Controls -------------------------------------------------------------------------
    PagerImage image{};
    EditorState state;
    std::string caption;

    std::array<CheckBox, kCheckControls> chkCtl;
    std::array<ComboBox, kComboControls> cboCtl;
    ComboBox cboDft;
    ComboBox cboLogo;
    ComboBox cboLng;
    std::array<ComboBox, 2> cboType;  // capcodes 5 and 6
    TextBox txtFreq;
    std::array<TextBox, 6> txtAddr;
    TextBox txtPass;
    Label lblMUTL, lblPLLR, lblPLLN;
    std::array<Label, 2> lblCHANNEL;
    // Summaries and notes of capcodes 1-4, indexed by group (3 = capcode 1).
    std::array<Label, 4> tlblFunEn, tlblPri, tlblDisp, tlblType;
    std::array<Label, 4> EnToolTip;
    std::array<Control, 6> picFunBit;
    std::array<Control, 4> cmdFunc;
    FunctionBitDialog form5;

    // Prompts and logo.
    std::array<PromptBox, kPromptCount> txtPrompt;
    std::array<Label, kPromptCount> lblPrompt;
    int current_prompt = 0;
    std::array<Control, 3> optLogoAlign;  // the logo's Left, Center, Right
    std::array<Control, 3> optAlign;      // the Latin page's Left, Center, Right
    Control optDefault;
    std::array<Control, 4> optRus;  // Load Default, Left, Center, Right
    // Key code shown by each cell of the Russian grid (index = row * 20 + column).
    std::array<std::uint8_t, kRussianCells> Image1{};
    int cursor_cell = 0;

    // Alerts and settings.
    ComboBox cboTone;
    std::array<CheckBox, 7> chkMenu;
    ComboBox cboSLC;
    ComboBox cboORC;
    std::array<ComboBox, 3> cboBatLev;  // 0 Low, 1 Med, 2 High
    Slider Slider1;
    Label lblContrast, lblValue;
    CheckBox optAuto1, optAuto2;

    // Mail-drop summary (column 0 personal, 1-14 mail drops) and its dialog.
    Control cmdAlert;
    std::array<Label, kMailDrops + 1> lblMemory, lblHistory, lblLength;
    MailDropDialog form6;

    ProgrammingDialog form2;
    TransferState transfer;

    // Every control of the window with its name, in window order: what the mode switch walks.
    template <typename F>
    void for_each_control(F&& f);

    TextBox& text_box(TextRef box);
    Operator& op() { return op_.inner(); }
    // The same operator, with a watch over the messages one edit causes.
    WatchedOperator& watched_op() { return op_; }
    const DefaultTables& tables() const { return tables_; }
    LinkType link() const { return config_.link; }

    // A Pager command is under way or the programming dialog is open: the dialog is modal, and
    // while a transfer runs nothing but its progress may change.  The window's operator events
    // are refused meanwhile, including a second Pager command arriving while events are pumped.
    bool busy() const { return form2.open || pager_command_running_ || waiting_; }
    // A pager is being written, read or verified, or the register is being waited for: what
    // must end before the window may close (an open batch dialog between pagers may close).
    bool pager_in_progress() const {
        return pager_command_running_ || waiting_ || (form2.open && !form2.cmdExit.enabled);
    }
    // A call outside the editor (the programming register's) runs on a thread of its own
    // while the window pumps its events: nothing starts meanwhile, the batch dialog's buttons
    // included, as during a transfer.
    void set_waiting(bool on) { waiting_ = on; }

private:
    void set_up_settings_controls();
    void on_check_changed(int index);
    void on_combo_changed(int index);
    void on_band_changed();
    void on_type_changed(int element);

    void on_focus_gained(TextRef box);
    void on_focus_lost(TextRef box);
    // A refused entry: the box keeps the focus without a new focus-gained event.
    void return_focus(TextRef box) {
        focus_ = box;
        entry_typed_ = false;
    }

    void on_language_changed();
    void on_logo_font_changed();
    void on_tone_changed();
    void on_lockout_changed();
    void on_out_of_service_changed();
    void on_battery_changed(int level);
    void on_slider_changed();
    void refresh_tone_visibility();
    void prompt_focus_lost(int index);
    bool take_focus_for_command();
    void show_start_up_logo();
    bool russian_selected() const { return cboLng.selected == static_cast<int>(Language::Russian); }
    void apply_history(int drop, int entry, bool report);
    void apply_memory(int list, int entry, bool report);

    void freq_focus_lost();
    void capcode_focus_lost(int slot);
    void pass_key_released();

    void write_tagged(const FieldDef& field, int value);
    void bind_tagged_controls();
    void load_function_bit_dialog();

    enum class FileName { Ask, UseCurrent };
    void open_table(FileName how);
    bool save_table(FileName how);
    void read_table(const std::string& name);
    bool write_table(const std::string& name);
    // Moves the focus off the box being typed in so its entry is validated; false when it
    // refused the entry (and said so).  A box that only kept the focus after a refusal, with
    // nothing typed since, has no entry to commit.
    bool commit_entry();
    // After a read from a pager the image belongs to no file: the caption stops naming one
    // and File>Save asks for a name.
    void forget_current_file();
    // Another program changed the current file since this editor last read or wrote it and
    // the operator does not want it overwritten.
    bool keep_changed_file(const std::string& name);
    void update_caption(const std::string& file_name);
    bool lock_table(fileio::FileLock& lock, const std::string& name);

    WatchedOperator op_;
    Config config_;
    const DefaultTables& tables_;
    // ProgrammingHost
    PagerImage& edited_image() override { return image; }
    bool gp_band_selected() const override;
    bool slider_changed() const override { return state.SliderChanged; }
    void take_pager_contrast(std::uint8_t value) override;
    void note_pager_contrast(std::uint8_t value) override { state.PagerSliderValue = value; }
    void redraw() override { init_ctl(); }
    void apply_band_of_image() override { apply_loaded_band(); }

    void pager_command(RequestedOperation operation);
    void activate_programming_dialog();
    void close_programming_dialog();
    void batch_pager();
    void write_and_verify();
    // The pager's outcome is known: a batch's tally and advance, then its books (once).
    void end_pager(const std::string& closing_message);
    // Capcode 1 (index 0) or 2 one up; false at the last capcode, which stays.
    bool advance_capcode(int index);
    void say_capcode_not_increased(int index);
    // Two enabled capcodes with one value: asks before the write; false when declined.
    bool accept_duplicate_capcodes();
    void show_next_capcodes();
    void show_capcode_lines();
    void stop_batch(const std::string& why);
    // Locks the current table for a batch about to open; false (said) when another holds it.
    bool take_batch_table();

    PagerImage saved_image_{};
    // The current file's contents when last read or written, to notice another program's save.
    std::optional<fileio::FileStamp> current_stamp_;
    bool hold_table_lock_ = false;
    bool hold_table_during_batch_ = false;
    bool batch_table_locked_ = false;  // taken when the batch dialog opened, given back on closing
    fileio::FileLock table_lock_;      // the current table file's, while held

    std::optional<TextRef> focus_;
    // The operator has typed into the focused box since it took (or kept) the focus.
    bool entry_typed_ = false;
    bool keyboard_open_ = false;
    bool russian_page_ = false;
    Mode mode_ = Mode::Modify;
    bool pager_command_running_ = false;
    bool waiting_ = false;
    DialogOperator dialog_op_{op_.inner(), form2};
    ProgrammingOperations* programming_ = nullptr;
    BatchCapcodes batch_capcodes_;
    PagerBookkeeping bookkeeping_;
    bool pager_ended_ = false;
    bool pager_kept_ = true;               // the bookkeeping of the last pager succeeded
    std::array<bool, 2> not_increased_{};  // at the last capcode after the last good pager
    std::string pending_message_;
};

template <typename F>
void Editor::for_each_control(F&& f) {
    auto each = [&](const char* name, auto& array) {
        for (auto& c : array) f(name, static_cast<Control&>(c));
    };
    each("chkCtl", chkCtl);
    each("cboCtl", cboCtl);
    f("cboDft", cboDft);
    f("cboLogo", cboLogo);
    f("cboLng", cboLng);
    each("cboType", cboType);
    f("txtFreq", txtFreq);
    each("txtAddr", txtAddr);
    f("txtPass", txtPass);
    each("txtPrompt", txtPrompt);
    each("cmdFunc", cmdFunc);
    f("cmdAlert", cmdAlert);
    each("optLogoAlign", optLogoAlign);
    each("optAlign", optAlign);
    f("optDefault", optDefault);
    each("optRus", optRus);
    f("cboTone", cboTone);
    each("chkMenu", chkMenu);
    f("cboSLC", cboSLC);
    f("cboORC", cboORC);
    each("cboBatLev", cboBatLev);
    f("Slider1", Slider1);
    f("optAuto1", optAuto1);
    f("optAuto2", optAuto2);
    f("lblMUTL", lblMUTL);
    f("lblPLLR", lblPLLR);
    f("lblPLLN", lblPLLN);
    each("lblCHANNEL", lblCHANNEL);
    each("tlblFunEn", tlblFunEn);
    each("tlblPri", tlblPri);
    each("tlblDisp", tlblDisp);
    each("tlblType", tlblType);
    each("EnToolTip", EnToolTip);
    each("picFunBit", picFunBit);
    each("lblPrompt", lblPrompt);
    f("lblContrast", lblContrast);
    f("lblValue", lblValue);
    each("lblMemory", lblMemory);
    each("lblHistory", lblHistory);
    each("lblLength", lblLength);
}

}  // namespace qrv47::editor
