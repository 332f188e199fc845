// The "Alerts and Status" and "Prompts Edit" pages and the Russian keyboard, driven through
// the main window's widgets against a started editor.
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#ifdef QRV47_PLATFORM_ACCESSIBILITY
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#endif

#include "editor/editor.h"
#include "editor/field_edit.h"
#include "image/field_table.h"
#include "image/prompt_record.h"
#include "ui/about_window.h"
#include "ui/background_panel.h"
#include "ui/controls/press_button.h"
#include "ui/controls/slider.h"
#include "ui/dialogs/function_bit_dialog.h"
#include "ui/dialogs/mail_drop_dialog.h"
#include "ui/dialogs/programming_dialog.h"
#include "ui/main_window.h"
#include "ui/pages/alerts_page.h"
#include "ui/pages/code_page.h"
#include "ui/pages/prompt_pages.h"
#include "ui/prompt_cells_row.h"
#include "ui/qt_operator.h"
#include "ui/russian_keyboard.h"

using namespace qrv47;
using namespace qrv47::ui;
using editor::Editor;

namespace {

// Answers without a screen and keeps what was shown.
struct TestOperator : QtOperator {
    std::vector<std::string> shown;

protected:
    void show_message(const std::string& text, Icon, const std::string&) override {
        shown.push_back(text);
    }
    bool show_question(const std::string& text, Icon) override {
        shown.push_back(text);
        return false;
    }
};

// The main window started as the program starts it, without a programmer link.
struct Rig {
    QTemporaryDir folder;
    TestOperator op;
    Editor ed{op, Editor::Config{LinkType::Lpt, folder.path().toStdString()}};
    MainWindow window{ed, op};

    Rig() {
        window.capture_reference();
        ed.start_up();
        window.render();
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        op.shown.clear();
    }
    template <typename W = QWidget>
    W* find(const QString& name) {
        W* w = window.findChild<W*>(name);
        if (!w) qWarning("no widget %s", qPrintable(name));
        return w;
    }
    RussianKeyboard* keyboard() { return find<RussianKeyboard>("Form3"); }
    PromptCellsRow* row(int r) {
        return find<PromptCellsRow>(QStringLiteral("Image1Row%1").arg(r));
    }
    QLineEdit* prompt_box(int p) { return find<QLineEdit>(QStringLiteral("txtPrompt%1").arg(p)); }
    void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
    void tab(const char* button) { click(find(QString::fromLatin1(button))); }
    void press_key(int code) { click(keyboard()->key(static_cast<std::uint8_t>(code))); }
    void choose(const char* list, int entry) {
        emit find<QComboBox>(QString::fromLatin1(list))->activated(entry);
    }
    void russian_prompts() {
        tab("EMoptStatus");
        choose("cboLng", 4);
        tab("EMoptPrompts");
    }
    void click_cell(int cell) {
        PromptCellsRow* r = row(cell / 20);
        QTest::mouseClick(r, Qt::LeftButton, {}, r->cell_rect(cell % 20).center().toPoint());
    }

    // The keyboard alone: a key to whatever has the focus, Tab until a control has it, text
    // as a keyboard layout with these letters sends it (QTest types Latin-1 only).
    static QString focused() {
        QWidget* w = QApplication::focusWidget();
        return w ? w->objectName() : QString();
    }
    static void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* w = QApplication::focusWidget();
        QVERIFY2(w, "nothing has the focus");
        QTest::keyClick(w, Qt::Key(k), mods);
    }
    static bool tab_to(const char* name) {
        for (int i = 0; i < 200; ++i) {
            if (focused() == QLatin1String(name)) return true;
            QWidget* w = QApplication::focusWidget();
            if (!w) return false;
            QTest::keyClick(w, Qt::Key_Tab);
        }
        qWarning("Tab never reached %s", name);
        return false;
    }
    static void type(const QString& text) {
        for (const QChar c : text) {
            QWidget* w = QApplication::focusWidget();
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &press);
            QApplication::sendEvent(w, &release);
        }
    }
};

// Tab from the first control of an order through to its last, and Shift+Tab back: each key
// lands on the next control the operator can use now (shown and enabled).
void walk_order(QWidget* root, const FocusOrder& order) {
    QStringList expected;
    for (const FocusStop& stop : order) {
        QWidget* w = root->findChild<QWidget*>(QString::fromLatin1(stop.control));
        QVERIFY2(w, stop.control);
        if (w->isVisible() && w->isEnabled()) expected << w->objectName();
    }
    QVERIFY(expected.size() >= 2);
    QWidget* first = root->findChild<QWidget*>(expected.front());
    first->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(Rig::focused(), expected.front());
    QStringList forward{Rig::focused()};
    while (forward.size() < expected.size()) {
        Rig::key(Qt::Key_Tab);
        forward << Rig::focused();
    }
    QCOMPARE(forward, expected);
    QStringList back{Rig::focused()};
    while (back.size() < expected.size()) {
        Rig::key(Qt::Key_Tab, Qt::ShiftModifier);
        back.prepend(Rig::focused());
    }
    QCOMPARE(back, expected);
}

}  // namespace

class PagesTest : public QObject {
    Q_OBJECT
private slots:
    void keyboardWritesAtTheCursorsAddress_data();
    void keyboardWritesAtTheCursorsAddress();
    void keyboardStaysOnTheLastCellOfItsRow();
    void keyboardChangesNothingInWriteMode();
    void keyboardOpensWithThePromptsTabOnlyWhileRussian();
    void sliderFollowsItsThumbInStepsOf15Twips_data();
    void sliderFollowsItsThumbInStepsOf15Twips();
    void sliderDragAndWriteMode();
    void tooLongPromptIsRefusedAndKeepsTheFocus();
    void promptTakesPcCharactersOnly();
    void promptWidthsFollowFontClassLanguageAndScale();
    void alignCommandsActOnTheCurrentPrompt();
    void everyFieldShowsTheViewModelsValue();
    void everyWidgetHasAnAccessibleName();
    void readerHearsEntryValuesListChangesAndStatus();
    void tabFollowsEachPagesOrder_data();
    void tabFollowsEachPagesOrder();
    void tabFollowsEachDialogsOrder();
    void keysAloneSetContrastLogoAndPrompts();
    void keysAloneEditRussianRows();
};

void PagesTest::keyboardWritesAtTheCursorsAddress_data() {
    QTest::addColumn<int>("cell");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("next_cell");
    QTest::newRow("first cell") << 0 << 97 << 0x116 << 1;
    QTest::newRow("cursor 559") << 559 << 98 << 0x345 << 560;
    QTest::newRow("cursor 560, first chirp cell") << 560 << 99 << 0x3B2 << 561;
    QTest::newRow("space") << 41 << 32 << 0x116 + 41 << 42;
    QTest::newRow("the key showing Њ") << 42 << 0 << 0x116 + 42 << 43;
    QTest::newRow("last row, last cell") << 597 << 126 << 0x3C6 + 17 << 597;
}

void PagesTest::keyboardWritesAtTheCursorsAddress() {
    QFETCH(int, cell);
    QFETCH(int, key);
    QFETCH(int, address);
    QFETCH(int, next_cell);
    Rig rig;
    rig.russian_prompts();
    if (cell % 20 < 18) {
        rig.click_cell(cell);
    } else {
        // Past the 18 cells of a row no click reaches; the address arithmetic still holds.
        rig.ed.cursor_cell = cell;
    }
    QCOMPARE(rig.ed.cursor_cell, cell);
    rig.press_key(key);
    QCOMPARE(int(rig.ed.image[address]), key);
    QCOMPARE(rig.ed.cursor_cell, next_cell);
    if (cell % 20 < 18) QCOMPARE(int(rig.row(cell / 20)->code(cell % 20)), key);
    QCOMPARE(rig.keyboard()->focusWidget(), rig.keyboard()->keyArea());
}

void PagesTest::keyboardStaysOnTheLastCellOfItsRow() {
    Rig rig;
    rig.russian_prompts();
    rig.click_cell(4 * 20 + 16);
    rig.press_key(100);
    QCOMPARE(rig.row(4)->cursor_column(), 17);
    rig.press_key(101);
    rig.press_key(102);  // overwrites the same byte
    QCOMPARE(rig.ed.cursor_cell, 4 * 20 + 17);
    QCOMPARE(int(rig.ed.image[0x116 + 4 * 20 + 17]), 102);
    QCOMPARE(int(rig.row(4)->code(17)), 102);
    QCOMPARE(rig.row(5)->cursor_column(), -1);
}

void PagesTest::keyboardChangesNothingInWriteMode() {
    Rig rig;
    rig.russian_prompts();
    rig.click(rig.find("WriteOpt"));
    QCOMPARE(rig.ed.mode(), editor::Mode::Write);
    const PagerImage before = rig.ed.image;
    const auto cells = rig.ed.Image1;
    for (int key : {97, 32, 0}) rig.press_key(key);
    QCOMPARE(rig.ed.image, before);
    QVERIFY(rig.ed.Image1 == cells);
    QCOMPARE(rig.ed.cursor_cell, 0);
    QCOMPARE(rig.keyboard()->focusWidget(), rig.keyboard()->keyArea());
}

void PagesTest::keyboardOpensWithThePromptsTabOnlyWhileRussian() {
    Rig rig;
    RussianKeyboard* kb = rig.keyboard();
    rig.tab("EMoptPrompts");
    QVERIFY(rig.find("picSet5")->isVisible());
    QVERIFY(!kb->isVisible());

    rig.russian_prompts();
    QVERIFY(kb->isVisible());
    QVERIFY(rig.find("picSet6")->isVisible());
    QVERIFY(!rig.find("picSet5")->isVisible());
    QCOMPARE(rig.row(0)->cursor_column(), 0);  // the first cell carries the marker
    rig.tab("EMoptStatus");
    QVERIFY(!kb->isVisible());
    rig.tab("EMoptPrompts");
    QVERIFY(kb->isVisible());
    rig.tab("EMoptCode");
    QVERIFY(!kb->isVisible());

    // Closed by the operator, it opens again with the next visit to the tab.
    rig.tab("EMoptPrompts");
    kb->close();
    QVERIFY(!rig.ed.keyboard_open());
    rig.tab("EMoptCode");
    rig.tab("EMoptPrompts");
    QVERIFY(kb->isVisible());
}

void PagesTest::sliderFollowsItsThumbInStepsOf15Twips_data() {
    // The slider is 77 pixels (1155 twips) wide with a 150-twip thumb, 1 to 8.
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("value");
    QTest::newRow("left end") << 0 << 1;
    QTest::newRow("one step") << 7 << 1;
    QTest::newRow("middle") << 47 << 5;
    QTest::newRow("right end") << 74 << 8;
}

void PagesTest::sliderFollowsItsThumbInStepsOf15Twips() {
    QFETCH(int, x);
    QFETCH(int, value);
    Rig rig;
    rig.tab("EMoptStatus");
    auto* slider = rig.find<Slider>("Slider1");
    QCOMPARE(slider->width() * 15, 1155);
    rig.ed.set_slider(value == 1 ? 8 : 1);  // start away from the target
    rig.window.render();
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(x, slider->height() / 2));
    QCOMPARE(slider->model().thumb_edge() % 15, 0);
    QCOMPARE(rig.ed.Slider1.value, value);
    QCOMPARE(int(rig.ed.image[0x0E9]), value);
    QCOMPARE(rig.find<QLabel>("lblValue")->text(), QString::number(value));
    QVERIFY(rig.ed.state.SliderChanged);
}

void PagesTest::sliderDragAndWriteMode() {
    Rig rig;
    rig.tab("EMoptStatus");
    auto* slider = rig.find<Slider>("Slider1");
    const int y = slider->height() / 2;
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(slider->model().thumb_edge() / 15 + 5, y));
    QCOMPARE(rig.ed.Slider1.value, 4);  // picking the thumb up changes nothing
    QMouseEvent move(QEvent::MouseMove, QPointF(74, y), slider->mapToGlobal(QPointF(74, y)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(slider, &move);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(74, y));
    QCOMPARE(rig.ed.Slider1.value, 8);
    QCOMPARE(int(rig.ed.image[0x0E9]), 8);

    rig.click(rig.find("WriteOpt"));
    QVERIFY(!slider->isVisible());
    for (const char* name :
         {"chkCtl22", "cboSLC", "chkMenu0", "txtPass", "optLogoAlign0", "cboLng"})
        QVERIFY2(!rig.find(QString::fromLatin1(name))->isEnabled(), name);
    rig.click(rig.find("ModifyOpt"));
    QVERIFY(slider->isVisible());
}

void PagesTest::tooLongPromptIsRefusedAndKeepsTheFocus() {
    Rig rig;
    rig.tab("EMoptPrompts");
    QLineEdit* box = rig.prompt_box(2);  // small font: 21 may be typed
    const PagerImage before = rig.ed.image;
    rig.click(box);
    QVERIFY(box->hasFocus());
    box->selectAll();
    QTest::keyClicks(box, "ABCDEFGHIJKLMNOPQRS");  // 19 visible characters
    rig.click(rig.prompt_box(3));                  // the operator moves on
    QCOMPARE(rig.op.shown,
             std::vector<std::string>{"Can not exceed 18 characters exclude left space!"});
    QCOMPARE(rig.ed.image, before);
    QTRY_VERIFY(box->hasFocus());
    QCOMPARE(box->text(), QString("ABCDEFGHIJKLMNOPQRS"));

    // Corrected, the entry is taken when Enter moves the focus on.
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(rig.op.shown.size(), std::size_t{1});
    QCOMPARE(int(rig.ed.image[0x128 + 1]), 18);
}

// Typed Unicode goes into the image as the PC's single-byte characters; a character that set
// has not is refused with a message and never reaches the box.
void PagesTest::promptTakesPcCharactersOnly() {
    Rig rig;
    rig.tab("EMoptPrompts");
    QLineEdit* box = rig.prompt_box(2);
    rig.click(box);
    box->selectAll();
    // Keys as a keyboard layout with these letters sends them (QTest types ASCII only).
    for (const QChar c : QString::fromUtf8("Men\u00fc\u20ac\u0416")) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &press);
        QApplication::sendEvent(box, &release);
    }
    QCOMPARE(rig.op.shown.size(), std::size_t{1});
    QVERIFY(rig.op.shown[0].find("U+0416") != std::string::npos);
    QCOMPARE(box->text(), QString::fromUtf8("Men\u00fc\u20ac"));
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(int(rig.ed.image[0x128 + 1]), 5);  // five characters, one byte each
    QCOMPARE(int(rig.ed.image[0x128 + 2 + 3]), 0xFC);
    QCOMPARE(int(rig.ed.image[0x128 + 2 + 4]), 0x80);
    QCOMPARE(box->text(), QString::fromUtf8("Men\u00fc\u20ac"));
}

void PagesTest::promptWidthsFollowFontClassLanguageAndScale() {
    Rig rig;
    rig.tab("EMoptPrompts");
    QLineEdit* large = rig.prompt_box(1);  // NO PAGES
    QLineEdit* small = rig.prompt_box(2);  // UP OR ESCAPE
    QVERIFY(large->font().bold() && !small->font().bold());
    QVERIFY(large->width() < small->width());
    QCOMPARE(large->maxLength(), 16);
    QCOMPARE(small->maxLength(), 21);

    // Twice as wide and one and a half times as high: the fonts grow by 1.5, and so do the
    // boxes, which are as wide as their spaces rather than twice their design width.
    const int width = small->width();
    QWidget* client = rig.window.background();
    const QSize design = client->size();
    rig.window.resize(rig.window.width() + design.width(),
                      rig.window.height() + design.height() / 2);
    QTRY_COMPARE(client->size(), QSize(design.width() * 2, design.height() * 3 / 2));
    QVERIFY2(small->width() > width * 13 / 10 && small->width() < width * 17 / 10,
             qPrintable(QStringLiteral("%1 -> %2").arg(width).arg(small->width())));

    rig.tab("EMoptStatus");
    rig.choose("cboLng", 3);  // German: every prompt in the regular font
    QVERIFY(!large->font().bold());
    QCOMPARE(large->width(), small->width());
    QCOMPARE(large->maxLength(), 21);
}

void PagesTest::alignCommandsActOnTheCurrentPrompt() {
    Rig rig;
    rig.tab("EMoptPrompts");
    QLineEdit* box = rig.prompt_box(1);  // large: 16 characters
    rig.click(box);
    box->selectAll();
    QTest::keyClicks(box, "AB");
    rig.click(rig.find("optAlign1"));
    QCOMPARE(box->text(), QString(7, ' ') + "AB");
    QTRY_VERIFY(box->hasFocus());  // committed when the focus moves on
    rig.click(rig.prompt_box(2));
    QCOMPARE(int(rig.ed.image[0x114] & 0x0F), 7);

    // The logo's own buttons act on the logo, whatever prompt was current.
    rig.tab("EMoptStatus");
    rig.click(rig.find("optLogoAlign2"));
    QCOMPARE(rig.find<QLineEdit>("txtPrompt0")->text(), QString(10, ' ') + "MORVAN");
}

namespace {

// What a widget shows, against what the view-model's control holds.
bool shows(QWidget* w, const editor::Control* c, QString* why) {
    if (auto* box = qobject_cast<QCheckBox*>(w)) {
        const auto* m = static_cast<const editor::CheckBox*>(c);
        *why = QStringLiteral("checked %1, model %2").arg(box->isChecked()).arg(m->checked);
        return box->isChecked() == m->checked;
    }
    if (auto* list = qobject_cast<QComboBox*>(w)) {
        const auto* m = static_cast<const editor::ComboBox*>(c);
        *why = QStringLiteral("entry %1, model %2").arg(list->currentIndex()).arg(m->selected);
        return list->currentIndex() == m->selected;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        const auto* m = static_cast<const editor::TextBox*>(c);
        *why = QStringLiteral("'%1', model '%2'").arg(edit->text(), from_pc(m->text));
        return edit->text() == from_pc(m->text);
    }
    if (auto* label = qobject_cast<QLabel*>(w)) {
        const auto* m = static_cast<const editor::Label*>(c);
        *why = QStringLiteral("'%1', model '%2'").arg(label->text(), from_pc(m->text));
        return label->text() == from_pc(m->text);
    }
    if (auto* slider = qobject_cast<Slider*>(w)) {
        const auto* m = static_cast<const editor::Slider*>(c);
        *why = QStringLiteral("%1, model %2").arg(slider->value()).arg(m->value);
        return slider->value() == m->value;
    }
    *why = QStringLiteral("a widget of an unexpected kind");
    return false;
}

// The view-model control a field's control name and index stand for.
const editor::Control* model_of(Editor& ed, std::string_view name, int i, bool in_dialog) {
    auto at = [i](auto& array) -> const editor::Control* {
        return &array.at(static_cast<std::size_t>(i));
    };
    if (name == "chkCtl") return at(ed.chkCtl);
    if (name == "cboCtl") return at(ed.cboCtl);
    if (name == "cboDft") return &ed.cboDft;
    if (name == "cboLogo") return &ed.cboLogo;
    if (name == "cboLng") return &ed.cboLng;
    if (name == "cboType") return in_dialog ? at(ed.form5.cboType) : at(ed.cboType);
    if (name == "txtFreq") return &ed.txtFreq;
    if (name == "txtAddr") return at(ed.txtAddr);
    if (name == "txtPass") return &ed.txtPass;
    if (name == "txtPrompt") return at(ed.txtPrompt);
    if (name == "lblCHANNEL") return at(ed.lblCHANNEL);
    if (name == "lblPLLR") return &ed.lblPLLR;
    if (name == "lblPLLN") return &ed.lblPLLN;
    if (name == "Slider1") return &ed.Slider1;
    if (name == "cboTone") return &ed.cboTone;
    if (name == "chkMenu") return at(ed.chkMenu);
    if (name == "cboSLC") return &ed.cboSLC;
    if (name == "cboORC") return &ed.cboORC;
    if (name == "cboBatLev") return at(ed.cboBatLev);
    if (name == "chkFunEn") return at(ed.form5.chkFunEn);
    if (name == "chkPri") return at(ed.form5.chkPri);
    if (name == "cboDisp") return at(ed.form5.cboDisp);
    if (name == "cboMem") return at(ed.form6.cboMem);
    if (name == "cboHis") return at(ed.form6.cboHis);
    if (name == "cboMailAler") return at(ed.form6.cboMailAler);
    if (name == "cboPersonal") return &ed.form6.cboPersonal;
    return nullptr;
}

QString widget_name(const FieldDef& f) {
    QString name = QString::fromLatin1(f.control.data(), int(f.control.size()));
    return f.index >= 0 ? name + QString::number(f.index) : name;
}

// Function bits of capcodes 1-4 ("capcode1.A.enable") live in their dialog.
bool function_bit_field(const FieldDef& f) {
    return f.name.find('.') != f.name.rfind('.');
}

bool store_field(const FieldDef& f) {
    return f.control == "cboMem" || f.control == "cboHis" || f.control == "cboMailAler" ||
           f.control == "cboPersonal";
}

}  // namespace

void PagesTest::everyFieldShowsTheViewModelsValue() {
    Rig rig;
    Editor& ed = rig.ed;
    const PagerImage defaults = ed.image;
    // A non-default image: every field that takes a value takes another one, as edits would.
    int changed = 0;
    for (const FieldDef& f : field_table()) {
        std::string value;
        if (!f.entries.empty()) {
            const std::string shown = decode_field(ed.image, f);
            std::size_t next = 1;
            for (std::size_t e = 0; e < f.entries.size(); ++e)
                if (std::string(f.entries[e]) == shown) next = (e + 1) % f.entries.size();
            value = std::string(f.entries[next]);
        } else if (f.kind == FieldKind::Chk || f.kind == FieldKind::ChkN ||
                   f.kind == FieldKind::MenuItem) {
            value = decode_field(ed.image, f) == "on" ? "off" : "on";
        } else if (f.kind == FieldKind::Capcode) {
            value = std::to_string(1000 + f.index * 111);
        } else if (f.kind == FieldKind::Prompt) {
            value = f.index == 0 ? "ACME" : "P" + std::to_string(f.index);
        } else if (f.name == "access-code") {
            value = "4321";
        } else if (f.name == "contrast") {
            value = "6";
        } else {
            continue;
        }
        if (editor::edit_field(ed, f, value).applied()) ++changed;
    }
    QVERIFY2(changed > 150, qPrintable(QString::number(changed)));
    QVERIFY(ed.image != defaults);
    rig.window.forward([&ed] { ed.init_ctl(); });

    int checked = 0;
    for (const FieldDef& f : field_table()) {
        if (f.control.empty()) continue;  // kept in the image, shown nowhere
        const bool function_bit = function_bit_field(f);
        const bool store = store_field(f);
        const QString name = widget_name(f);
        const QString label =
            QString::fromLatin1(f.name.data(), int(f.name.size())) + " (" + name + ")";
        // A dialog's field is looked for in the dialog as the window opens it.
        std::unique_ptr<QDialog> dialog;
        if (function_bit) {
            const int capcode = f.name[7] - '0';
            ed.click_function_bits(capcode == 1 ? 3 : capcode - 2);
            auto* d = new FunctionBitDialog(ed, rig.window, &rig.window);
            d->render();
            dialog.reset(d);
        } else if (store) {
            ed.open_mail_drops();
            auto* d = new MailDropDialog(ed, rig.window, &rig.window);
            d->render();
            dialog.reset(d);
        }
        QWidget* root = dialog ? static_cast<QWidget*>(dialog.get()) : &rig.window;
        QWidget* w = root->findChild<QWidget*>(name);
        QVERIFY2(w, qPrintable("no control for " + label));
        const editor::Control* c = model_of(ed, f.control, f.index, function_bit);
        QVERIFY2(c, qPrintable("no model for " + label));
        QString why;
        QVERIFY2(shows(w, c, &why), qPrintable(label + ": " + why));
        ++checked;
        if (function_bit) ed.close_function_bits();
        if (store) ed.close_mail_drops();
    }
    QVERIFY(checked > 150);
}

namespace {

QAccessibleInterface* heard(QObject* w) {
    QAccessibleInterface* i = QAccessible::queryAccessibleInterface(w);
    if (!i) qWarning("no accessible interface for %s", qPrintable(w->objectName()));
    return i;
}

}  // namespace

// What a screen reader is told about every window and dialog: a name for every control and
// never an internal one, no frames, lists named with their context and telling their entry,
// the slider's value, the picture buttons' press action, Russian rows in Cyrillic, the page
// tabs with the selected one, and in Write Mode the locked controls as unavailable.
void PagesTest::everyWidgetHasAnAccessibleName() {
    Rig rig;
    rig.russian_prompts();  // the Russian rows show their cells
    // The window, its pages and dialogs, and the keyboard (a window of its own, owned by it).
    rig.ed.click_function_bits(0);
    auto* functions = new FunctionBitDialog(rig.ed, rig.window, &rig.window);
    functions->render();
    rig.ed.close_function_bits();
    rig.ed.open_mail_drops();
    auto* drops = new MailDropDialog(rig.ed, rig.window, &rig.window);
    drops->render();
    rig.ed.close_mail_drops();
    auto* about = new AboutWindow(LinkType::Lpt, &rig.window);
    QList<QWidget*> widgets{&rig.window};
    widgets << rig.window.findChildren<QWidget*>();
    int named = 0;
    QStringList unnamed, internal, frames, fillers;
    for (QWidget* w : widgets) {
        if (w->objectName().isEmpty() || w->objectName().startsWith("qt_")) continue;
        ++named;
        if (w->accessibleName().isEmpty()) unnamed << w->objectName();
        QAccessibleInterface* i = heard(w);
        QVERIFY(i);
        const QString name = i->text(QAccessible::Name);
        if (name == w->objectName() || i->text(QAccessible::Description) == w->objectName())
            internal << w->objectName();
        if (i->role() == QAccessible::Border) frames << w->objectName();
        const bool control = (w->focusPolicy() & Qt::TabFocus) && !w->isWindow();
        if (control && (name.isEmpty() || i->role() == QAccessible::Client))
            fillers << w->objectName();
        if (auto* list = qobject_cast<QComboBox*>(w)) {
            QCOMPARE(i->role(), QAccessible::ComboBox);
            QCOMPARE(name, list->accessibleName());
            QCOMPARE(i->text(QAccessible::Value), list->currentText());
        }
        if (qobject_cast<PressButton*>(w)) {
            QCOMPARE(i->role(), QAccessible::Button);
            QVERIFY(i->actionInterface());
            QVERIFY(i->actionInterface()->actionNames().contains(
                QAccessibleActionInterface::pressAction()));
        }
        if (auto* row = qobject_cast<PromptCellsRow*>(w)) {
            QCOMPARE(i->role(), QAccessible::EditableText);
            QVERIFY(i->textInterface());
            QCOMPARE(i->textInterface()->characterCount(), 18);
            const QString text = i->text(QAccessible::Value);
            QCOMPARE(i->textInterface()->text(0, 18), text);
            QCOMPARE(text, row->reading());
            // Russian text: the Latin capitals the pager borrows read as Cyrillic letters.
            for (const QChar c : QStringLiteral("ABCEHKMOPTX"))
                QVERIFY2(!text.contains(c), qPrintable(w->objectName() + ": " + text));
        }
    }
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(' ')));
    QVERIFY2(internal.isEmpty(), qPrintable("internal names heard: " + internal.join(' ')));
    QVERIFY2(frames.isEmpty(), qPrintable("heard as frames: " + frames.join(' ')));
    QVERIFY2(fillers.isEmpty(), qPrintable("controls without name or role: " + fillers.join(' ')));
    QVERIFY(named > 400);  // every page and the keyboard were walked
    QCOMPARE(heard(rig.find("picSet1"))->role(), QAccessible::Pane);
    QCOMPARE(heard(rig.find("picPLL"))->text(QAccessible::Name), QString("PLL settings"));

    // Lists named with their context, whatever entry they show.
    const std::pair<QWidget*, const char*> lists[] = {
        {rig.find("cboCtl1"), "Capcode 5 display"},
        {rig.find("cboType1"), "Capcode 6 type"},
        {functions->findChild<QWidget*>("cboDisp1"), "Function bit B message display"},
        {functions->findChild<QWidget*>("cboType3"), "Function bit D message type"},
        {drops->findChild<QWidget*>("cboMem6"), "Mail drop 7 memory"},
        {drops->findChild<QWidget*>("cboMailAler13"), "Mail drop E alert length"},
    };
    for (const auto& [w, expected] : lists) {
        QVERIFY(w);
        QCOMPARE(heard(w)->text(QAccessible::Name), QString::fromUtf8(expected));
    }
    QCOMPARE(heard(rig.find("Image1Row0"))->text(QAccessible::Value).trimmed(),
             QString::fromUtf8("НЕТ СООБЩЕНИЙ"));

    // The slider tells its value and range, and a value set through it is the operator's.
    rig.tab("EMoptStatus");
    QAccessibleValueInterface* value = heard(rig.find("Slider1"))->valueInterface();
    QVERIFY(value);
    QCOMPARE(heard(rig.find("Slider1"))->role(), QAccessible::Slider);
    QCOMPARE(value->minimumValue().toInt(), 1);
    QCOMPARE(value->maximumValue().toInt(), 8);
    QCOMPARE(value->currentValue().toInt(), rig.ed.Slider1.value);
    value->setCurrentValue(6);
    QCOMPARE(rig.ed.Slider1.value, 6);
    QCOMPARE(int(rig.ed.image[0x0E9]), 6);
    QVERIFY(rig.ed.state.SliderChanged);

    // A picture button pressed by a screen reader.
    heard(functions->findChild<QWidget*>("Command1"))
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(functions->result(), int(QDialog::Accepted));
    heard(about->closeButton())
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(about->result(), int(QDialog::Rejected));

    // The page tabs: the selected one is the label in its button's place.
    auto tab_state = [&](const char* name) { return heard(rig.find(name))->state(); };
    QCOMPARE(heard(rig.find("Label15"))->role(), QAccessible::PageTab);
    QCOMPARE(heard(rig.find("EMoptCode"))->role(), QAccessible::PageTab);
    QVERIFY(tab_state("Label15").selected && !tab_state("Label15").invisible);
    QVERIFY(tab_state("EMoptStatus").invisible);
    QVERIFY(!tab_state("EMoptCode").selected && !tab_state("EMoptCode").invisible);
    QVERIFY(tab_state("Label14").invisible);
    heard(rig.find("EMoptCode"))
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(rig.window.selected_tab(), Tab::Code);
    QVERIFY(tab_state("Label14").selected && tab_state("Label15").invisible);

    // Write Mode locks the controls: heard as unavailable, named as before.
    rig.click(rig.find("WriteOpt"));
    int locked = 0;
    for (QWidget* w : rig.window.background()->findChildren<QWidget*>()) {
        const QString prefix = w->objectName().left(3);
        if (prefix != "txt" && prefix != "opt" && prefix != "cbo" && prefix != "chk" &&
            prefix != "cmd")
            continue;
        const QAccessible::State state = heard(w)->state();
        QVERIFY2(state.disabled, qPrintable(w->objectName()));
        QVERIFY(!heard(w)->text(QAccessible::Name).isEmpty());
        ++locked;
    }
    QVERIFY(locked > 100);
}

namespace {

// What the window told screen readers, as the platform bridge receives it.
struct HeardEvent {
    QObject* object;
    QAccessible::Event type;
    QString value;  // of a value change
};
std::vector<HeardEvent> g_heard;
void record_event(QAccessibleEvent* e) {
    QString value;
    if (e->type() == QAccessible::ValueChanged)
        value = static_cast<QAccessibleValueChangeEvent*>(e)->value().toString();
    g_heard.push_back({e->object(), e->type(), value});
}
bool told(QObject* w, QAccessible::Event type, const QString& value = {}) {
    for (const HeardEvent& e : g_heard)
        if (e.object == w && e.type == type && (value.isEmpty() || e.value == value)) return true;
    return false;
}

}  // namespace

// A number box empties itself for a new entry and still tells the value it holds; a closed
// list changed by a key tells its new value; the board status is a status bar that says its
// text and tells when it changes.
void PagesTest::readerHearsEntryValuesListChangesAndStatus() {
    Rig rig;
#ifdef QRV47_PLATFORM_ACCESSIBILITY
    // As when a screen reader is listening: Qt sends events only then.
    QPlatformAccessibility* platform =
        QGuiApplicationPrivate::platformIntegration()->accessibility();
    QVERIFY(platform);
    platform->setActive(true);
    const bool events = true;
#else
    const bool events = false;
#endif
    const auto previous = QAccessible::installUpdateHandler(&record_event);
    struct Entry {
        const char* page;
        const char* box;
    };
    const Entry entries[] = {{"EMoptCode", "txtFreq"},
                             {"EMoptCode", "txtAddr0"},
                             {"EMoptCode", "txtAddr5"},
                             {"EMoptStatus", "txtPass"}};
    for (const Entry& e : entries) {
        if (QWidget* t = rig.find(QString::fromLatin1(e.page)); t->isVisible()) rig.click(t);
        auto* box = rig.find<QLineEdit>(QString::fromLatin1(e.box));
        const QString held = box->text();
        QVERIFY2(!held.isEmpty(), e.box);
        box->setFocus(Qt::TabFocusReason);
        QVERIFY2(box->hasFocus(), e.box);
        // Emptied just after the focus is told, so a reader announces the box first.
        QTRY_COMPARE(box->text(), QString());
        QAccessibleInterface* i = heard(box);
        QVERIFY2(i->text(QAccessible::Description).startsWith("was " + held), e.box);
        QVERIFY(!i->text(QAccessible::Name).isEmpty());
        QVERIFY2(!events || told(box, QAccessible::DescriptionChanged), e.box);
        rig.find("picTabBack")->setFocus(Qt::MouseFocusReason);
        QCOMPARE(box->text(), held);
        QVERIFY(!heard(box)->text(QAccessible::Description).startsWith("was "));
    }

    struct ListKey {
        const char* page;
        const char* list;
        Qt::Key key;
    };
    const ListKey lists[] = {{"EMoptCode", "cboDft", Qt::Key_Down},
                             {"EMoptCode", "cboCtl9", Qt::Key_Up},
                             {"EMoptCode", "cboCtl1", Qt::Key_End},
                             {"EMoptStatus", "cboLng", Qt::Key_End}};
    for (const ListKey& l : lists) {
        if (QWidget* t = rig.find(QString::fromLatin1(l.page)); t->isVisible()) rig.click(t);
        auto* list = rig.find<QComboBox>(QString::fromLatin1(l.list));
        list->setFocus(Qt::TabFocusReason);
        if (l.key == Qt::Key_Up && list->currentIndex() == 0) QTest::keyClick(list, Qt::Key_Down);
        const int before = list->currentIndex();
        g_heard.clear();
        QTest::keyClick(list, l.key);
        QVERIFY2(list->currentIndex() != before, l.list);
        QAccessibleInterface* i = heard(list);
        QCOMPARE(i->text(QAccessible::Value), list->currentText());
        QVERIFY2(!events || told(list, QAccessible::ValueChanged, list->currentText()), l.list);
    }

    auto* status = rig.find<QLabel>("lblMsg");
    g_heard.clear();
    rig.op.connection_status("Connect !", Rgb{0, 128, 0});
    QAccessibleInterface* line = heard(status);
    QCOMPARE(line->role(), QAccessible::StatusBar);
    QCOMPARE(line->text(QAccessible::Name), QString("Connect !"));
    QCOMPARE(line->text(QAccessible::Description), QString("Programmer board status"));
    QVERIFY(!events || told(status, QAccessible::NameChanged));
    g_heard.clear();
    rig.op.connection_status("Disconnect !", Rgb{255, 0, 0});
    QCOMPARE(heard(status)->text(QAccessible::Name), QString("Disconnect !"));
    QVERIFY(!events || told(status, QAccessible::NameChanged));

    QAccessible::installUpdateHandler(previous);
#ifdef QRV47_PLATFORM_ACCESSIBILITY
    platform->setActive(false);
#endif
}

void PagesTest::tabFollowsEachPagesOrder_data() {
    QTest::addColumn<QString>("page");
    QTest::newRow("Code and Features") << "picSet1";
    QTest::newRow("Alerts and Status") << "picSet2";
    QTest::newRow("Alerts and Status, alert tone shown") << "picSet2+tone";
    QTest::newRow("Prompts Edit") << "picSet5";
    QTest::newRow("Prompts Edit, Russian") << "picSet6";
}

void PagesTest::tabFollowsEachPagesOrder() {
    QFETCH(QString, page);
    Rig rig;
    const FocusOrder* order = nullptr;
    if (page == "picSet1") {
        order = &code_page_focus_order();
    } else if (page.startsWith("picSet2")) {
        rig.tab("EMoptStatus");
        order = &alerts_page_focus_order();
        // The first menu switch shows the tone list, or hides it.
        if (page.endsWith("tone") != rig.find("cboTone")->isVisible())
            rig.click(rig.find("chkMenu0"));
        QCOMPARE(rig.find("cboTone")->isVisible(), page.endsWith("tone"));
    } else if (page == "picSet5") {
        rig.tab("EMoptPrompts");
        order = &latin_prompts_focus_order();
    } else {
        rig.russian_prompts();
        order = &russian_prompts_focus_order();
    }
    QWidget* panel = rig.find(page.left(7));
    QVERIFY(panel->isVisible());
    walk_order(panel, *order);
}

void PagesTest::tabFollowsEachDialogsOrder() {
    Rig rig;
    rig.ed.click_function_bits(0);
    {
        FunctionBitDialog dialog(rig.ed, rig.window, &rig.window);
        dialog.render();
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        walk_order(&dialog, function_bit_focus_order());
    }
    rig.ed.close_function_bits();
    rig.ed.open_mail_drops();
    {
        MailDropDialog dialog(rig.ed, rig.window, &rig.window);
        dialog.render();
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        walk_order(&dialog, mail_drop_focus_order());
    }
    rig.ed.close_mail_drops();
    // The programming dialog between two pagers of a batch.
    ProgrammingDialog* program = rig.window.programming_dialog();
    rig.ed.form2.cmdWrite.visible = rig.ed.form2.cmdExit.visible = true;
    rig.ed.form2.chkConfirm.visible = true;
    program->render_now();
    program->show();
    QVERIFY(QTest::qWaitForWindowActive(program));
    walk_order(program, {{"cmdWrite", nullptr},
                         {"cmdExit", nullptr},
                         {"Close1", nullptr},
                         {"chkConfirm", nullptr}});
    program->hide();
    AboutWindow about(LinkType::Lpt, &rig.window);
    about.show();
    QVERIFY(QTest::qWaitForWindowActive(&about));
    walk_order(&about, {{"cmdOK", nullptr}, {"Close1", nullptr}});
    // The picture buttons press with Space and Enter.
    Rig::key(Qt::Key_Space);
    QVERIFY(!about.isVisible());
    QCOMPARE(about.result(), int(QDialog::Accepted));  // Shift+Tab came back to OK
}

void PagesTest::keysAloneSetContrastLogoAndPrompts() {
    Rig rig;
    const PagerImage start = rig.ed.image;
    QVERIFY(Rig::tab_to("EMoptStatus"));
    Rig::key(Qt::Key_Space);
    QVERIFY(rig.find("picSet2")->isVisible());

    // The contrast: each key a step the pager gets, the value beside the slider following.
    QVERIFY(Rig::tab_to("Slider1"));
    QCOMPARE(rig.ed.Slider1.value, 4);
    const std::pair<int, int> steps[] = {
        {Qt::Key_Right, 5}, {Qt::Key_End, 8},  {Qt::Key_Up, 8},     {Qt::Key_PageDown, 6},
        {Qt::Key_Home, 1},  {Qt::Key_Left, 1}, {Qt::Key_PageUp, 3}, {Qt::Key_Down, 2}};
    for (const auto& [k, value] : steps) {
        Rig::key(k);
        QCOMPARE(rig.ed.Slider1.value, value);
        QCOMPARE(int(rig.ed.image[0x0E9]), value);
        QCOMPARE(rig.find<QLabel>("lblValue")->text(), QString::number(value));
    }
    QVERIFY(rig.ed.state.SliderChanged);

    // The logo's alignment by Tab and Space, and by its key from the logo box.
    const int logo = prompts()[0].address;
    QVERIFY(Rig::tab_to("optLogoAlign2"));
    Rig::key(Qt::Key_Space);
    QTRY_COMPARE(Rig::focused(), QString("txtPrompt0"));  // back in the box, as a click leaves it
    QCOMPARE(rig.find<QLineEdit>("txtPrompt0")->text(), QString(10, ' ') + "MORVAN");
    Rig::key(Qt::Key_C, Qt::AltModifier);
    QTRY_COMPARE(rig.find<QLineEdit>("txtPrompt0")->text(), QString(5, ' ') + "MORVAN");
    Rig::key(Qt::Key_Tab);  // leaving the box commits it
    QCOMPARE(int(rig.ed.image[logo] & 0x0F), 5);

    // A Latin prompt: typed, centred by its key, committed by Tab, then Load Default by Tab
    // and Space puts back its default bytes.
    QVERIFY(Rig::tab_to("EMoptPrompts"));
    Rig::key(Qt::Key_Space);
    QVERIFY(rig.find("picSet5")->isVisible());
    const int p30 = prompts()[30].address;
    QVERIFY(Rig::tab_to("txtPrompt30"));
    Rig::key(Qt::Key_A, Qt::ControlModifier);
    Rig::type("AB");
    Rig::key(Qt::Key_C, Qt::AltModifier);
    QLineEdit* box = rig.prompt_box(30);
    QTRY_VERIFY(box->text().startsWith(' '));
    const int spaces = box->text().indexOf('A');
    QCOMPARE(box->text().trimmed(), QString("AB"));
    Rig::key(Qt::Key_Tab);
    QCOMPARE(Rig::focused(), QString("optDefault"));
    QCOMPARE(int(rig.ed.image[p30] & 0x0F), spaces);
    QCOMPARE(int(rig.ed.image[p30 + 1]), 2);
    QCOMPARE(char(rig.ed.image[p30 + 2]), 'A');
    Rig::key(Qt::Key_Space);
    for (int b = 0; b < 20; ++b) QCOMPARE(rig.ed.image[p30 + b], start[p30 + b]);
    QCOMPARE(rig.op.shown, std::vector<std::string>{});
}

void PagesTest::keysAloneEditRussianRows() {
    Rig rig;
    QVERIFY(Rig::tab_to("EMoptStatus"));
    Rig::key(Qt::Key_Space);
    QVERIFY(Rig::tab_to("cboLng"));
    Rig::key(Qt::Key_End);  // the last language is Russian
    QCOMPARE(rig.ed.cboLng.selected, 4);
    QVERIFY(Rig::tab_to("EMoptPrompts"));
    Rig::key(Qt::Key_Space);
    QVERIFY(rig.find("picSet6")->isVisible());
    QVERIFY(rig.keyboard()->isVisible());
    QVERIFY(rig.window.isActiveWindow());  // the keyboard opens beside, without the focus

    const int cells = 0x116;
    QVERIFY(Rig::tab_to("Image1Row0"));
    Rig::type(QString::fromUtf8("Нет б"));
    QCOMPARE(int(rig.ed.image[cells + 0]), int('H'));
    QCOMPARE(int(rig.ed.image[cells + 1]), int('E'));
    QCOMPARE(int(rig.ed.image[cells + 2]), int('T'));
    QCOMPARE(int(rig.ed.image[cells + 3]), int(' '));
    QCOMPARE(int(rig.ed.image[cells + 4]), 97);
    QCOMPARE(rig.ed.cursor_cell, 5);
    Rig::key(Qt::Key_Backspace);
    QCOMPARE(int(rig.ed.image[cells + 4]), int(' '));
    QCOMPARE(rig.ed.cursor_cell, 4);
    Rig::key(Qt::Key_Left);
    Rig::key(Qt::Key_Left);
    Rig::key(Qt::Key_Delete);
    QCOMPARE(int(rig.ed.image[cells + 2]), int(' '));
    QCOMPARE(rig.ed.cursor_cell, 2);
    QCOMPARE(rig.row(0)->reading().left(3), QString::fromUtf8("НЕ "));

    // Down takes the cursor and the keyboard to the row below; End to its last cell.
    Rig::key(Qt::Key_Down);
    QCOMPARE(rig.ed.cursor_cell, 22);
    QCOMPARE(QApplication::focusWidget(), rig.row(1));
    Rig::key(Qt::Key_End);
    Rig::type(QString::fromUtf8("я"));
    QCOMPARE(int(rig.ed.image[cells + 37]), 119);
    QCOMPARE(rig.ed.cursor_cell, 37);

    // Tab passes the rows below without taking the cursor along: Align Left acts on the row
    // the operator was editing, here the first, which now starts with spaces.
    Rig::key(Qt::Key_Up);
    QCOMPARE(QApplication::focusWidget(), rig.row(0));
    Rig::key(Qt::Key_Home);
    Rig::type("   ");
    QCOMPARE(rig.ed.cursor_cell, 3);
    const PagerImage before = rig.ed.image;
    QVERIFY(Rig::tab_to("optRusL"));
    QCOMPARE(rig.ed.cursor_cell, 3);
    Rig::key(Qt::Key_Space);
    QVERIFY(rig.ed.image[cells] != ' ');
    const int record = russian_row_record(0);
    QVERIFY(rig.ed.image != before);
    for (std::size_t a = 0; a < kImageSize; ++a)
        if (int(a) < record || int(a) >= record + 20) QCOMPARE(rig.ed.image[a], before[a]);

    // The on-screen keys from the keyboard: Tab into them, arrows between them, Space presses.
    RussianKeyboard* kb = rig.keyboard();
    // The operator switches to it as the window manager lets them (Alt+Tab).
    QApplication::setActiveWindow(kb);
    QTRY_COMPARE(QApplication::activeWindow(), kb);
    QCOMPARE(Rig::focused(), QString("Picture1"));
    Rig::key(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), kb->key(33));
    Rig::key(Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), kb->key(48));
    Rig::key(Qt::Key_Right);
    QCOMPARE(QApplication::focusWidget(), kb->key(49));

    Rig::key(Qt::Key_Space);
    QCOMPARE(int(rig.ed.image[cells + 3]), 49);
    QCOMPARE(rig.ed.cursor_cell, 4);
    QCOMPARE(QApplication::focusWidget(), kb->key(49));
    Rig::type(QString::fromUtf8("ж"));  // typed into the keyboard window, its key's code
    QCOMPARE(int(rig.ed.image[cells + 4]), 102);
}

QTEST_MAIN(PagesTest)
#include "pages_test.moc"
