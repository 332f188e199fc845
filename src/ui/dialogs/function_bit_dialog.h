#pragma once
// "Capcode Function Bit Setting" (Form5): renders the view-model's function-bit dialog.

#include <QDialog>

#include "ui/bindings.h"
#include "ui/focus_order.h"

namespace qrv47::ui {

const FocusOrder& function_bit_focus_order();

class FunctionBitDialog : public QDialog {
    Q_OBJECT
public:
    FunctionBitDialog(editor::Editor& ed, Forwarder& fw, QWidget* parent);
    void render() { binder_.render(); }

protected:
    void reject() override;

private:
    editor::Editor& ed_;
    Forwarder& fw_;
    Binder binder_;
};

}  // namespace qrv47::ui
