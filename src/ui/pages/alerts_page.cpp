/*
 * Builds the "Alerts and Status" page on the background. Each widget is created on the page's
 * panel, given an object name and an accessible name, and bound through the Binder. The Binder
 * renders the widget from its view-model control and forwards its events to the editor. Once every
 * widget exists, place_design() and apply_focus_order() find them by those object names, so a name
 * changed here must also change in the design and focus tables. resized() relies on ed_, which
 * build() sets last.
 */
#include "ui/pages/alerts_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ui/controls/slider.h"
#include "ui/prompt_width.h"

namespace qrv47::ui {

namespace {

// chkCtl indices shown on this page, in creation order. Each one names its widget "chkCtl<i>".
constexpr int kAlertChecks[] = {22, 18, 0, 6, 23, 2, 20, 17, 3, 21, 1, 19, 16, 4, 5, 7};
// cboCtl indices shown on this page. Their accessible names come from find_control().
constexpr int kPageCombos[] = {3, 5, 4, 2, 6};
const char* const kAlignCaptions[] = {"Align Left", "Align Center", "Align Right"};
// Parallel to kAlignCaptions. The button made from element i aligns the logo with kAligns[i].
constexpr Align kAligns[] = {Align::Left, Align::Center, Align::Right};

class AlertsPage : public Page {
public:
    void build(PageContext& cx) override {
        editor::Editor& ed = cx.ed;
        Binder& b = cx.binder;
        panel_ = make_page_panel(cx.background, QStringLiteral("picSet2"),
                                 QStringLiteral("Alerts and Status"));
        // A narrow sans face keeps the page's many captions whole at the design size.
        panel_->setFont(QFont(QStringLiteral("Arial"), 8));

        auto named = [](QWidget* w, const QString& name, const QString& accessible) {
            w->setObjectName(name);
            w->setAccessibleName(accessible);
            return w;
        };
        // Creates a combo box on the panel, names it, and binds it to control `c`. `choose`
        // receives the index the operator picked.
        auto list = [&](const QString& name, const editor::ComboBox& c, const QString& what,
                        std::function<void(int)> choose) {
            auto* w = new QComboBox(panel_);
            named(w, name, what);
            b.combo(w, c, std::move(choose));
        };

        for (int i : kAlertChecks) {
            auto* box = new QCheckBox(panel_);
            // The caption comes from the control, decoded with from_pc() and trimmed for the
            // screen reader.
            named(box, QStringLiteral("chkCtl%1").arg(i), from_pc(ed.chkCtl[i].caption).trimmed());
            b.check(box, ed.chkCtl[i], [&ed, i] { ed.click_check(i); });
        }
        for (int i : kPageCombos) {
            // An index with no field definition gives the combo an empty accessible name.
            const FieldDef* f = find_control("cboCtl", i);
            list(QStringLiteral("cboCtl%1").arg(i), ed.cboCtl[i],
                 f ? QString::fromUtf8(f->caption.data(), int(f->caption.size())) : QString(),
                 [&ed, i](int e) { ed.select_combo(i, e); });
        }
        list(QStringLiteral("cboSLC"), ed.cboSLC, QStringLiteral("Sequential Lockout"),
             [&ed](int e) { ed.select_lockout(e); });
        list(QStringLiteral("cboORC"), ed.cboORC, QStringLiteral("Out-of Service"),
             [&ed](int e) { ed.select_out_of_service(e); });
        static const char* const kLevels[] = {"Low", "Med", "High"};
        // Three battery lists, cboBatLev0 to cboBatLev2, named Low, Med and High.
        for (int level = 0; level < 3; ++level)
            list(QStringLiteral("cboBatLev%1").arg(level), ed.cboBatLev[level],
                 QStringLiteral("Battery Gauge Level-%1").arg(kLevels[level]),
                 [&ed, level](int e) { ed.select_battery(level, e); });

        // Seven menu-item boxes, chkMenu0 to chkMenu6. Each click is sent as click_menu(item).
        for (int item = 0; item < 7; ++item) {
            auto* box = new QCheckBox(panel_);
            named(box, QStringLiteral("chkMenu%1").arg(item), from_pc(ed.chkMenu[item].caption));
            b.check(box, ed.chkMenu[item], [&ed, item] { ed.click_menu(item); });
        }
        // The tone list and its caption show only while "Set Alert Disable" is checked.
        auto* tone_caption = new QLabel(QStringLiteral("Alert Tone"), panel_);
        named(tone_caption, QStringLiteral("lbl_cboTone"), QStringLiteral("Alert Tone"));
        // Binding the caption to cboTone's control makes it take the list's enabled and visible
        // state on each render.
        b.control(tone_caption, ed.cboTone);
        list(QStringLiteral("cboTone"), ed.cboTone, QStringLiteral("Alert Tone"),
             [&ed](int e) { ed.select_tone(e); });

        auto* slider = new Slider(panel_);
        named(slider, QStringLiteral("Slider1"), QStringLiteral("Screen Contrast"));
        slider->setSliderWidth(150);
        // The slider's range comes from the view-model once, at build time; renders set only its
        // value.
        slider->setMaximum(ed.Slider1.maximum);
        slider->setMinimum(ed.Slider1.minimum);
        // The slider itself is the connection's context, so the connection goes with the slider.
        // The value is read inside the forwarded event, when the editor handles it.
        QObject::connect(slider, &Slider::changed, slider, [&ed, slider, &fw = b.forwarder()] {
            fw.forward([&ed, slider] { ed.move_slider(slider->value()); });
        });
        b.control(slider, ed.Slider1);
        // The value is compared first, so a render does not set the value the slider already has.
        b.custom(slider, [slider, &c = ed.Slider1] {
            if (slider->value() != c.value) slider->setValue(c.value);
        });
        auto* sample = new QLabel(panel_);
        named(sample, QStringLiteral("lblContrast"), QStringLiteral("Contrast sample"));
        sample->setAlignment(Qt::AlignCenter);
        sample->setAutoFillBackground(true);
        b.custom(sample, [sample, &c = ed.lblContrast] {
            // The sample is the grey the pager's screen takes at this contrast.
            QPalette p = sample->palette();
            p.setColor(QPalette::Window, QColor(c.colour.r, c.colour.g, c.colour.b));
            p.setColor(QPalette::WindowText, Qt::white);
            sample->setPalette(p);
            sample->setText(from_pc(c.text));
        });
        auto* value = new QLabel(panel_);
        named(value, QStringLiteral("lblValue"), QStringLiteral("Contrast value"));
        value->setAlignment(Qt::AlignCenter);
        b.label(value, ed.lblValue);

        auto* pass = new QLineEdit(panel_);
        named(pass, QStringLiteral("txtPass"), QStringLiteral("Password(4 Dec)"));
        b.text(pass, editor::TextRef::pass());

        logo_ = new QLineEdit(panel_);
        named(logo_, QStringLiteral("txtPrompt0"), QStringLiteral("Power Up Logo"));
        b.text(logo_, editor::TextRef::prompt(0));
        // The logo box's width is set again on each render from the first prompt, and on each
        // resize (see resized()).
        b.custom(logo_, [this, &c = ed.txtPrompt[0]] { apply_prompt_width(logo_, c); });
        for (int i = 0; i < 3; ++i) {
            const QString caption = QString::fromLatin1(kAlignCaptions[i]);
            auto* button = new QPushButton(caption, panel_);
            named(button, QStringLiteral("optLogoAlign%1").arg(i), "Logo " + caption);
            // Reached by Tab, not by a click: a click leaves the logo the focus until the
            // view-model has committed it.
            button->setFocusPolicy(Qt::TabFocus);
            give_command_key(button);
            b.button(button, ed.optLogoAlign[i], [&ed, i] { ed.align_logo(kAligns[i]); });
        }
        list(QStringLiteral("cboLogo"), ed.cboLogo, QStringLiteral("Logo Font"),
             [&ed](int e) { ed.select_logo_font(e); });
        list(QStringLiteral("cboLng"), ed.cboLng, QStringLiteral("Prompt Language Type"),
             [&ed](int e) { ed.select_language(e); });

        // This runs after every widget above exists, because the design and focus tables find them
        // by object name.
        place_design(panel_, alerts_page_design());
        apply_focus_order(panel_, alerts_page_focus_order());
        ed_ = &ed;
    }

    QWidget* front_panel() override { return panel_; }
    std::vector<QWidget*> panels() override { return {panel_}; }
    // This must only be called after build(), because ed_ is null until then.
    void resized() override { apply_prompt_width(logo_, ed_->txtPrompt[0]); }

private:
    QFrame* panel_ = nullptr;
    QLineEdit* logo_ = nullptr;
    editor::Editor* ed_ = nullptr;
};

}  // namespace

std::unique_ptr<Page> make_alerts_page() {
    return std::make_unique<AlertsPage>();
}

}  // namespace qrv47::ui
