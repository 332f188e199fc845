#pragma once
// A PDF the program made, read back by poppler's tools (poppler-utils): its text as laid out on
// the page, its page count, and whether every page renders.  Independent of the code that made
// the PDF.

#include <stdio.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "in_ci.h"

namespace qrv47::testing {

inline bool pdf_tools_present() {
    return std::system(
               "command -v pdftotext >/dev/null 2>&1 && command -v pdfinfo >/dev/null "
               "2>&1 && command -v pdftoppm >/dev/null 2>&1") == 0;
}

// In CI the tools are installed by the set-up: missing there, the case fails.
#define QRV47_NEED_PDF_TOOLS()                                                               \
    do {                                                                                     \
        if (!::qrv47::testing::pdf_tools_present()) {                                        \
            if (::qrv47::testing::in_ci())                                                   \
                FAIL() << "pdftotext, pdfinfo or pdftoppm is missing in CI (poppler-utils)"; \
            GTEST_SKIP() << "pdftotext, pdfinfo or pdftoppm is missing: install "            \
                            "poppler-utils (scripts/setup.sh does) to check the PDFs made";  \
        }                                                                                    \
    } while (0)

inline std::string shell_quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Standard output of a shell command; `status` its exit status (-1 when it did not end).
inline std::string command_output(const std::string& command, int& status) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) {
        status = -1;
        return out;
    }
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    const int raw = ::pclose(p);
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
}

// The text of every page as pdftotext -layout gives it, pages ended by a form feed.
inline std::string pdf_text(const std::string& pdf) {
    int status = 0;
    std::string text = command_output("pdftotext -layout " + shell_quoted(pdf) + " - 2>&1", status);
    return status == 0 ? text : "pdftotext failed: " + text;
}

// The page count pdfinfo reads from the document; -1 when it cannot read it.
inline int pdf_pages(const std::string& pdf) {
    int status = 0;
    const std::string info = command_output("pdfinfo " + shell_quoted(pdf) + " 2>&1", status);
    const std::size_t at = info.find("Pages:");
    if (status != 0 || at == std::string::npos) return -1;
    return std::stoi(info.substr(at + 6));
}

// Renders every page at 50 dpi into `folder`: how many PNG files came out, -1 when pdftoppm
// failed or complained.
inline int pdf_render(const std::string& pdf, const std::string& folder) {
    std::filesystem::create_directories(folder);
    int status = 0;
    const std::string said = command_output(
        "pdftoppm -png -r 50 " + shell_quoted(pdf) + " " + shell_quoted(folder + "/page") + " 2>&1",
        status);
    if (status != 0 || !said.empty()) return -1;
    int pngs = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        pngs += e.path().extension() == ".png";
    return pngs;
}

}  // namespace qrv47::testing
