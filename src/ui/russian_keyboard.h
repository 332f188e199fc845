#pragma once
// "Russian Keyboard": an always-on-top tool window of 95 picture keys, each entering one code
// of the pager's character set into the current prompt cell.  It only reports keys; the
// editor decides what a key does (nothing in Write Mode).  From the keyboard: Tab and the
// arrow keys go from key to key, Space or Enter presses one, and a letter typed while the
// window has the focus presses its key.  It opens without taking the focus from the window.

#include <QAbstractButton>
#include <QWidget>
#include <cstdint>
#include <vector>

namespace qrv47::ui {

// Where a key sits, in twips from the window's top left.
struct KeyPlace {
    std::uint8_t code;
    int left, top, width, height;
};
// The six rows of keys as laid out on the window (3645 x 1365 twips).
const std::vector<KeyPlace>& russian_keyboard_places();
inline constexpr int kKeyboardWidthTwips = 3645;
inline constexpr int kKeyboardHeightTwips = 1365;

// One key: a raised face showing its glyph; reached by Tab and the arrow keys, never taken
// by a click.
class GlyphKey : public QAbstractButton {
    Q_OBJECT
public:
    GlyphKey(std::uint8_t code, QWidget* parent);
    std::uint8_t code() const { return code_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    // Up and Down are the keyboard's (to the row above or below), not the next key's.
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::uint8_t code_;
};

class RussianKeyboard : public QWidget {
    Q_OBJECT
public:
    explicit RussianKeyboard(QWidget* parent = nullptr);

    GlyphKey* key(std::uint8_t code) const;
    // The key area that takes the focus after every key, so no key keeps it.
    QWidget* keyArea() const { return area_; }

signals:
    void keyPressed(int code);
    // The operator closed the window.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* area_;
    std::vector<GlyphKey*> keys_;
};

}  // namespace qrv47::ui
