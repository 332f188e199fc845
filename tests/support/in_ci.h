#pragma once
// Whether the tests run in CI (CI=true), where a case that needs a server the run should have
// started (PostgreSQL, CUPS) fails instead of skipping.

#include <cstdlib>
#include <string>

namespace qrv47::testing {

inline bool in_ci() {
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

}  // namespace qrv47::testing
