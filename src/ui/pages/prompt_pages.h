#pragma once
// The "Prompts Edit" page: the Latin panel (picSet5), one edit box per prompt, or, while the
// prompt language is Russian, the Russian panel (picSet6), a grid of glyph cells filled from
// the on-screen Russian keyboard, which this page opens and closes.

#include "ui/focus_order.h"
#include "ui/pages/page.h"

namespace qrv47::ui {

inline constexpr int kPromptRows = 30;

const DesignTable& latin_prompts_design();
const DesignTable& russian_prompts_design();
const FocusOrder& latin_prompts_focus_order();
const FocusOrder& russian_prompts_focus_order();
std::unique_ptr<Page> make_prompts_page();

}  // namespace qrv47::ui
