#pragma once
// A started editor with a scripted operator and a scratch program folder.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "editor/editor.h"
#include "scripted_operator.h"

namespace qrv47::editor::testing {
using qrv47::testing::ScriptedOperator;

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qrv47-editor-XXXXXX";
        folder = mkdtemp(tmpl);
        ed = std::make_unique<Editor>(op, Editor::Config{LinkType::Lpt, folder});
        ed->start_up();
        op.clear();
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // A fresh editor and folder, for table-driven cases that each need a clean start.
    void restart() {
        TearDown();
        op = qrv47::testing::ScriptedOperator();
        SetUp();
    }

    std::string path(const std::string& name) const { return folder + "/" + name; }
    // Typing a whole entry into a box and leaving it, as the operator would.
    void enter(TextRef box, const std::string& text) {
        ed->type_text(box, text);
        ed->focus_background();
    }

    qrv47::testing::ScriptedOperator op;
    std::string folder;
    std::unique_ptr<Editor> ed;
};

}  // namespace qrv47::editor::testing
