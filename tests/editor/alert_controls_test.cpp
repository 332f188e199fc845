#include "editor_fixture.h"

namespace qrv47::editor::testing {
namespace {

std::vector<int> menu_bytes(const PagerImage& img) {
    return {img.begin() + 0xC0, img.begin() + 0xC7};
}

TEST_F(EditorTest, ToneWritesAndDisplaysItsCodes) {
    ed->click_menu(0);  // "Set Alert Disable" shows the tone list
    ASSERT_TRUE(ed->cboTone.visible);
    ed->select_tone(4);
    EXPECT_EQ(ed->image[0x0F7], 32);
    ed->select_tone(2);
    EXPECT_EQ(ed->image[0x0F7], 5);
    struct Case {
        std::uint8_t stored;
        const char* shown;
    };
    for (const Case& c : {Case{6, "Tone 4"}, Case{7, "Vibration"}, Case{2, "Tone 1"},
                          Case{1, "Tone 1"}, Case{40, "Tone 1"}}) {
        ed->image[0x0F7] = c.stored;
        ed->init_ctl();
        EXPECT_EQ(ed->cboTone.text(), c.shown) << int(c.stored);
    }
}

TEST_F(EditorTest, ForeignToneIsRewrittenOnlyWhenTheListMoves) {
    // The list shows "Tone 1" for 2; the handler writes the shown entry's code back only when
    // binding changes the selection.
    ed->image[0x0F7] = 2;
    ed->init_ctl();  // already on "Tone 1": nothing runs, the byte is kept
    EXPECT_EQ(ed->image[0x0F7], 2);
    ed->click_menu(0);
    ed->select_tone(3);
    ed->image[0x0F7] = 2;
    ed->init_ctl();  // moves from "Tone 4" to "Tone 1": its code is written back
    EXPECT_EQ(ed->cboTone.text(), "Tone 1");
    EXPECT_EQ(ed->image[0x0F7], 1);
}

TEST_F(EditorTest, MenuListPacksRemainingItemsAtTheEnd) {
    EXPECT_EQ(menu_bytes(ed->image), (std::vector<int>{0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16}));
    EXPECT_FALSE(ed->cboTone.visible);
    ed->click_menu(1);
    ed->click_menu(3);
    EXPECT_EQ(menu_bytes(ed->image), (std::vector<int>{0xFF, 0xFF, 0x10, 0x12, 0x14, 0x15, 0x16}));
    for (int i : {0, 2, 4, 5, 6}) ed->click_menu(i);
    EXPECT_EQ(menu_bytes(ed->image), std::vector<int>(7, 0xFF));
    EXPECT_TRUE(ed->cboTone.visible);
    ed->click_menu(0);
    EXPECT_FALSE(ed->cboTone.visible);
    EXPECT_EQ(ed->image[0xC6], 0x10);

    // Reading a list back checks exactly the removed items; bytes naming no item are ignored.
    ed->image[0xC0] = 0x42;
    ed->image[0xC1] = 0x13;
    ed->read_menu();
    for (int i = 0; i < 7; ++i) EXPECT_EQ(ed->chkMenu[i].checked, i != 0 && i != 3) << i;
}

TEST_F(EditorTest, LockoutAndOutOfService) {
    ed->select_lockout(3);  // 120 seconds
    EXPECT_EQ(ed->image[0x03C] & 0x0F, 0x08 | 2);
    ed->select_lockout(5);  // 240 seconds keeps bits 0-1
    EXPECT_EQ(ed->image[0x03C] & 0x0F, 0x0C | 2);
    ed->init_ctl();
    EXPECT_EQ(ed->cboSLC.text(), "240 seconds");
    ed->select_lockout(0);
    EXPECT_EQ(ed->image[0x03C] & 0x0F, 2);
    EXPECT_EQ(ed->image[0x03C] & 0xF0, 0x40) << "other switches of the byte untouched";

    ed->select_out_of_service(4);  // 10 min
    EXPECT_EQ(ed->image[0x03D] & 0x0E, 0x08 | 6);
    ed->init_ctl();
    EXPECT_EQ(ed->cboORC.text(), "10 min");
    ed->select_out_of_service(0);
    EXPECT_EQ(ed->image[0x03D] & 0x0E, 6);
    EXPECT_EQ(ed->cboORC.selected, 0);
}

TEST_F(EditorTest, BatteryLevelsWarnWhenOutOfOrder) {
    const char* warning = "Waring ! You must let ( Level-High > Level-Med > Level-Low ).";
    ed->select_battery(0, 7);  // Low 1.24V
    op.clear();
    ed->select_battery(1, 6);  // Med 1.29V
    ed->select_battery(2, 5);  // High 1.34V
    EXPECT_TRUE(op.shown.empty());
    EXPECT_EQ(ed->image[0x380], 124);
    EXPECT_EQ(ed->image[0x381], 124);
    EXPECT_EQ(ed->image[0x382], 129);
    EXPECT_EQ(ed->image[0x383], 134);
    ed->select_battery(1, 7);  // Med 1.24V: not above Low
    ASSERT_EQ(op.texts(), std::vector<std::string>{warning});
    EXPECT_EQ(op.shown[0].icon, Icon::Error);
    EXPECT_EQ(ed->image[0x382], 124) << "the choice stays written";
    ed->select_battery(0, 12);  // Low 1.00V: order restored, 0x380 follows
    EXPECT_EQ(ed->image[0x380], 100);
}

TEST_F(EditorTest, BatteryBytesOffTheListLeaveTheSelection) {
    const int low = ed->cboBatLev[0].selected;
    ed->image[0x381] = 101;
    ed->init_ctl();
    EXPECT_EQ(ed->cboBatLev[0].selected, low);
    EXPECT_EQ(ed->image[0x381], 101);
}

TEST_F(EditorTest, ContrastSliderAndItsChangedFlag) {
    EXPECT_EQ(ed->Slider1.value, 4);
    EXPECT_EQ(ed->lblValue.text, "4");
    EXPECT_EQ(ed->lblContrast.colour, (Rgb{20, 20, 20}));
    EXPECT_FALSE(ed->state.SliderChanged);
    ed->move_slider(5);
    EXPECT_EQ(ed->image[0x0E9], 5);
    EXPECT_EQ(ed->lblContrast.colour, (Rgb{30, 30, 30}));
    EXPECT_TRUE(ed->state.SliderChanged);
    ed->move_slider(4);
    EXPECT_TRUE(ed->state.SliderChanged) << "moving back does not clear it";
    // A byte outside 1..8 is clamped as the slider takes it, and the image then holds what
    // the slider shows, so a Save stores what the screen shows.
    struct Case {
        std::uint8_t byte;
        int shown;
    };
    for (const Case c : {Case{60, 8}, Case{0, 1}, Case{0xFF, 8}, Case{8, 8}}) {
        ed->image[0x0E9] = c.byte;
        ed->init_ctl();
        EXPECT_EQ(ed->Slider1.value, c.shown) << int(c.byte);
        EXPECT_EQ(ed->image[0x0E9], c.shown) << int(c.byte);
        EXPECT_EQ(ed->lblValue.text, std::to_string(c.shown)) << int(c.byte);
        const std::uint8_t g = static_cast<std::uint8_t>(5 * c.shown);
        EXPECT_EQ(ed->lblContrast.colour, (Rgb{g, g, g})) << int(c.byte);
        EXPECT_EQ(ed->state.PagerSliderValue, c.byte);
    }
}

TEST_F(EditorTest, AutoIncreaseOptions) {
    ed->click_auto_increase(1);
    ed->click_auto_increase(2);
    EXPECT_TRUE(ed->state.AutoIncrease1);
    EXPECT_TRUE(ed->state.AutoIncrease2);
    const PagerImage before = ed->image;
    ed->click_auto_increase(2);
    EXPECT_FALSE(ed->state.AutoIncrease2);
    EXPECT_EQ(ed->image, before);
}

TEST_F(EditorTest, WriteModeLocksTheEditingControls) {
    ed->click_auto_increase(1);
    ed->set_mode(Mode::Write);
    EXPECT_FALSE(ed->txtFreq.enabled);
    EXPECT_FALSE(ed->txtPrompt[3].enabled);
    EXPECT_FALSE(ed->chkCtl[10].enabled);
    EXPECT_FALSE(ed->cboDft.enabled);
    EXPECT_FALSE(ed->cmdFunc[0].enabled);
    EXPECT_FALSE(ed->optAuto1.enabled);
    EXPECT_TRUE(ed->optAuto1.checked);
    EXPECT_TRUE(ed->state.AutoIncrease1);
    EXPECT_FALSE(ed->Slider1.visible);
    EXPECT_TRUE(ed->lblPLLR.enabled);
    // Events on locked controls change nothing.
    const PagerImage before = ed->image;
    ed->click_check(10);
    ed->select_combo(9, 0);
    ed->select_band(2);
    ed->move_slider(7);
    ed->type_text(TextRef::addr(0), "42");
    ed->focus_background();
    EXPECT_EQ(ed->image, before);
    ed->set_mode(Mode::Modify);
    EXPECT_TRUE(ed->txtFreq.enabled);
    EXPECT_TRUE(ed->Slider1.visible);
}

}  // namespace
}  // namespace qrv47::editor::testing
