#pragma once
// Pager > "Replace pager…": the capcode of the lost or broken pager and why it is replaced,
// both typed from the keyboard, each field named for screen readers.  What happens next (the
// register's rules, the write) is the application's; this dialog only asks.

#include <QDialog>
#include <cstdint>
#include <string>

class QLineEdit;

namespace qrv47::ui {

class QtOperator;

class ReplacePagerDialog : public QDialog {
    Q_OBJECT
public:
    explicit ReplacePagerDialog(QtOperator& op, QWidget* parent = nullptr);

    std::uint32_t capcode() const { return capcode_; }
    std::string reason() const;

    // A capcode that is no capcode, or no reason, is said and its field keeps the focus.
    void accept() override;

private:
    QtOperator& op_;
    QLineEdit* capcode_box_ = nullptr;
    QLineEdit* reason_box_ = nullptr;
    std::uint32_t capcode_ = 0;
};

}  // namespace qrv47::ui
