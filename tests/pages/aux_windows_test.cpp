// The splash hand-over, the About window and the Russian keyboard window on their own.
#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <set>

#include "image/pager_charset.h"
#include "image/russian_keys.h"
#include "ui/about_window.h"
#include "ui/glyphs.h"
#include "ui/russian_keyboard.h"
#include "ui/splash_window.h"

using namespace qrv47;
using namespace qrv47::ui;

namespace {

// A timer that records its interval and fires only when the test says so.
struct FakeTimer : OneShotTimer {
    // Stays -1 until start is called, so a test can tell whether the timer was ever started.
    int interval = -1;
    std::function<void()> fire;
    // Keeps the callback instead of scheduling it; the test calls fire itself, so no test waits on
    // real time.
    void start(int ms, std::function<void()> f) override {
        interval = ms;
        fire = std::move(f);
    }
};

}  // namespace

// Qt Test runs each private slot as its own test function, in the order they are declared.
class AuxWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void splashHandsOverAndClosesAfterTheLoadStepTimer();
    void splashWaitsForALongLoadStep();
    void splashNamesTheLinkAndThePlatform();
    void aboutClosesWithEitherButton();
    void keyboardHasTheKeysInTheirRows();
    void keyboardReportsTheKeyAndGivesTheFocusToTheKeyArea();
    void everyKeyGlyphTypesBackToItsCode();
};

void AuxWindowsTest::splashHandsOverAndClosesAfterTheLoadStepTimer() {
    auto show_timer = std::make_unique<FakeTimer>();
    auto close_timer = std::make_unique<FakeTimer>();
    // The raw pointers are taken before ownership moves into the splash, so the test can still
    // read the intervals and fire the timers; they stay usable only while the splash lives.
    FakeTimer* t1 = show_timer.get();
    FakeTimer* t2 = close_timer.get();
    int main_shown = 0;
    // The callback needs the splash, which cannot be named in its own constructor arguments, so
    // the pointer is filled in once the splash exists and before start can run the callback.
    SplashWindow* splash = nullptr;
    SplashWindow s(
        LinkType::Lpt,
        [&] {
            // Stands in for showing the main window, whose load step starts and finishes at once
            // here.
            ++main_shown;
            splash->load_started();  // what the main window's load step does
            splash->load_finished();
        },
        std::move(show_timer), std::move(close_timer));
    splash = &s;
    // Start shows the splash under a wait cursor and arms only the show timer at 500 ms; the main
    // window is not shown yet.
    s.start();
    QVERIFY(s.isVisible());
    QVERIFY(QApplication::overrideCursor());
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    QCOMPARE(t1->interval, 500);
    QCOMPARE(main_shown, 0);
    QVERIFY(!s.closing_timer_started());

    // Firing the show timer runs the callback; by its end the close timer has been started.
    t1->fire();
    QCOMPARE(main_shown, 1);
    QVERIFY(s.closing_timer_started());
    QCOMPARE(t2->interval, 5000);  // the splash stays at least 5 s after the load step
    QVERIFY(s.isVisible());

    // Only the close timer's firing hides the splash and gives back the normal cursor.
    t2->fire();
    QVERIFY(!s.isVisible());
    QVERIFY(!QApplication::overrideCursor());
}

void AuxWindowsTest::splashWaitsForALongLoadStep() {
    auto show_timer = std::make_unique<FakeTimer>();
    auto close_timer = std::make_unique<FakeTimer>();
    FakeTimer* t1 = show_timer.get();
    FakeTimer* t2 = close_timer.get();
    SplashWindow* splash = nullptr;
    bool visible_at_end_of_load = false;
    SplashWindow s(
        LinkType::Lpt,
        [&] {
            splash->load_started();
            // Firing the close timer inside the load step models the 5 s passing first; the splash
            // must then stay up and close only when load_finished is called.
            t2->fire();  // 5 s pass while the load step still runs (events pumped meanwhile)
            visible_at_end_of_load = splash->isVisible();
            splash->load_finished();
        },
        std::move(show_timer), std::move(close_timer));
    splash = &s;
    s.start();
    t1->fire();
    QVERIFY(visible_at_end_of_load);
    QVERIFY(!s.isVisible());  // closed as soon as the load step ended
    QVERIFY(!QApplication::overrideCursor());
}

void AuxWindowsTest::splashNamesTheLinkAndThePlatform() {
    struct Case {
        LinkType link;
        const char* name;
    };
    // The USB link adds "(USB)" to the product name.
    for (const Case& c : {Case{LinkType::Lpt, "QRV47B Programmer"},
                          Case{LinkType::Usb, "QRV47B(USB) Programmer"}}) {
        SplashWindow s(c.link, [] {});
        QCOMPARE(s.findChild<QLabel*>("lblProductName")->text(), QString(c.name));
        const QString platform = s.findChild<QLabel*>("lblPlatformAndVersion")->text();
        // Only the start and end of the platform text are fixed; its middle, naming the platform,
        // is only required not to contain "Win".
        QVERIFY2(platform.startsWith("for ") && platform.endsWith(" Version 5.00"),
                 qPrintable(platform));
        QVERIFY(!platform.contains("Win"));
    }
}

void AuxWindowsTest::aboutClosesWithEitherButton() {
    // A new window for each button, so each one is tried on a window that is still open.
    for (const char* button : {"cmdOK", "Close1"}) {
        AboutWindow about(LinkType::Lpt);
        QVERIFY(about.isModal());
        QVERIFY(about.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(about.findChild<QLabel*>("lblTitle")->text(), QString("QRV47B Pager Programmer"));
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        auto* w = about.findChild<QWidget*>(button);
        QVERIFY(w);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        QVERIFY2(!about.isVisible(), button);
    }
    AboutWindow usb(LinkType::Usb);
    QCOMPARE(usb.findChild<QLabel*>("lblTitle")->text(), QString("QRV47B(USB) Pager Programmer"));
}

void AuxWindowsTest::keyboardHasTheKeysInTheirRows() {
    RussianKeyboard kb;
    QCOMPARE(kb.windowTitle(), QString("Russian Keyboard"));
    QVERIFY(kb.windowFlags() & Qt::WindowStaysOnTopHint);
    const auto& places = russian_keyboard_places();
    // 95 places whose codes are all different, as the set's size shows; none of them is code 94.
    QCOMPARE(places.size(), std::size_t{95});
    std::set<int> codes;
    for (const KeyPlace& k : places) {
        codes.insert(k.code);
        QVERIFY(is_russian_key(k.code));
        QVERIFY2(k.left <= 3384, qPrintable(QString::number(k.code)));
        QVERIFY(k.left + k.width <= kKeyboardWidthTwips);
        // Row tops are multiples of 216 twips up to 1080, so the keys lie in at most six rows.
        QVERIFY(k.top % 216 == 0 && k.top <= 1080);
        QVERIFY(kb.key(k.code));
        QVERIFY(!kb.key(k.code)->accessibleName().isEmpty());
    }
    QCOMPARE(codes.size(), std::size_t{95});
    QVERIFY(!codes.count(94));
    // Heard as the letters they enter in Russian text, as the prompt rows read.
    QCOMPARE(kb.key('H')->accessibleName(), QString::fromUtf8("Н"));
    QCOMPARE(kb.key(97)->accessibleName(), QString::fromUtf8("Б"));
    QCOMPARE(kb.key(32)->accessibleName(), QString("Space"));
    // Keys of a row never overlap.
    for (std::size_t i = 1; i < places.size(); ++i)
        if (places[i].top == places[i - 1].top)
            QVERIFY(places[i].left >= places[i - 1].left + places[i - 1].width);
}

void AuxWindowsTest::keyboardReportsTheKeyAndGivesTheFocusToTheKeyArea() {
    RussianKeyboard kb;
    kb.show();
    QVERIFY(QTest::qWaitForWindowExposed(&kb));
    QSignalSpy keys(&kb, &RussianKeyboard::keyPressed);
    // A letter, the space and code 0, whose glyph is Њ: code 0 must be reported as a key like any
    // other.
    for (int code : {97, 32, 0}) {
        GlyphKey* key = kb.key(static_cast<std::uint8_t>(code));
        QTest::mouseClick(key, Qt::LeftButton, {}, key->rect().center());
        // takeFirst removes the signal, so each click is checked against its own emission.
        QCOMPARE(keys.takeFirst().at(0).toInt(), code);
        QCOMPARE(kb.focusWidget(), kb.keyArea());
    }
    QSignalSpy closed(&kb, &RussianKeyboard::closed);
    kb.close();
    QCOMPARE(closed.count(), 1);
}

void AuxWindowsTest::everyKeyGlyphTypesBackToItsCode() {
    // The glyph a key shows is the character that types its code, so the grid, the keyboard
    // and prompt text typed as characters agree.
    for (const KeyPlace& k : russian_keyboard_places()) {
        const QString glyph = pager_glyph_text(k.code);
        // toUcs4 counts code points, so each glyph is a single character whatever its width in
        // UTF-16.
        QCOMPARE(glyph.toUcs4().size(), qsizetype{1});
        const auto code = RussianKeyCode(glyph.toUcs4().at(0));
        // The code is checked for presence before it is read, and the failing glyph is printed.
        QVERIFY2(code && *code == k.code, qPrintable(glyph));
    }
    QCOMPARE(pager_glyph_text(0), QString::fromUtf8("Њ"));
    // Codes without a key, such as 94 and 200, show no glyph.
    QVERIFY(pager_glyph_text(94).isEmpty());
    QVERIFY(pager_glyph_text(200).isEmpty());
}

// Creates the QApplication and runs every slot; the moc include supplies the meta-object code for
// this file's Q_OBJECT class.
QTEST_MAIN(AuxWindowsTest)
#include "aux_windows_test.moc"
