/*
 * Looks texts up in the shared "qrv47" catalogue and fills numbered placeholders after the lookup,
 * so a translation can reorder its arguments.
 */
#include "language/translate.h"

#include <libintl.h>

#include <cstddef>
#include <vector>

#include "language/language_setup.h"

namespace qrv47 {

const char* tr(const char* english) {
    if (!english || !*english) return english;  // "" would give the catalogue's header
    return dgettext(kTextDomain, english);
}

// Example: "%2 of %1" with {"a", "b"} gives "b of a". "%3" with two arguments, "%0" and a lone "%"
// stay as they are, and "%10" reads as %1 followed by '0'.
std::string fill_placeholders(const std::string& pattern, std::initializer_list<std::string> args) {
    const std::vector<std::string> values(args);
    std::string out;
    out.reserve(pattern.size());
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
            const std::size_t n = static_cast<std::size_t>(pattern[i + 1] - '1');
            if (n < values.size()) {
                out += values[n];
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

std::string tr_args(const char* english, std::initializer_list<std::string> args) {
    return fill_placeholders(tr(english), args);
}

}  // namespace qrv47
