#pragma once
// The program's words in the operator's language.  English is the source: every text a person
// reads is written in English where it is used, marked for the catalogues (po/), and looked up
// here when it is shown.  Both programs share one catalogue, "qrv47", so no text is translated
// twice.
//
// tr("Write"): the text in the chosen language (the English when the catalogue has none).
// N_("Write"): a mark for the catalogues only, for texts kept in tables and shown through tr().
// tr_args("Pager %1: %2", {a, b}): %1..%9 replaced by the arguments after the lookup, so that a
// translation may put them in its own order; a translation's placeholders are checked against
// the English ones when the catalogues are built.
//
// Nothing decides by comparing a looked-up text: outcomes and questions are ids.

#include <initializer_list>
#include <string>

#define N_(text) text

namespace qrv47 {

const char* tr(const char* english);
std::string tr_args(const char* english, std::initializer_list<std::string> args);

// %1..%9 of `pattern` replaced by `args` (a placeholder without an argument stays as it is).
std::string fill_placeholders(const std::string& pattern, std::initializer_list<std::string> args);

}  // namespace qrv47
