#pragma once
// What qrv47ctl says about itself: the overview (`qrv47ctl help`), each verb's usage and
// options (`qrv47ctl help VERB`, `VERB --help`), the version, and the one line after a usage
// error.

#include <string>
#include <string_view>
#include <vector>

namespace qrv47::cli {

// Every verb, in the order the overview lists them.
const std::vector<std::string>& verbs();
bool is_verb(std::string_view word);

std::string overview_text();
// The verb's usage, what it does and its options; empty for an unknown verb.
std::string verb_text(std::string_view verb);
// "qrv47ctl 0.1.0" and what the window caption's version is, one line each (newline ended).
std::string version_text();
// "qrv47ctl: <error>\ntry 'qrv47ctl help'" (or 'qrv47ctl help VERB' when the verb is known).
std::string usage_error_text(const std::string& error, std::string_view verb);

}  // namespace qrv47::cli
