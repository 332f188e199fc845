// The picture-faced buttons: their arithmetic without a screen, and their states.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include "qt_app.h"
#include "ui/controls/button_metrics.h"
#include "ui/controls/close_button.h"
#include "ui/controls/ncommand.h"

namespace qrv47::ui {
namespace {

// The expected offsets fit (inner - caption + 1) / 2 with division truncated toward zero: 97 and
// 20 give 78 / 2 = 39, and 10 and 31 give -20 / 2 = -10. A caption wider than the inner space gets
// a negative offset.
TEST(ButtonMetrics, CaptionIsCentredRoundingHalfUp) {
    struct Case {
        int inner, caption, offset;
    };
    for (const Case c : {Case{95, 20, 38}, Case{96, 20, 38}, Case{97, 20, 39}, Case{20, 20, 0},
                         Case{21, 20, 1}, Case{10, 30, -9}, Case{10, 31, -10}}) {
        EXPECT_EQ(centred_offset(c.inner, c.caption), c.offset) << c.inner << " " << c.caption;
    }
    // Each axis is centred on its own: (95 - 21 + 1) / 2 = 37 across and (20 - 13 + 1) / 2 = 4
    // down.
    EXPECT_EQ(centred_caption(95, 20, 21, 13), (Offset{37, 4}));
}

TEST(ButtonMetrics, CaptionColourByState) {
    // Disabled wins over pressed, and an enabled button shows the second colour only while
    // pressed.
    EXPECT_EQ(caption_colour(true, false, 0xFFFFFF, 0), 0xFFFFFFu);
    EXPECT_EQ(caption_colour(true, true, 0xFFFFFF, 0x123456), 0x123456u);
    EXPECT_EQ(caption_colour(false, true, 0xFFFFFF, 0x123456), kDisabledCaption);
    EXPECT_EQ(kCloseWidthPixels * kTwipsPerPixel, 255);
    EXPECT_EQ(kCloseHeightPixels * kTwipsPerPixel, 270);
}

TEST(CloseButton, KeepsItsSizeWhateverTheHostAsks) {
    testing::qt_app();
    CloseButton close;
    // The size the button keeps is also among the sizes asked, so a matching request leaves it as
    // it is.
    for (const QSize asked : {QSize(40, 40), QSize(1, 1), QSize(17, 18)}) {
        close.resize(asked);
        EXPECT_EQ(close.size(), QSize(17, 18));
    }
    EXPECT_EQ(close.toolTip(), "Close");
    // The spy has to exist before the click, because it counts only the signals raised after it is
    // made.
    QSignalSpy clicked(&close, &CloseButton::clicked);
    QTest::mouseClick(&close, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
}

TEST(Ncommand, StatesAndColours) {
    testing::qt_app();
    Ncommand button(QStringLiteral("Ok"));
    button.resize(95, 20);
    QSignalSpy clicked(&button, &Ncommand::clicked);

    // A disabled button is light grey, keeps its face and raises nothing.
    button.setEnabled(false);
    EXPECT_EQ(button.captionColour(), kDisabledCaption);
    QTest::mousePress(&button, Qt::LeftButton);
    EXPECT_FALSE(button.pressed());
    QTest::mouseRelease(&button, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 0);
    // The up colour set while disabled shows on enabling.
    button.setUpColor(0x00FF00);
    button.setEnabled(true);
    EXPECT_EQ(button.captionColour(), 0x00FF00u);

    // The down colour takes effect at the next press only.
    button.setDnColor(0x0000FF);
    // Setting the down colour on a button that is not pressed leaves the shown colour as it was.
    EXPECT_EQ(button.captionColour(), 0x00FF00u);
    QTest::mousePress(&button, Qt::LeftButton);
    EXPECT_TRUE(button.pressed());
    EXPECT_EQ(button.captionColour(), 0x0000FFu);
    QTest::mouseRelease(&button, Qt::LeftButton);
    EXPECT_FALSE(button.pressed());
    EXPECT_EQ(clicked.count(), 1);

    // A longer caption stays centred.
    button.setCaption(QStringLiteral("A much longer caption"));
    const QRect r = button.captionRect();
    // QRect::right() is left + width - 1, so width - right - 1 is the right margin; rounding half
    // up lets the two margins differ by one.
    EXPECT_LE(std::abs(r.left() - (button.width() - r.right() - 1)), 1);
    EXPECT_EQ(button.accessibleName(), "A much longer caption");
}

}  // namespace
}  // namespace qrv47::ui
