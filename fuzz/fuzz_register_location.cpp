// Register locations as a settings file or a command line gives them: classified, checked and
// shown.  Whatever redaction hides of a location, no message about it shows.
//
// Input: a location; each 0x01 byte stands for a password-like marker, so that the fuzzer
// places one where a password goes without having to guess it.

#include <cstddef>
#include <cstdint>
#include <string>

#include "register/location.h"

using namespace qrv47;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 2048) return 0;
    static const std::string kMarker = "Qz7MarkerPw";
    std::string location;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0x01)
            location += kMarker;
        else
            location += static_cast<char>(data[i]);
    }
    const reg::LocationKind kind = reg::location_kind(location);
    const std::string problem = reg::location_problem(location);
    const std::string shown = reg::redacted(location);
    (void)reg::libpq_conninfo(location);
    if (reg::is_postgres_location(location) !=
        (kind == reg::LocationKind::PostgresUrl || kind == reg::LocationKind::PostgresKeywords))
        __builtin_trap();
    if (kind == reg::LocationKind::Invalid && problem.empty()) __builtin_trap();
    // What the listing hides, the messages hide too.
    if (shown.find(kMarker) == std::string::npos) {
        if (problem.find(kMarker) != std::string::npos) __builtin_trap();
        if (reg::without_secrets("x " + location + " y", location).find(kMarker) !=
            std::string::npos)
            __builtin_trap();
    }
    return 0;
}
