// The window's pages, one line each.
#include "ui/pages/alerts_page.h"
#include "ui/pages/code_page.h"
#include "ui/pages/page.h"
#include "ui/pages/prompt_pages.h"

namespace qrv47::ui {

// Built once on first call as a function-local static, so every caller gets the same entries in
// the same order: Code, Status, Prompts.
const std::vector<PageEntry>& page_registry() {
    static const std::vector<PageEntry> pages{
        {Tab::Code, &make_code_page},
        {Tab::Status, &make_alerts_page},
        {Tab::Prompts, &make_prompts_page},
    };
    return pages;
}

}  // namespace qrv47::ui
