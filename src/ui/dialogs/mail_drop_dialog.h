#pragma once
// "Personal and Mail Drop Status Control" (Form6): renders the view-model's mail-drop dialog.

#include <QDialog>

#include "ui/bindings.h"

namespace qrv47::ui {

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
