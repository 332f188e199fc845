/*
 * Builds the modal function-bit dialog as a fixed grid: four frames (enable, priority alert,
 * message display, message type), each holding one control for each function bit A to D. Every
 * control is tied through the Binder to its field in the editor's form5 state and to the editor
 * call that runs when the operator changes it; render() repaints all of them from that state.
 * Focus follows function_bit_focus_order, and Ok, the close button and Esc all end in accept.
 */
#include "ui/dialogs/function_bit_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>

#include "ui/controls/close_button.h"
#include "ui/controls/ncommand.h"

namespace qrv47::ui {

FunctionBitDialog::FunctionBitDialog(editor::Editor& ed, Forwarder& fw, QWidget* parent)
    : QDialog(parent), ed_(ed), fw_(fw), binder_(ed, fw) {
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(QStringLiteral("Capcode Function Bit Setting"));
    setModal(true);
    setFixedSize(610, 320);

    auto* title = new QLabel(QStringLiteral("Capcode   Function Bit"), this);
    title->setObjectName(QStringLiteral("Label1"));
    title->setGeometry(12, 12, 190, 18);
    auto* which = new QLabel(this);
    which->setObjectName(QStringLiteral("lblCapcode"));
    which->setGeometry(204, 12, 40, 18);
    binder_.label(which, ed.form5.capcode_label);

    // Columns start at x 160 and are 110 wide, so function C's header (j = 2) starts at 160 + 220
    // = 380 and is 106 wide.
    const int col0 = 160, col = 110;
    for (int j = 0; j < 4; ++j) {
        // 'A' + j gives the letters A to D for j from 0 to 3.
        auto* head = new QLabel(QStringLiteral("Fun. Bit %1").arg(QChar('A' + j)), this);
        head->setObjectName(QStringLiteral("lblFunBit%1").arg(j));
        head->setAlignment(Qt::AlignCenter);
        head->setGeometry(col0 + col * j, 40, col - 4, 18);
    }
    const char* const frames[] = {"Enable Control", "Priority Alert Control", "Message Display",
                                  "Message Type"};
    // Each frame starts below the one above: frame 0 ends at 60 + 46 = 106, before frame 1 starts
    // at 110.
    const int tops[] = {60, 110, 162, 216};
    const int heights[] = {46, 48, 50, 50};
    for (int f = 0; f < 4; ++f) {
        auto* g = new QGroupBox(QString::fromLatin1(frames[f]), this);
        g->setObjectName(QStringLiteral("fraFunBit%1").arg(f));
        g->setGeometry(8, tops[f], 594, heights[f]);
        for (int j = 0; j < 4; ++j) {
            const QString function = QStringLiteral("Function bit %1 ").arg(QChar('A' + j));
            // Cells are placed inside a frame that sits at x 8, so col0 - 8 brings each cell back
            // under its header: for j = 1 the cell is at 8 + 152 + 110 = 270 on the dialog, as the
            // header is.
            const QRect cell(col0 - 8 + col * j, 18, col - 8, 24);
            // Object names carry the column index (for example "cboDisp2" for function C), which
            // are the names function_bit_focus_order lists.
            auto place = [&](QWidget* w, const char* name, const char* what, QRect at) {
                w->setObjectName(QString::fromLatin1(name) + QString::number(j));
                w->setAccessibleName(function + QString::fromLatin1(what));
                w->setGeometry(at);
            };
            // Check boxes sit 44 pixels in from the cell's left edge; the combo boxes take the
            // whole cell.
            const QRect box = cell.adjusted(44, 0, 0, 0);
            if (f < 2) {
                auto* c = new QCheckBox(g);
                if (f == 0) {
                    place(c, "chkFunEn", "enable", box);
                    // j is captured by value, so each check box calls the editor with its own
                    // column and not the loop's last one.
                    binder_.check(c, ed.form5.chkFunEn[j], [&ed, j] { ed.fb_click_enable(j); });
                } else {
                    place(c, "chkPri", "priority alert", box);
                    binder_.check(c, ed.form5.chkPri[j], [&ed, j] { ed.fb_click_priority(j); });
                }
            } else {
                auto* c = new QComboBox(g);
                if (f == 2) {
                    place(c, "cboDisp", "message display", cell);
                    binder_.combo(c, ed.form5.cboDisp[j],
                                  [&ed, j](int e) { ed.fb_select_display(j, e); });
                } else {
                    place(c, "cboType", "message type", cell);
                    binder_.combo(c, ed.form5.cboType[j],
                                  [&ed, j](int e) { ed.fb_select_type(j, e); });
                }
            }
        }
    }
    auto* ok = new Ncommand(QStringLiteral("Ok"), this);
    ok->setObjectName(QStringLiteral("Command1"));
    ok->setFont(QFont(QStringLiteral("Arial"), 9));
    ok->setGeometry(265, 280, 80, 26);
    connect(ok, &Ncommand::clicked, this, &QDialog::accept);
    auto* close = new CloseButton(this);
    // width() is the fixed 610, so the close button sits 26 pixels in from the right edge.
    close->move(width() - 26, 8);
    connect(close, &CloseButton::clicked, this, &QDialog::accept);
    name_for_accessibility(this);
    // Applied last, once every control named in the order exists with its object name.
    apply_focus_order(this, function_bit_focus_order());
}

// Row by row as the frames stand, functions A to D across, then Ok and the close button.
const FocusOrder& function_bit_focus_order() {
    // Built once on first call and shared by every dialog; its names match those given in the
    // constructor.
    static const FocusOrder order{
        {"chkFunEn0", nullptr}, {"chkFunEn1", nullptr}, {"chkFunEn2", nullptr},
        {"chkFunEn3", nullptr}, {"chkPri0", nullptr},   {"chkPri1", nullptr},
        {"chkPri2", nullptr},   {"chkPri3", nullptr},   {"cboDisp0", nullptr},
        {"cboDisp1", nullptr},  {"cboDisp2", nullptr},  {"cboDisp3", nullptr},
        {"cboType0", nullptr},  {"cboType1", nullptr},  {"cboType2", nullptr},
        {"cboType3", nullptr},  {"Command1", nullptr},  {"Close1", nullptr},
    };
    return order;
}

// Esc goes through reject, so it ends in accept just as Ok and the close button do.
void FunctionBitDialog::reject() {
    // Every way out of the dialog only closes it: its changes are already in the image.
    accept();
}

}  // namespace qrv47::ui
