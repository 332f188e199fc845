#pragma once
// A small success-or-message result, for core calls that can fail without an operator to tell.

#include <string>
#include <utility>

namespace qrv47 {

class [[nodiscard]] Status {
public:
    Status() = default;  // success
    static Status ok() { return Status(); }
    static Status error(std::string message) { return Status(std::move(message), true); }

    bool is_ok() const { return !failed_; }
    explicit operator bool() const { return !failed_; }
    const std::string& message() const { return message_; }

private:
    Status(std::string message, bool failed) : message_(std::move(message)), failed_(failed) {}
    std::string message_;
    bool failed_ = false;
};

}  // namespace qrv47
