/*
 * Builds the "Alerts and Status" page. build creates each control named after the editor element
 * it mirrors and wires every user action to an editor call followed by forwarded(). apply_layout
 * then places the controls, and render copies the editor's state back into them. The check and
 * combo arrays are indexed by element number, not by position on the page.
 */
#include "ui/alerts_page.h"

#include <QGroupBox>
#include <QPushButton>
#include <QSignalBlocker>

#include "image/field_table.h"
#include "ui/bound_line_edit.h"
#include "ui/controls/slider.h"
#include "ui/prompt_width.h"

namespace qrv47::ui {

namespace {

// The chkCtl numbers shown on this page, in creation order, which Qt also uses as the default tab
// order. checks_ is indexed by the number itself, for example checks_[22].
constexpr int kAlertChecks[] = {22, 18, 0, 6, 23, 2, 20, 17, 3, 21, 1, 19, 16, 4, 5, 7};
// The cboCtl numbers on this page, stored the same way in combos_.
constexpr int kPageCombos[] = {3, 5, 4, 2, 6};

// The caption the field table gives a control, for its label.
QString field_caption(const char* control, int index = -1) {
    // An unknown control gives an empty caption, so its label and accessible name stay empty.
    const FieldDef* f = find_control(control, index);
    return f ? qs(std::string(f->caption)) : QString();
}

// The frame is not kept; its accessible name is a copy of its title.
void add_frame(QWidget* page, const char* name, const char* title) {
    auto* frame = new QGroupBox(QString::fromLatin1(title), page);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setAccessibleName(frame->title());
}

}  // namespace

AlertsPage::AlertsPage(editor::Editor& ed, QWidget* parent) : QWidget(parent), ed_(ed) {
    setObjectName(QStringLiteral("picSet2"));
    setAccessibleName(QStringLiteral("Alerts and Status"));
    // A narrow sans face keeps the page's many captions readable at the design size.
    setFont(QFont(QStringLiteral("Arial"), 8));
    build();
    apply_layout(this, alerts_page_layout());
    render();
}

void AlertsPage::build() {
    // Frames first, so the controls stand in front of them.
    add_frame(this, "fraAlerts", "Alerts and Status");
    add_frame(this, "fraMenu", "Menu Of Pager");
    add_frame(this, "fraManual", "Manual Write");
    add_frame(this, "fraPrompts", "Prompts");

    for (int i : kAlertChecks) {
        QCheckBox* box = make_check(this, element("chkCtl", i), ed_.chkCtl[i].caption);
        // clicked fires only on user action, not when render sets the state, so rendering does not
        // call back into the editor.
        connect(box, &QCheckBox::clicked, this, [this, i] {
            ed_.click_check(i);
            emit forwarded();
        });
        checks_[i] = box;
    }
    for (int i : kPageCombos) {
        const QString caption = field_caption("cboCtl", i);
        make_label(this, "lbl_" + element("cboCtl", i), caption);
        QComboBox* box = make_combo(this, element("cboCtl", i), ed_.cboCtl[i], caption);
        // activated fires only when the user picks an entry, so render_combo's updates do not loop
        // back.
        connect(box, &QComboBox::activated, this, [this, i](int entry) {
            ed_.select_combo(i, entry);
            emit forwarded();
        });
        combos_[i] = box;
    }

    // Makes the "lbl_" label and the combo, and calls the given Editor member function with the
    // chosen entry through the member pointer.
    auto list = [this](const char* name, const editor::ComboBox& model, const QString& caption,
                       auto select) {
        make_label(this, QStringLiteral("lbl_") + QString::fromLatin1(name), caption);
        QComboBox* box = make_combo(this, QString::fromLatin1(name), model, caption);
        connect(box, &QComboBox::activated, this, [this, select](int entry) {
            (ed_.*select)(entry);
            emit forwarded();
        });
        return box;
    };
    lockout_ = list("cboSLC", ed_.cboSLC, field_caption("cboSLC"), &editor::Editor::select_lockout);
    out_of_service_ =
        list("cboORC", ed_.cboORC, field_caption("cboORC"), &editor::Editor::select_out_of_service);
    tone_ = list("cboTone", ed_.cboTone, field_caption("cboTone"), &editor::Editor::select_tone);
    // Found by its name so render can hide it together with the tone list.
    tone_label_ = findChild<QLabel*>(QStringLiteral("lbl_cboTone"));
    // The logo font's caption is fixed here rather than taken from the field table.
    logo_font_ = list("cboLogo", ed_.cboLogo, QStringLiteral("Logo Font"),
                      &editor::Editor::select_logo_font);
    language_ =
        list("cboLng", ed_.cboLng, field_caption("cboLng"), &editor::Editor::select_language);

    // Built from level 2 down to 0, so level 2 comes first in creation and tab order, while
    // battery_ stays indexed by level.
    for (int level = 2; level >= 0; --level) {
        const QString caption = field_caption("cboBatLev", level);
        make_label(this, "lbl_" + element("cboBatLev", level), caption);
        QComboBox* box =
            make_combo(this, element("cboBatLev", level), ed_.cboBatLev[level], caption);
        connect(box, &QComboBox::activated, this, [this, level](int entry) {
            ed_.select_battery(level, entry);
            emit forwarded();
        });
        battery_[level] = box;
    }

    for (int item = 0; item < 7; ++item) {
        QCheckBox* box = make_check(this, element("chkMenu", item), ed_.chkMenu[item].caption);
        connect(box, &QCheckBox::clicked, this, [this, item] {
            ed_.click_menu(item);
            emit forwarded();
        });
        menu_[item] = box;
    }

    make_label(this, QStringLiteral("lbl_Slider1"), QStringLiteral("Screen Contrast"));
    slider_ = new Slider(this);
    slider_->setObjectName(QStringLiteral("Slider1"));
    slider_->setAccessibleName(QStringLiteral("Screen Contrast"));
    slider_->setMaximum(ed_.Slider1.maximum);
    slider_->setMinimum(ed_.Slider1.minimum);
    // Each change passes the slider's current value to the editor.
    connect(slider_, &Slider::changed, this, [this] {
        ed_.move_slider(slider_->value());
        emit forwarded();
    });
    contrast_ = make_label(this, QStringLiteral("lblContrast"), QStringLiteral("Screen"));
    contrast_->setAlignment(Qt::AlignCenter);
    contrast_->setAccessibleName(QStringLiteral("Contrast sample"));
    // Starts empty; render fills it from lblValue.
    value_ = make_label(this, QStringLiteral("lblValue"), QString());
    value_->setAlignment(Qt::AlignCenter);
    value_->setAccessibleName(QStringLiteral("Contrast value"));

    make_label(this, QStringLiteral("lbl_txtPass"), field_caption("txtPass"));
    // The line edit talks to the editor itself, and its forwarded signal is relayed as the page's
    // own.
    pass_ = new BoundLineEdit(ed_, editor::TextRef::pass(), this);
    pass_->setObjectName(QStringLiteral("txtPass"));
    pass_->setAccessibleName(field_caption("txtPass"));
    connect(pass_, &BoundLineEdit::forwarded, this, &AlertsPage::forwarded);

    make_label(this, QStringLiteral("lbl_txtPrompt0"), QStringLiteral("Power Up Logo"));
    logo_ = new BoundLineEdit(ed_, editor::TextRef::prompt(0), this);
    logo_->setObjectName(QStringLiteral("txtPrompt0"));
    logo_->setAccessibleName(QStringLiteral("Power Up Logo"));
    connect(logo_, &BoundLineEdit::forwarded, this, &AlertsPage::forwarded);
    static const char* const kAlignCaptions[] = {"Align Left", "Align Center", "Align Right"};
    static const Align kAligns[] = {Align::Left, Align::Center, Align::Right};
    for (int i = 0; i < 3; ++i) {
        auto* button = new QPushButton(QString::fromLatin1(kAlignCaptions[i]), this);
        button->setObjectName(element("optLogoAlign", i));
        button->setAccessibleName(QStringLiteral("Logo ") + button->text());
        // The alignment buttons never take keyboard focus.
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QPushButton::clicked, this, [this, align = kAligns[i]] {
            ed_.align_logo(align);
            emit forwarded();
        });
        logo_align_[i] = button;
    }
}

void AlertsPage::render() {
    for (int i : kAlertChecks) render_check(checks_[i], ed_.chkCtl[i]);
    for (int i : kPageCombos) render_combo(combos_[i], ed_.cboCtl[i]);
    render_combo(lockout_, ed_.cboSLC);
    render_combo(out_of_service_, ed_.cboORC);
    render_combo(tone_, ed_.cboTone);
    // The tone label follows the tone list's visibility.
    tone_label_->setVisible(ed_.cboTone.visible);
    render_combo(logo_font_, ed_.cboLogo);
    render_combo(language_, ed_.cboLng);
    for (int level = 0; level < 3; ++level) render_combo(battery_[level], ed_.cboBatLev[level]);
    for (int item = 0; item < 7; ++item) render_check(menu_[item], ed_.chkMenu[item]);

    {
        // The blocker keeps Slider::changed quiet while the editor's state is copied in, so render
        // does not call move_slider. setValue runs only when the value differs.
        const QSignalBlocker block(slider_);
        render_control(slider_, ed_.Slider1);
        if (slider_->value() != ed_.Slider1.value) slider_->setValue(ed_.Slider1.value);
    }
    render_label(value_, ed_.lblValue);
    // The sample's background is the editor's colour, with white text: (128,128,128) gives
    // "background: rgb(128,128,128); color: white;".
    const Rgb grey = ed_.lblContrast.colour;
    contrast_->setStyleSheet(QStringLiteral("background: rgb(%1,%2,%3); color: white;")
                                 .arg(grey.r)
                                 .arg(grey.g)
                                 .arg(grey.b));

    pass_->render();
    logo_->render();
    // The width rule is applied after the logo text has been rendered.
    apply_prompt_width(logo_, ed_.txtPrompt[0]);
    for (int i = 0; i < 3; ++i) render_control(logo_align_[i], ed_.optLogoAlign[i]);
}

}  // namespace qrv47::ui
