#pragma once
// "Personal and Mail Drop Status Control" (Form6): renders the view-model's mail-drop dialog.

#include <QDialog>

#include "ui/bindings.h"
#include "ui/focus_order.h"

namespace qrv47::ui {

const FocusOrder& mail_drop_focus_order();

class MailDropDialog : public QDialog {
    Q_OBJECT
public:
    MailDropDialog(editor::Editor& ed, Forwarder& fw, QWidget* parent);
    void render() { binder_.render(); }

protected:
    void reject() override { accept(); }

private:
    Binder binder_;
};

}  // namespace qrv47::ui
