#pragma once
// The operator as the editor talks to it: everything is passed on unchanged, and the messages
// shown while a watch is open are also kept, so a caller that makes one edit can tell what the
// window said about it (a warning it went on after, or the refusal it kept the old value for).
//
// Every virtual of Operator must be forwarded here; a new one left out would silently fall
// back to the base's default instead of reaching the real operator.

#include <string>
#include <vector>

#include "common/operator.h"

namespace qrv47::editor {

struct ShownMessage {
    std::string text;
    Icon icon;
};

class WatchedOperator : public Operator {
public:
    explicit WatchedOperator(Operator& inner) : inner_(inner) {}

    // Starts keeping messages (dropping any kept before); stop_watch() hands them over.
    void start_watch() {
        watching_ = true;
        kept_.clear();
    }
    std::vector<ShownMessage> stop_watch() {
        watching_ = false;
        return std::move(kept_);
    }

    void message(const std::string& text, Icon icon) override {
        if (watching_) kept_.push_back({text, icon});
        inner_.message(text, icon);
    }
    bool ask_yes_no(const std::string& text, Icon icon) override {
        return inner_.ask_yes_no(text, icon);
    }
    std::optional<std::string> choose_open_file(const FileDialogRequest& request) override {
        return inner_.choose_open_file(request);
    }
    std::optional<std::string> choose_save_file(const FileDialogRequest& request) override {
        return inner_.choose_save_file(request);
    }
    void pump_events() override { inner_.pump_events(); }
    void progress_setup(int maximum, Rgb bar_colour) override {
        inner_.progress_setup(maximum, bar_colour);
    }
    void progress_value(int value) override { inner_.progress_value(value); }
    void transfer_status(const std::string& text) override { inner_.transfer_status(text); }
    void connection_status(const std::string& text, Rgb colour) override {
        inner_.connection_status(text, colour);
    }
    void pager_menu_enabled(bool enabled) override { inner_.pager_menu_enabled(enabled); }
    void connection_timer_enabled(bool enabled) override {
        inner_.connection_timer_enabled(enabled);
    }

private:
    Operator& inner_;
    bool watching_ = false;
    std::vector<ShownMessage> kept_;
};

}  // namespace qrv47::editor
