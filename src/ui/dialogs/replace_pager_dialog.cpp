/*
 * Asks for the capcode of the pager being replaced and the reason for replacing it, and holds them
 * for the caller. The constructor builds two labelled fields and a Write/Cancel box. accept()
 * checks both fields and stays open, with a warning and the focus on the wrong field, until both
 * pass. capcode() is set only when the dialog is accepted and reads 0 until then; reason() reads
 * the field live.
 */
#include "ui/dialogs/replace_pager_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "image/capcode.h"
#include "ui/qt_operator.h"

namespace qrv47::ui {

ReplacePagerDialog::ReplacePagerDialog(QtOperator& op, QWidget* parent) : QDialog(parent), op_(op) {
    setObjectName(QStringLiteral("replacePager"));
    setWindowTitle(QStringLiteral("Replace pager"));
    setAccessibleName(windowTitle());
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(
        QStringLiteral("The pager seated now is written with the capcodes of the lost or broken "
                       "pager whose verified record holds this capcode. Once it verifies, the "
                       "register marks the old pager replaced, with the reason."),
        this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    // Builds one form row: the caption label becomes the box's buddy, so its & letter jumps to the
    // box. The accessible name is the caption without the &, and the description doubles as the
    // tooltip.
    auto field = [&](const char* name, const char* caption, const char* description) {
        auto* box = new QLineEdit(this);
        box->setObjectName(QString::fromLatin1(name));
        auto* label = new QLabel(QString::fromLatin1(caption), this);
        label->setBuddy(box);
        box->setAccessibleName(label->text().remove('&'));
        box->setAccessibleDescription(QString::fromLatin1(description));
        box->setToolTip(box->accessibleDescription());
        box->setMinimumWidth(280);
        form->addRow(label, box);
        return box;
    };
    capcode_box_ = field("txtReplaceCapcode", "Lost pager's &capcode",
                         "Capcode 1 or 2 of the pager being replaced, 0 to 2097151");
    // Seven characters are enough for the largest capcode the message allows, 2097151.
    capcode_box_->setMaxLength(7);
    reason_box_ = field("txtReplaceReason", "&Reason",
                        "Why the pager is replaced (lost, broken ...): the register keeps it");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttons"));
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Write"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("cmdReplaceWrite"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cmdReplaceCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &ReplacePagerDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Typed in the order they are read: the capcode, the reason, then the buttons.
    setTabOrder(capcode_box_, reason_box_);
    setTabOrder(reason_box_, buttons->button(QDialogButtonBox::Ok));
    setTabOrder(buttons->button(QDialogButtonBox::Ok), buttons->button(QDialogButtonBox::Cancel));
    capcode_box_->setFocus(Qt::OtherFocusReason);
}

std::string ReplacePagerDialog::reason() const {
    return reason_box_->text().trimmed().toStdString();
}

void ReplacePagerDialog::accept() {
    // Every character must be a digit and the text must not be empty, so signs, spaces inside or
    // letters fail before toULong is called. "2097152" passes the digit test but fails the range
    // test.
    const QString typed = capcode_box_->text().trimmed();
    bool number = !typed.isEmpty();
    for (const QChar c : typed) number = number && c >= '0' && c <= '9';
    const unsigned long value = number ? typed.toULong() : 0;
    if (!number || value > kMaxCapcode) {
        op_.message("The capcode must be a number from 0 to 2097151.", Icon::Warning);
        capcode_box_->setFocus(Qt::OtherFocusReason);
        return;
    }
    // reason() trims, so a reason of only spaces counts as none.
    if (reason().empty()) {
        op_.message("Say why the pager is replaced: the register keeps the reason.", Icon::Warning);
        reason_box_->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Set only here, after both checks, so a cancelled dialog leaves capcode() at 0.
    capcode_ = static_cast<std::uint32_t>(value);
    QDialog::accept();
}

}  // namespace qrv47::ui
