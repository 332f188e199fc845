/*
 * Builds the "Code and Features" page on the background. It creates the mail-drop summary, the
 * frequency fields, the auto-increase boxes, the six capcodes with their function-bit summaries,
 * and the display and type of capcodes 5 and 6. Each widget is named and bound through the Binder,
 * which renders it from the editor's controls and forwards the operator's clicks and choices.
 * place_design() and apply_focus_order() then find the widgets by object name. Fixed tooltips are
 * then added to caption labels looked up by name; any that is not found is skipped.
 */
#include "ui/pages/code_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace qrv47::ui {

namespace {

// The ordinals for the six capcode caption tooltips, indexed by capcode position 0 to 5.
const char* const kOrdinals[] = {"1st", "2nd", "3rd", "4th", "5th", "6th"};

class CodePage : public Page {
public:
    void build(PageContext& cx) override {
        editor::Editor& ed = cx.ed;
        Binder& b = cx.binder;
        panel_ = make_page_panel(cx.background, QStringLiteral("picSet1"),
                                 QStringLiteral("Code and Features"));

        auto named = [this](QWidget* w, const QString& name, const QString& accessible) {
            w->setObjectName(name);
            w->setAccessibleName(accessible);
            return w;
        };
        // Creates a label bound to a view-model label. Text is left-aligned and vertically centred
        // unless `align` says otherwise.
        auto label = [&](const QString& name, const editor::Label& c, const QString& what,
                         Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
            auto* l = new QLabel(panel_);
            named(l, name, what);
            l->setAlignment(align);
            b.label(l, c);
        };

        // Mail-drop summary.
        static const char* const kDrops = "123456789ABCDE";
        // Column 0 is personal and group. Column k from 1 up is mail drop kDrops[k-1], so k = 10
        // gives "mail drop A". kDrops holds 14 characters, so the loop relies on kMailDrops being
        // at most 14. Each column gets memory, history and alert-length labels.
        for (int k = 0; k <= kMailDrops; ++k) {
            const QString col = k == 0 ? QStringLiteral("personal and group")
                                       : QStringLiteral("mail drop %1").arg(kDrops[k - 1]);
            label(QStringLiteral("lblMemory%1").arg(k), ed.lblMemory[k], "Memory of " + col,
                  Qt::AlignCenter);
            label(QStringLiteral("lblHistory%1").arg(k), ed.lblHistory[k], "History of " + col,
                  Qt::AlignCenter);
            label(QStringLiteral("lblLength%1").arg(k), ed.lblLength[k], "Alert length of " + col,
                  Qt::AlignCenter);
        }
        auto* alert = new QPushButton(QStringLiteral("Msg  Status\nSelect"), panel_);
        named(alert, QStringLiteral("cmdAlert"), QStringLiteral("Message status select"));
        b.button(alert, ed.cmdAlert, [&ed] { ed.open_mail_drops(); });

        // Frequency.
        auto* band = new QComboBox(panel_);
        named(band, QStringLiteral("cboDft"), QStringLiteral("Range Of Frequency"));
        b.combo(band, ed.cboDft, [&ed](int e) { ed.select_band(e); });
        auto* baud = new QComboBox(panel_);
        named(baud, QStringLiteral("cboCtl9"), QStringLiteral("POCSAG Signal Baud Rate"));
        b.combo(baud, ed.cboCtl[9], [&ed](int e) { ed.select_combo(9, e); });
        auto* freq = new QLineEdit(panel_);
        named(freq, QStringLiteral("txtFreq"), QStringLiteral("Frequency Of Pager"));
        b.text(freq, editor::TextRef::freq());
        // Both channel-spacing labels share one accessible name and differ only in object name.
        for (int i = 0; i < 2; ++i)
            label(QStringLiteral("lblCHANNEL%1").arg(i), ed.lblCHANNEL[i],
                  QStringLiteral("Channel spacing"));
        label(QStringLiteral("lblPLLR"), ed.lblPLLR, QStringLiteral("PLL-R(BASE)"));
        label(QStringLiteral("lblPLLN"), ed.lblPLLN, QStringLiteral("PLL-N(RFHX)"));
        label(QStringLiteral("lblMUTL"), ed.lblMUTL, QStringLiteral("MUTL"));

        // Auto increase.
        auto* auto1 = new QCheckBox(panel_);
        named(auto1, QStringLiteral("optAuto1"), QStringLiteral("1st Capcode Auto Increase"));
        b.check(auto1, ed.optAuto1, [&ed] { ed.click_auto_increase(1); });
        auto* auto2 = new QCheckBox(panel_);
        named(auto2, QStringLiteral("optAuto2"), QStringLiteral("2nd Capcode Auto Increase"));
        b.check(auto2, ed.optAuto2, [&ed] { ed.click_auto_increase(2); });

        // Capcodes.
        for (int k = 0; k < 6; ++k) {
            const QString nth = QStringLiteral("Capcode %1").arg(k + 1);
            auto* box = new QLineEdit(panel_);
            named(box, QStringLiteral("txtAddr%1").arg(k), nth);
            b.text(box, editor::TextRef::addr(k));
            auto* on = new QCheckBox(panel_);
            named(on, QStringLiteral("chkCtl%1").arg(10 + k), nth + " enable");
            b.check(on, ed.chkCtl[10 + k], [&ed, k] { ed.click_check(10 + k); });
            auto* funbit = new QFrame(panel_);
            named(funbit, QStringLiteral("picFunBit%1").arg(k), nth + " functions");
            b.control(funbit, ed.picFunBit[k]);
        }
        for (int g = 0; g < 4; ++g) {
            // The groups do not run in capcode order: g = 0, 1 and 2 are capcodes 2, 3 and 4, and
            // g = 3 is capcode 1. The index sent to click_function_bits() is still g, so cmdFunc3
            // belongs to capcode 1.
            const int capcode = g == 3 ? 1 : g + 2;
            const QString nth = QStringLiteral("capcode %1").arg(capcode);
            auto* fun = new QPushButton(QStringLiteral("Fun. Bit"), panel_);
            named(fun, QStringLiteral("cmdFunc%1").arg(g), "Function bits of " + nth);
            fun->setToolTip(
                QStringLiteral("Click to set function bit( A B C D ) message control."));
            b.button(fun, ed.cmdFunc[g], [&ed, g] { ed.click_function_bits(g); });
            label(QStringLiteral("tlblFunEn%1").arg(g), ed.tlblFunEn[g], "Enable of " + nth);
            label(QStringLiteral("tlblPri%1").arg(g), ed.tlblPri[g], "Priority of " + nth);
            label(QStringLiteral("tlblDisp%1").arg(g), ed.tlblDisp[g], "Display of " + nth);
            label(QStringLiteral("tlblType%1").arg(g), ed.tlblType[g], "Type of " + nth);
            // The note is word-wrapped and shown in dark red. Its text comes from EnToolTip[g] on
            // each render.
            auto* note = new QLabel(panel_);
            named(note, QStringLiteral("EnToolTip%1").arg(g), "Note on " + nth);
            note->setWordWrap(true);
            note->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            note->setStyleSheet(QStringLiteral("color: #a00000;"));
            b.label(note, ed.EnToolTip[g]);
        }
        // Capcodes 5 and 6. For j = 0 this uses chkCtl8 and cboCtl1; for j = 1 it uses chkCtl9 and
        // cboCtl7. The type lists are cboType0 and cboType1, which are separate from cboCtl9, the
        // baud-rate list above.
        for (int j = 0; j < 2; ++j) {
            const QString nth = QStringLiteral("Capcode %1").arg(j + 5);
            const int chk = 8 + j;
            const int cbo = j == 0 ? 1 : 7;
            auto* pri = new QCheckBox(panel_);
            named(pri, QStringLiteral("chkCtl%1").arg(chk), nth + " priority alert");
            pri->setToolTip(QStringLiteral("Priority Alert Control"));
            b.check(pri, ed.chkCtl[chk], [&ed, chk] { ed.click_check(chk); });
            auto* disp = new QComboBox(panel_);
            named(disp, QStringLiteral("cboCtl%1").arg(cbo), nth + " display");
            b.combo(disp, ed.cboCtl[cbo], [&ed, cbo](int e) { ed.select_combo(cbo, e); });
            auto* type = new QComboBox(panel_);
            named(type, QStringLiteral("cboType%1").arg(j), nth + " type");
            b.combo(type, ed.cboType[j], [&ed, j](int e) { ed.select_type(j, e); });
        }

        // This runs after every bound widget exists, because both tables find widgets by object
        // name. The caption labels below are looked up only after it.
        place_design(panel_, code_page_design());
        apply_focus_order(panel_, code_page_focus_order());

        // Fixed tooltips of captions.
        for (int k = 0; k < 6; ++k)
            if (auto* l = panel_->findChild<QLabel*>(QStringLiteral("lblCap%1").arg(k)))
                l->setToolTip(
                    QStringLiteral("Please input %1 Capcode( 7 Dec digits between 8 and 2097151 )")
                        .arg(kOrdinals[k]));
        if (auto* l = panel_->findChild<QLabel*>(QStringLiteral("lblChannel")))
            l->setToolTip(QStringLiteral("Channel spacing for Frequency."));
        for (int j = 0; j < 2; ++j) {
            if (auto* l = panel_->findChild<QLabel*>(QStringLiteral("lblDisplay%1").arg(j)))
                l->setToolTip(QStringLiteral("Message Display"));
            if (auto* l = panel_->findChild<QLabel*>(QStringLiteral("lblTypeCaption%1").arg(j)))
                l->setToolTip(QStringLiteral("Message Type"));
        }
        // The tooltip for column 0 of the mail-drop heads. The mail drops themselves follow.
        static const char* const kHeads[] = {"Personal & Group Message Status"};
        if (auto* l = panel_->findChild<QLabel*>(QStringLiteral("lblMail0")))
            l->setToolTip(QString::fromLatin1(kHeads[0]));
        // Head d names mail drop kDrops[d-1]. For example, lblMail14 gets "Mail Drop E Message
        // Status".
        for (int d = 1; d <= kMailDrops; ++d)
            if (auto* l = panel_->findChild<QLabel*>(QStringLiteral("lblMail%1").arg(d)))
                l->setToolTip(QStringLiteral("Mail Drop %1 Message Status").arg(kDrops[d - 1]));
    }

    QWidget* front_panel() override { return panel_; }
    std::vector<QWidget*> panels() override { return {panel_}; }

private:
    QFrame* panel_ = nullptr;
};

}  // namespace

// Returns an unbuilt page. build() must run before front_panel() or panels() returns a widget.
std::unique_ptr<Page> make_code_page() {
    return std::make_unique<CodePage>();
}

}  // namespace qrv47::ui
