#pragma once
// The prompt editors' width rule: a box is as wide as 17 (bold) or 22 (regular) spaces of its
// own font, so its width follows the font class, the language and the window's scale.

#include "editor/controls.h"

class QLineEdit;

namespace qrv47::ui {

void apply_prompt_width(QLineEdit* box, const editor::PromptBox& model);

}  // namespace qrv47::ui
