#pragma once
// Pager > Register…: renders the register search (editor/register_search.h): a field a
// scanner types into (the record it means opens at once), the search fields, the records found in a
// table, the count, and a record opened (Enter or a double click) with every field.  Reached in
// reading order by Tab; Escape closes.

#include <QDialog>

#include "editor/register_search.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace qrv47::ui {

class RegisterWindow : public QDialog {
    Q_OBJECT
public:
    RegisterWindow(editor::RegisterSearch& search, QWidget* parent);
    void search();
    // Looks up what the scan field holds and opens the record it means.
    void scan();
    // The record of a row of the table, as its own dialog (modal; Escape closes it).
    void open_record(int row);
    QLineEdit* field(editor::SearchField f) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void render();

    editor::RegisterSearch& search_;
    QLineEdit *scan_, *capcode_, *job_, *label_, *station_, *since_, *until_;
    QPushButton *search_button_, *close_;
    QTableWidget* table_;
    QLabel* status_;
};

}  // namespace qrv47::ui
