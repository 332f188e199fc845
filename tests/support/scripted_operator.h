/*
 * Stands in for the Operator: every display call adds to a public field that the test reads
 * afterwards, and every question or file dialog takes the front of its own deque. A test must fill
 * answers, save_answers and files before the code under test asks. An empty deque throws
 * std::logic_error, so a prompt the test did not script fails the test instead of getting a
 * default answer. pump_events counts calls and runs on_pump, so a test can act partway through an
 * operation.
 */
#pragma once
// An operator for tests: records every message and question, answers questions from a
// script, and never shows anything.

#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/operator.h"

namespace qrv47::testing {

class ScriptedOperator : public Operator {
public:
    struct Shown {
        std::string text;
        Icon icon;
        bool question;
    };

    void message(const std::string& text, Icon icon) override {
        shown.push_back({text, icon, false});
    }
    bool ask_yes_no(const std::string& text, Icon icon) override {
        shown.push_back({text, icon, true});
        if (answers.empty()) throw std::logic_error("unscripted question: " + text);
        bool a = answers.front();
        answers.pop_front();
        return a;
    }
    SaveChoice ask_save_changes(const std::string& text) override {
        // Recorded as a question with the Warning icon, since this call gets no icon of its own.
        shown.push_back({text, Icon::Warning, true});
        if (save_answers.empty()) throw std::logic_error("unscripted question: " + text);
        const SaveChoice a = save_answers.front();
        save_answers.pop_front();
        return a;
    }
    // Open and save dialogs share the one files deque, so a test that expects both lists their
    // results in call order.
    std::optional<std::string> choose_open_file(const FileDialogRequest& request) override {
        return pop_file(request);
    }
    std::optional<std::string> choose_save_file(const FileDialogRequest& request) override {
        return pop_file(request);
    }
    void pump_events() override {
        ++pumps;
        if (on_pump) on_pump();
    }
    void progress_setup(int maximum, Rgb colour) override {
        progress_maximum = maximum;
        progress_colour = colour;
        // Clearing here leaves progress_values holding only the values sent since the latest
        // setup.
        progress_values.clear();
    }
    void progress_value(int value) override { progress_values.push_back(value); }
    void transfer_status(const std::string& text) override { status_texts.push_back(text); }
    void connection_status(const std::string& text, Rgb colour) override {
        connection_text = text;
        connection_colour = colour;
    }
    void pager_menu_enabled(bool enabled) override { pager_menu = enabled; }
    // Unlike pager_menu, which keeps only the last state, every toggle is kept in order.
    void connection_timer_enabled(bool enabled) override { timer_events.push_back(enabled); }

    // Texts of everything shown, messages and questions alike, in order.
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& s : shown) out.push_back(s.text);
        return out;
    }
    std::string last_text() const { return shown.empty() ? std::string() : shown.back().text; }
    // Empties only shown; scripted answers and recorded statuses stay.
    void clear() { shown.clear(); }

    std::vector<Shown> shown;
    std::deque<bool> answers;                      // Yes = true, consumed in order
    std::deque<SaveChoice> save_answers;           // "Save changes to FILE?", in order
    std::deque<std::optional<std::string>> files;  // nullopt = cancel
    std::vector<FileDialogRequest> file_requests;
    int pumps = 0;
    std::function<void()> on_pump;
    // Stays -1 until progress_setup is called.
    int progress_maximum = -1;
    Rgb progress_colour{};
    std::vector<int> progress_values;
    std::vector<std::string> status_texts;
    std::string connection_text;
    Rgb connection_colour{};
    std::optional<bool> pager_menu;
    std::vector<bool> timer_events;

private:
    std::optional<std::string> pop_file(const FileDialogRequest& request) {
        // The request is recorded before the empty check, so file_requests also holds a dialog
        // that then throws.
        file_requests.push_back(request);
        if (files.empty()) throw std::logic_error("unscripted file dialog");
        auto f = files.front();
        files.pop_front();
        return f;
    }
};

}  // namespace qrv47::testing
