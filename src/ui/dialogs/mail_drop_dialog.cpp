/*
 * Builds the mail-drop dialog's widgets at fixed positions and binds each one through binder_ to a
 * field of ed.form6, so the dialog's render() repaints them from the view-model. Each combo sends
 * its chosen index back to the editor through the md_select_* call for its drop. The personal
 * store reuses the memory call with the slot just past the last drop. The constructor ends by
 * naming controls for accessibility and applying mail_drop_focus_order(), whose entries must match
 * the object names set here.
 */
#include "ui/dialogs/mail_drop_dialog.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>

#include "ui/controls/ncommand.h"

namespace qrv47::ui {

MailDropDialog::MailDropDialog(editor::Editor& ed, Forwarder& fw, QWidget* parent)
    : QDialog(parent), binder_(ed, fw) {
    setObjectName(QStringLiteral("Form6"));
    setWindowTitle(QStringLiteral("Personal and Mail Drop Status Control"));
    setModal(true);
    // Every child below is placed with absolute geometry, so the size is fixed rather than laid
    // out.
    setFixedSize(600, 400);

    auto* drops = new QGroupBox(
        QStringLiteral("Mail Drop Status( A:Alert Length     H:History     M:Memory )"), this);
    drops->setObjectName(QStringLiteral("fraMailDrops"));
    drops->setGeometry(8, 8, 584, 236);
    // One character per drop, indexed by d, used in the captions and accessible names: d = 9 gives
    // "Drop A".
    static const char* const kNames = "123456789ABCDE";
    const int column_width = 288;
    // The M, H and A headings are drawn once per column, each 4 px right of the combo it heads
    // (memory at 58, history at 140, alert at 194), so they sit over their columns.
    for (int side = 0; side < 2; ++side) {
        const int x = 8 + side * column_width;
        const char* const heads[] = {"M", "H", "A"};
        const int head_x[] = {62, 144, 198};
        for (int h = 0; h < 3; ++h) {
            auto* l = new QLabel(QString::fromLatin1(heads[h]), drops);
            l->setObjectName(QStringLiteral("lblHead%1_%2").arg(side).arg(h));
            l->setGeometry(x + head_x[h], 18, 20, 16);
        }
    }
    for (int d = 0; d < kMailDrops; ++d) {
        // Drops fill the left column, seven rows, and then the right: d = 9 gives side 1 and row
        // 2, so x = 8 + 288 = 296 and y = 36 + 2 × 28 = 92.
        const int side = d / 7, row = d % 7;
        const int x = 8 + side * column_width, y = 36 + row * 28;
        const QString drop = QStringLiteral("Drop %1").arg(QChar(kNames[d]));
        // The trailing space lets the same prefix take "memory", "history" or "alert length" as
        // each combo's accessible name.
        const QString heard = QStringLiteral("Mail drop %1 ").arg(QChar(kNames[d]));
        auto* l = new QLabel(drop + ":", drops);
        l->setObjectName(QStringLiteral("lblDrop%1").arg(d));
        l->setGeometry(x, y + 3, 58, 18);
        auto* mem = new QComboBox(drops);
        mem->setObjectName(QStringLiteral("cboMem%1").arg(d));
        mem->setAccessibleName(heard + "memory");
        mem->setGeometry(x + 58, y, 80, 24);
        // d is captured by value, so each combo reports its own drop, and the index e it hands
        // back goes straight to the editor.
        binder_.combo(mem, ed.form6.cboMem[d], [&ed, d](int e) { ed.md_select_memory(d, e); });
        auto* his = new QComboBox(drops);
        his->setObjectName(QStringLiteral("cboHis%1").arg(d));
        his->setAccessibleName(heard + "history");
        his->setGeometry(x + 140, y, 52, 24);
        binder_.combo(his, ed.form6.cboHis[d], [&ed, d](int e) { ed.md_select_history(d, e); });
        auto* alert = new QComboBox(drops);
        alert->setObjectName(QStringLiteral("cboMailAler%1").arg(d));
        alert->setAccessibleName(heard + "alert length");
        alert->setGeometry(x + 194, y, 84, 24);
        binder_.combo(alert, ed.form6.cboMailAler[d],
                      [&ed, d](int e) { ed.md_select_mail_alert(d, e); });
    }

    auto* personal = new QGroupBox(QStringLiteral("Personal and Group Status"), this);
    personal->setObjectName(QStringLiteral("fraPersonal"));
    personal->setGeometry(8, 250, 584, 56);
    auto* memory_label = new QLabel(QStringLiteral("Memory"), personal);
    memory_label->setObjectName(QStringLiteral("lblPersonalMemory"));
    memory_label->setGeometry(10, 24, 56, 18);
    auto* memory = new QComboBox(personal);
    // Bound to cboMem[kMailDrops], the memory slot after the last drop, and named cboMem14 so the
    // focus order can find it by that name.
    memory->setObjectName(QStringLiteral("cboMem14"));
    memory->setAccessibleName(QStringLiteral("Personal and group memory"));
    memory->setGeometry(68, 20, 80, 24);
    binder_.combo(memory, ed.form6.cboMem[kMailDrops],
                  [&ed](int e) { ed.md_select_memory(kMailDrops, e); });
    auto* alert_label = new QLabel(QStringLiteral("Personal: Alert Length"), personal);
    alert_label->setObjectName(QStringLiteral("lblPersonalAlert"));
    alert_label->setGeometry(180, 24, 176, 18);
    auto* alert = new QComboBox(personal);
    alert->setObjectName(QStringLiteral("cboPersonal"));
    alert->setAccessibleName(QStringLiteral("Personal and group alert length"));
    alert->setGeometry(360, 20, 110, 24);
    binder_.combo(alert, ed.form6.cboPersonal, [&ed](int e) { ed.md_select_personal_alert(e); });

    const char* const bars[] = {"Total Memory", "Total History"};
    for (int b = 0; b < 2; ++b) {
        auto* l = new QLabel(QString::fromLatin1(bars[b]), this);
        l->setGeometry(16, 316 + b * 26, 110, 20);
        auto* bar = new QProgressBar(this);
        // The object name and the view-model bar both follow b: 0 is total memory and 1 is total
        // history.
        bar->setObjectName(b == 0 ? QStringLiteral("pbMem") : QStringLiteral("pbTotal"));
        bar->setAccessibleName(QString::fromLatin1(bars[b]));
        bar->setTextVisible(false);
        bar->setGeometry(130, 316 + b * 26, 300, 20);
        binder_.progress(bar, b == 0 ? ed.form6.pbMem : ed.form6.pbTotal);
    }
    auto* ok = new Ncommand(QStringLiteral("Ok"), this);
    ok->setObjectName(QStringLiteral("Command1"));
    ok->setFont(QFont(QStringLiteral("Arial"), 9));
    ok->setGeometry(480, 330, 90, 28);
    // Ok only closes the dialog, because every choice has already reached the editor through its
    // combo; reject() is turned into accept() as well.
    connect(ok, &Ncommand::clicked, this, &QDialog::accept);
    name_for_accessibility(this);
    // Runs after every control exists, since the order finds controls and their captions by object
    // name.
    apply_focus_order(this, mail_drop_focus_order());
}

// Drop by drop down the left column and then the right, each drop's memory, history and
// alert length; then the personal store and Ok.
const FocusOrder& mail_drop_focus_order() {
    // Each entry pairs a control's object name with the label that captions it, or nullptr. A
    // drop's three combos share the one caption on its memory combo.
    static const FocusOrder order{
        {"cboMem0", "lblDrop0"},
        {"cboHis0", nullptr},
        {"cboMailAler0", nullptr},
        {"cboMem1", "lblDrop1"},
        {"cboHis1", nullptr},
        {"cboMailAler1", nullptr},
        {"cboMem2", "lblDrop2"},
        {"cboHis2", nullptr},
        {"cboMailAler2", nullptr},
        {"cboMem3", "lblDrop3"},
        {"cboHis3", nullptr},
        {"cboMailAler3", nullptr},
        {"cboMem4", "lblDrop4"},
        {"cboHis4", nullptr},
        {"cboMailAler4", nullptr},
        {"cboMem5", "lblDrop5"},
        {"cboHis5", nullptr},
        {"cboMailAler5", nullptr},
        {"cboMem6", "lblDrop6"},
        {"cboHis6", nullptr},
        {"cboMailAler6", nullptr},
        {"cboMem7", "lblDrop7"},
        {"cboHis7", nullptr},
        {"cboMailAler7", nullptr},
        {"cboMem8", "lblDrop8"},
        {"cboHis8", nullptr},
        {"cboMailAler8", nullptr},
        {"cboMem9", "lblDrop9"},
        {"cboHis9", nullptr},
        {"cboMailAler9", nullptr},
        {"cboMem10", "lblDrop10"},
        {"cboHis10", nullptr},
        {"cboMailAler10", nullptr},
        {"cboMem11", "lblDrop11"},
        {"cboHis11", nullptr},
        {"cboMailAler11", nullptr},
        {"cboMem12", "lblDrop12"},
        {"cboHis12", nullptr},
        {"cboMailAler12", nullptr},
        {"cboMem13", "lblDrop13"},
        {"cboHis13", nullptr},
        {"cboMailAler13", nullptr},
        {"cboMem14", "lblPersonalMemory"},
        {"cboPersonal", "lblPersonalAlert"},
        {"Command1", nullptr},
    };
    return order;
}

}  // namespace qrv47::ui
