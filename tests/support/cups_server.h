#pragma once
// The throwaway CUPS scheduler of scripts/cups-test-server.sh, for the printing tests: where
// it is (QRV47_TEST_CUPS), and the documents its queue kept.  Without it the printing cases
// are skipped, except under CI=true, where they fail.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "in_ci.h"

namespace qrv47::testing {

inline std::string cups_test_folder() {
    const char* dir = std::getenv("QRV47_TEST_CUPS");
    return dir && *dir && std::filesystem::exists(std::string(dir) + "/cups.sock") ? dir : "";
}

#define QRV47_NEED_CUPS()                                                                        \
    do {                                                                                         \
        if (::qrv47::testing::cups_test_folder().empty()) {                                      \
            const char* why = "QRV47_TEST_CUPS names no CUPS scheduler";                         \
            if (::qrv47::testing::in_ci()) FAIL() << why << " (CI must run the printing cases)"; \
            GTEST_SKIP() << why << "; start one with scripts/cups-test-server.sh";               \
        }                                                                                        \
    } while (0)

// The documents the test queue has kept so far.
inline int cups_kept_jobs() {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(cups_test_folder() + "/out"))
        n += e.path().extension() == ".pdf";
    return n;
}

// The document of CUPS job `job` once the queue has kept it (the backend renames it into
// place whole); empty when it has not come within a minute, which only a stuck scheduler takes.
inline std::string cups_kept_document(int job) {
    const std::string path = cups_test_folder() + "/out/job-" + std::to_string(job) + ".pdf";
    for (int i = 0; i < 600 && !std::filesystem::exists(path); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return std::filesystem::exists(path) ? path : std::string();
}

// What CUPS gave the queue's backend with job `job` (its copies and options: "copies=2",
// "page-ranges=1 ..."), written before the document is kept; call after cups_kept_document().
inline std::string cups_kept_options(int job) {
    std::ifstream in(cups_test_folder() + "/out/job-" + std::to_string(job) + ".options");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace qrv47::testing
