#pragma once
// Which language the programs speak, chosen once at start-up (and again when the station's
// setting changes): a station's `language` setting when it names one, else the locale
// (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), else English.
//
// Only the messages follow the language, and dates on screen and paper the locale; numbers in
// files, logs, CSV and JSON never do.  The numeric locale stays "C" for the whole process (a
// toolkit that sets every category from the environment would otherwise turn "146.52" into
// "146,52" in a written file, and read a typed "146.52" as 146).

#include <string>
#include <vector>

namespace qrv47 {

inline constexpr const char* kTextDomain = "qrv47";

struct OfferedLanguage {
    const char* code;  // as the setting and LANGUAGE take it
    const char* name;  // in its own language, for a list to choose from
};
// English first, then the pager's other languages.
const std::vector<OfferedLanguage>& offered_languages();
bool is_offered_language(const std::string& code);

// Sets the locale's categories as above, binds the catalogue and picks `setting` ("" for the
// locale's).  Safe to call again.  Returns the language now spoken ("en", "de", ...).
std::string set_up_language(const std::string& setting);

// The language now spoken: the first of the locale's choices that has a catalogue, else "en".
std::string language_in_use();

// Where the compiled catalogues are: QRV47_LOCALEDIR, else beside an installed program
// (PREFIX/share/locale), else the build tree's.
std::string catalogue_folder();

}  // namespace qrv47
