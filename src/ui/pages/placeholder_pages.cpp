/*
 * Gives the Status and Prompts tabs pages whose panels carry the names and accessible titles the
 * window expects, with nothing inside them. empty_panel makes an opaque framed QFrame. The Status
 * page has one panel. The Prompts page has two and picks the front one from the editor's language
 * selection at the moment it is asked. front_panel and panels return null until build has run.
 */
#include "ui/pages/placeholder_pages.h"

#include <QFrame>

namespace qrv47::ui {

namespace {

QFrame* empty_panel(QWidget* background, const char* name, const char* title) {
    auto* f = new QFrame(background);
    f->setObjectName(QString::fromLatin1(name));
    f->setAccessibleName(QString::fromLatin1(title));
    f->setAutoFillBackground(true);
    f->setFrameShape(QFrame::StyledPanel);
    return f;
}

class StatusPlaceholder : public Page {
public:
    void build(PageContext& cx) override {
        panel_ = empty_panel(cx.background, "picSet2", "Alerts and Status");
    }
    QWidget* front_panel() override { return panel_; }
    std::vector<QWidget*> panels() override { return {panel_}; }

private:
    QFrame* panel_ = nullptr;
};

class PromptsPlaceholder : public Page {
public:
    void build(PageContext& cx) override {
        latin_ = empty_panel(cx.background, "picSet5", "Prompts Edit");
        russian_ = empty_panel(cx.background, "picSet6", "Prompts Edit (Russian)");
        // Kept so front_panel can read the language selection each time the tab is shown.
        ed_ = &cx.ed;
    }
    // The Russian prompts have their own panel.
    QWidget* front_panel() override {
        // Only a selection equal to Language::Russian gives the Russian panel; any other value
        // gives the Latin one. ed_ is set only by build, so build must run first.
        return ed_->cboLng.selected == static_cast<int>(Language::Russian) ? russian_ : latin_;
    }
    std::vector<QWidget*> panels() override { return {latin_, russian_}; }

private:
    QFrame* latin_ = nullptr;
    QFrame* russian_ = nullptr;
    const editor::Editor* ed_ = nullptr;
};

}  // namespace

std::unique_ptr<Page> make_status_placeholder() {
    return std::make_unique<StatusPlaceholder>();
}
std::unique_ptr<Page> make_prompts_placeholder() {
    return std::make_unique<PromptsPlaceholder>();
}

}  // namespace qrv47::ui
