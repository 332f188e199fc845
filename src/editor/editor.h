#pragma once
// The main window's behaviour without widgets: every bound control as data, the shared state,
// and the operator's events.  The Qt window renders this and forwards events; tests and the
// command-line tool drive it directly.

#include <array>
#include <optional>
#include <string>

#include "common/operator.h"
#include "editor/controls.h"
#include "editor/editor_state.h"
#include "image/default_tables.h"
#include "image/field_table.h"
#include "image/pager_image.h"

namespace qrv47::editor {

inline constexpr int kCheckControls = 24;  // chkCtl 0-23
inline constexpr int kComboControls = 10;  // cboCtl 1-7 and 9 are used
inline constexpr int kKeyEnter = 13;

// A text box of the window that validates its entry.
struct TextRef {
    enum Kind { Freq, Addr, Pass } kind = Freq;
    int index = 0;
    static TextRef freq() { return {Freq, 0}; }
    static TextRef addr(int slot) { return {Addr, slot}; }
    static TextRef pass() { return {Pass, 0}; }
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

class Editor {
public:
    struct Config {
        LinkType link = LinkType::Lpt;
        std::string program_folder = ".";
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

    // Programmatic changes: the control's change handler runs when its value changes.
    void set_check(int index, bool checked);
    void set_combo(int index, int entry);
    void set_band(int entry);
    void set_type(int element, int entry);
    // The band a wholesale-replaced image belongs to, applied without band defaults.
    void apply_band_of_image();

    // ---- Operator events ------------------------------------------------------------------
    void click_check(int index);
    void select_combo(int index, int entry);
    void select_band(int entry);
    void select_type(int element, int entry);

    void focus(TextRef box);
    // The window's background takes the focus: the box that had it validates its entry.
    void focus_background();
    // Returns true when the key was swallowed (not typed into the box).
    bool key_pressed(TextRef box, int key);
    void key_released(TextRef box, int key);
    // Focus, then every character as key press, insertion and key release.
    void type_text(TextRef box, const std::string& text);
    void press_enter(TextRef box);
    std::optional<TextRef> focused() const { return focus_; }

    void click_function_bits(int group);
    void fb_click_enable(int function);
    void fb_click_priority(int function);
    void fb_select_display(int function, int entry);
    void fb_select_type(int function, int entry);
    void close_function_bits();

    // ---- File menu ------------------------------------------------------------------------
    void file_open();
    void file_save();
    void file_save_as();
    // Open and Save As with the name already chosen (the dialog's answer).
    void open_path(const std::string& name);
    void save_as_path(const std::string& name);
    // At start-up: loads default.tbl from the program folder when it exists, without dialog.
    void load_default_table();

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
    FunctionBitDialog form5;

    TextBox& text_box(TextRef box);
    Operator& op() { return op_; }
    const DefaultTables& tables() const { return tables_; }
    LinkType link() const { return config_.link; }

private:
    void on_check_changed(int index);
    void on_combo_changed(int index);
    void on_band_changed();
    void on_type_changed(int element);

    void on_focus_gained(TextRef box);
    void on_focus_lost(TextRef box);
    // A refused entry: the box keeps the focus without a new focus-gained event.
    void return_focus(TextRef box) { focus_ = box; }

    void freq_focus_lost();
    void capcode_focus_lost(int slot);
    void pass_key_released();

    void write_tagged(const FieldDef& field, int value);
    void bind_tagged_controls();
    void load_function_bit_dialog();

    enum class FileName { Ask, UseCurrent };
    void open_table(FileName how);
    void save_table(FileName how);
    void read_table(const std::string& name);
    void write_table(const std::string& name);
    void update_caption(const std::string& file_name);

    Operator& op_;
    Config config_;
    const DefaultTables& tables_;
    std::optional<TextRef> focus_;
};

}  // namespace qrv47::editor
