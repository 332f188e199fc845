#pragma once
// What every fuzz target shares: an operator that answers everything silently, and a scratch
// file to hand the input to code that reads from a path.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "common/operator.h"

namespace qrv47::fuzz {

// Shows nothing, answers No and cancels every dialog, like an operator who declines all.
class SilentOperator : public Operator {
public:
    void message(const std::string&, Icon) override { ++messages; }
    bool ask_yes_no(const std::string&, Icon) override { return answer; }
    std::optional<std::string> choose_open_file(const FileDialogRequest&) override {
        return std::nullopt;
    }
    std::optional<std::string> choose_save_file(const FileDialogRequest&) override {
        return std::nullopt;
    }
    bool answer = false;
    int messages = 0;
};

// A private folder for this process, removed by nobody: /tmp is cleaned by the system and
// the files are rewritten on every input.
inline const std::string& scratch_folder() {
    static const std::string folder = [] {
        char tmpl[] = "/tmp/qrv47-fuzz-XXXXXX";
        const char* made = mkdtemp(tmpl);
        return std::string(made ? made : "/tmp");
    }();
    return folder;
}

// Writes the bytes to `name` in the scratch folder and returns its path.
inline std::string scratch_file(const char* name, const std::uint8_t* data, std::size_t size) {
    const std::string path = scratch_folder() + "/" + name;
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size > 0) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    return path;
}

}  // namespace qrv47::fuzz
