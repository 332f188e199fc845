// The "Alerts and Status" and "Prompts Edit" pages and the Russian keyboard, driven through
// their widgets against a started editor.
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "editor/editor.h"
#include "scripted_operator.h"
#include "ui/alerts_and_prompts.h"
#include "ui/alerts_page.h"
#include "ui/bound_line_edit.h"
#include "ui/controls/slider.h"
#include "ui/prompt_cells_row.h"
#include "ui/prompt_pages.h"
#include "ui/russian_keyboard.h"

using namespace qrv47;
using namespace qrv47::ui;
using editor::Editor;

namespace {

// A started editor with the pages on a stand-in window that re-renders after every event.
struct Rig {
    QTemporaryDir folder;
    testing::ScriptedOperator op;
    Editor ed{op, Editor::Config{LinkType::Lpt, folder.path().toStdString()}};
    QWidget window;
    std::unique_ptr<AlertsAndPrompts> pages;

    Rig() {
        ed.start_up();
        op.clear();
        window.resize(619, 405);
        pages = std::make_unique<AlertsAndPrompts>(ed, &window, &window);
        QObject::connect(pages.get(), &AlertsAndPrompts::forwarded, [this] { pages->render(); });
        pages->render();
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }
    void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
    void press_key(int code) { click(pages->keyboard()->key(static_cast<std::uint8_t>(code))); }
    void russian() {
        ed.select_language(4);
        pages->prompts_tab_selected();
    }
};

}  // namespace

class PagesTest : public QObject {
    Q_OBJECT
private slots:
    void keyboardWritesAtTheCursorsAddress_data();
    void keyboardWritesAtTheCursorsAddress();
    void keyboardStaysOnTheLastCellAndGridFollows();
    void keyboardChangesNothingInWriteMode();
    void keyboardOpensOnlyForRussianPrompts();
    void sliderFollowsItsThumbInStepsOf15Twips_data();
    void sliderFollowsItsThumbInStepsOf15Twips();
    void sliderDragAndWriteMode();
    void tooLongPromptIsRefusedAndKeepsTheFocus();
    void promptWidthsFollowFontClassLanguageAndScale();
    void alignCommandsActOnTheCurrentPrompt();
    void everyControlHasAnAccessibleName();
};

void PagesTest::keyboardWritesAtTheCursorsAddress_data() {
    QTest::addColumn<int>("cell");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("next_cell");
    QTest::newRow("first cell") << 0 << 97 << 0x116 << 1;
    QTest::newRow("cursor 559") << 559 << 98 << 0x345 << 560;
    QTest::newRow("first chirp cell") << 560 << 99 << 0x3B2 << 561;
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
    rig.russian();
    PromptCellsRow* row = rig.pages->russian()->row(cell / 20);
    if (cell % 20 < 18) {
        QTest::mouseClick(row, Qt::LeftButton, {}, row->cell_rect(cell % 20).center().toPoint());
    } else {
        // Past the 18 cells of a row no click reaches; the address arithmetic still holds.
        rig.ed.cursor_cell = cell;
    }
    QCOMPARE(rig.ed.cursor_cell, cell);
    rig.press_key(key);
    QCOMPARE(int(rig.ed.image[address]), key);
    QCOMPARE(rig.ed.cursor_cell, next_cell);
    if (cell % 20 < 18) QCOMPARE(int(row->code(cell % 20)), key);
    QCOMPARE(rig.pages->keyboard()->focusWidget(), rig.pages->keyboard()->keyArea());
}

void PagesTest::keyboardStaysOnTheLastCellAndGridFollows() {
    Rig rig;
    rig.russian();
    PromptCellsRow* row = rig.pages->russian()->row(4);
    QTest::mouseClick(row, Qt::LeftButton, {}, row->cell_rect(16).center().toPoint());
    rig.press_key(100);
    QCOMPARE(row->cursor_column(), 17);
    rig.press_key(101);
    rig.press_key(102);  // overwrites the same byte
    QCOMPARE(rig.ed.cursor_cell, 4 * 20 + 17);
    QCOMPARE(int(rig.ed.image[0x116 + 4 * 20 + 17]), 102);
    QCOMPARE(int(row->code(17)), 102);
    QCOMPARE(rig.pages->russian()->row(5)->cursor_column(), -1);
}

void PagesTest::keyboardChangesNothingInWriteMode() {
    Rig rig;
    rig.russian();
    rig.ed.set_mode(editor::Mode::Write);
    rig.pages->render();
    const PagerImage before = rig.ed.image;
    const auto cells = rig.ed.Image1;
    for (int key : {97, 32, 0}) rig.press_key(key);
    QCOMPARE(rig.ed.image, before);
    QVERIFY(rig.ed.Image1 == cells);
    QCOMPARE(rig.ed.cursor_cell, 0);
    QCOMPARE(rig.pages->keyboard()->focusWidget(), rig.pages->keyboard()->keyArea());
}

void PagesTest::keyboardOpensOnlyForRussianPrompts() {
    Rig rig;
    RussianKeyboard* kb = rig.pages->keyboard();
    QCOMPARE(rig.pages->prompts_tab_selected(), static_cast<QWidget*>(rig.pages->latin()));
    QVERIFY(!kb->isVisible());

    rig.ed.select_language(4);
    QCOMPARE(rig.pages->prompts_tab_selected(), static_cast<QWidget*>(rig.pages->russian()));
    QVERIFY(kb->isVisible());
    QVERIFY(rig.pages->latin()->isHidden());
    rig.pages->other_tab_selected();
    QVERIFY(!kb->isVisible());

    // The operator closing the keyboard is remembered, and the next visit opens it again.
    rig.pages->prompts_tab_selected();
    kb->close();
    QVERIFY(!rig.ed.keyboard_open());
    rig.pages->prompts_tab_selected();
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
    auto* slider = rig.pages->alerts()->findChild<Slider*>("Slider1");
    QCOMPARE(slider->width() * 15, 1155);
    rig.ed.set_slider(value == 1 ? 8 : 1);  // start away from the target
    rig.pages->render();
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(x, slider->height() / 2));
    QCOMPARE(slider->model().thumb_edge() % 15, 0);
    QCOMPARE(rig.ed.Slider1.value, value);
    QCOMPARE(int(rig.ed.image[0x0E9]), value);
    QCOMPARE(rig.pages->alerts()->findChild<QLabel*>("lblValue")->text(), QString::number(value));
    QVERIFY(rig.ed.state.SliderChanged);
}

void PagesTest::sliderDragAndWriteMode() {
    Rig rig;
    auto* slider = rig.pages->alerts()->findChild<Slider*>("Slider1");
    const int thumb_centre = slider->model().thumb_edge() / 15 + 5;
    const int y = slider->height() / 2;
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(thumb_centre, y));
    QCOMPARE(rig.ed.Slider1.value, 4);  // picking the thumb up changes nothing
    QMouseEvent move(QEvent::MouseMove, QPointF(74, y), slider->mapToGlobal(QPointF(74, y)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(slider, &move);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(74, y));
    QCOMPARE(rig.ed.Slider1.value, 8);
    QCOMPARE(int(rig.ed.image[0x0E9]), 8);

    rig.ed.set_mode(editor::Mode::Write);
    rig.pages->render();
    QVERIFY(slider->isHidden());
    QVERIFY(!rig.pages->alerts()->findChild<QWidget*>("chkCtl22")->isEnabled());
    QVERIFY(!rig.pages->alerts()->findChild<QWidget*>("cboSLC")->isEnabled());
    QVERIFY(!rig.pages->latin()->box(3)->isEnabled());
}

void PagesTest::tooLongPromptIsRefusedAndKeepsTheFocus() {
    Rig rig;
    rig.pages->prompts_tab_selected();
    BoundLineEdit* box = rig.pages->latin()->box(2);  // small font: 21 may be typed
    const PagerImage before = rig.ed.image;
    box->setFocus();
    QVERIFY(box->hasFocus());
    box->selectAll();
    QTest::keyClicks(box, "ABCDEFGHIJKLMNOPQRS");  // 19 visible characters
    rig.pages->latin()->box(3)->setFocus();        // the operator moves on
    QCOMPARE(rig.op.texts(),
             std::vector<std::string>{"Can not exceed 18 characters exclude left space!"});
    QCOMPARE(rig.ed.image, before);
    QVERIFY(box->hasFocus());
    QCOMPARE(box->text(), QString("ABCDEFGHIJKLMNOPQRS"));

    // Corrected, the entry is taken when the focus leaves.
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(rig.op.texts().size(), std::size_t{1});
    QCOMPARE(int(rig.ed.image[0x128 + 1]), 18);
}

void PagesTest::promptWidthsFollowFontClassLanguageAndScale() {
    Rig rig;
    LatinPromptsPage* page = rig.pages->latin();
    BoundLineEdit* large = page->box(1);  // NO PAGES
    BoundLineEdit* small = page->box(2);  // UP OR ESCAPE
    QVERIFY(large->font().bold() && !small->font().bold());
    QVERIFY(large->width() < small->width());
    QCOMPARE(large->maxLength(), 16);
    QCOMPARE(small->maxLength(), 21);

    rig.ed.select_language(3);  // German: every prompt in the small font
    rig.pages->render();
    QVERIFY(!large->font().bold());
    QCOMPARE(large->width(), small->width());
    QCOMPARE(large->maxLength(), 21);

    // The window doubling the fonts: the boxes follow on the next width pass.
    const int before = small->width();
    for (BoundLineEdit* b : {large, small}) {
        QFont f = b->font();
        f.setPointSizeF(f.pointSizeF() * 2);
        b->setFont(f);
    }
    rig.pages->after_resize();
    QVERIFY(small->width() > before * 19 / 10);
    QCOMPARE(large->width(), small->width());
}

void PagesTest::alignCommandsActOnTheCurrentPrompt() {
    Rig rig;
    rig.pages->prompts_tab_selected();
    BoundLineEdit* box = rig.pages->latin()->box(1);  // large: 16 characters
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, "AB");
    rig.click(rig.pages->latin()->findChild<QPushButton*>("optAlign1"));
    QCOMPARE(box->text(), QString(7, ' ') + "AB");
    QVERIFY(box->hasFocus());  // committed when the focus moves on
    rig.pages->latin()->box(2)->setFocus();
    QCOMPARE(int(rig.ed.image[0x114] & 0x0F), 7);

    // The logo's own buttons act on the logo, whatever prompt was current.
    rig.click(rig.pages->alerts()->findChild<QPushButton*>("optLogoAlign2"));
    QCOMPARE(rig.pages->alerts()->logoBox()->text(), QString(10, ' ') + "MORVAN");
}

void PagesTest::everyControlHasAnAccessibleName() {
    Rig rig;
    QList<QWidget*> widgets = rig.window.findChildren<QWidget*>();
    widgets += rig.pages->keyboard()->findChildren<QWidget*>();
    int named = 0;
    for (QWidget* w : widgets) {
        if (w->objectName().isEmpty() || w->objectName().startsWith("qt_")) continue;
        ++named;
        QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
    }
    QVERIFY(named > 200);  // the pages really were walked
}

QTEST_MAIN(PagesTest)
#include "pages_test.moc"
