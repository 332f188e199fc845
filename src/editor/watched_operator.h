#pragma once
// The operator as the editor talks to it: everything is passed on unchanged, and the messages
// shown while a watch is open are also kept, so a caller that makes one edit can tell what the
// window said about it (a warning it went on after, or the refusal it kept the old value for).
//
// Deliberately not an Operator itself: it offers only what the editor asks of its operator,
// so a new use of the operator fails to compile here instead of silently missing a forward.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "common/operator.h"

namespace qrv47::editor {

struct ShownMessage {
    std::string text;
    Icon icon;
};

class WatchedOperator {
public:
    explicit WatchedOperator(Operator& inner) : inner_(inner) {}

    Operator& inner() { return inner_; }

    // Starts keeping messages (dropping any kept before); stop_watch() hands them over.
    void start_watch() {
        watching_ = true;
        kept_.clear();
    }
    std::vector<ShownMessage> stop_watch() {
        watching_ = false;
        return std::move(kept_);
    }

    void message(const std::string& text, Icon icon) {
        if (watching_) kept_.push_back({text, icon});
        ++shown_;
        inner_.message(text, icon);
    }
    bool ask_yes_no(const std::string& text, Icon icon) { return inner_.ask_yes_no(text, icon); }
    SaveChoice ask_save_changes(const std::string& text) { return inner_.ask_save_changes(text); }
    std::optional<std::string> choose_open_file(const FileDialogRequest& request) {
        return inner_.choose_open_file(request);
    }
    std::optional<std::string> choose_save_file(const FileDialogRequest& request) {
        return inner_.choose_save_file(request);
    }
    void pump_events() { inner_.pump_events(); }
    // How many messages were shown so far, watched or not: lets a caller tell that one was.
    std::size_t shown() const { return shown_; }

private:
    Operator& inner_;
    bool watching_ = false;
    std::vector<ShownMessage> kept_;
    std::size_t shown_ = 0;
};

}  // namespace qrv47::editor
