// Register locations as a settings file or a command line gives them: classified, checked and
// shown.  Whatever redaction hides of a location, no message about it shows; and for every
// location libpq reads, no password libpq finds in it shows in the listing or in a message.
//
// Input: a location; each 0x01 byte stands for a password-like marker, so that the fuzzer
// places one where a password goes without having to guess it.

#include <libpq-fe.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "register/location.h"

using namespace qrv47;

namespace {

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

// libpq's reading of the text: the secret values (password, sslpassword) and the others.
bool libpq_reading(const std::string& text, std::vector<std::string>& secrets,
                   std::vector<std::string>& others) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(text.c_str(), &error);
    PQfreemem(error);
    if (!options) return false;
    for (const PQconninfoOption* o = options; o->keyword; ++o) {
        if (!o->val) continue;
        if (o->dispchar && std::strchr(o->dispchar, '*'))
            secrets.push_back(o->val);
        else
            others.push_back(o->val);
    }
    PQconninfoFree(options);
    return true;
}

// A URL's text as libpq reads its parts, so that what is shown encoded is compared as the value
// it stands for ("%3Dab" is "=ab", not the "3Dab" a password may start with).
std::string percent_decoded(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() &&
            std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// `text` with each of `values` (what libpq does not keep secret) taken out, so that a piece of
// the password found is not one of them with what stands next to it.  The longest first: a
// short value ("," for a port) taken out of a longer one ("a,b" for sslmode) would leave the
// longer one to be read as a piece of the password beside its keyword.
std::string without_public(std::string text, std::vector<std::string> values) {
    std::stable_sort(values.begin(), values.end(),
                     [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& v : values) {
        if (v.empty()) continue;
        for (std::size_t p = text.find(v); p != std::string::npos; p = text.find(v, p + 1))
            text.replace(p, v.size(), "\x02");
    }
    return text;
}

// `text` with each mark "****" made one character no password piece is compared with, so that
// a password such as "=***" is not found in "password=****".
std::string without_marks(std::string text) {
    for (std::size_t p = text.find("****"); p != std::string::npos; p = text.find("****", p + 1))
        text.replace(p, 4, "\x02");
    return text;
}

// Whether `out` shows the password `secret`, or a piece of its start longer than 3 characters
// that the input holds nowhere else (nor the messages' own words).
bool shows(const std::string& out, const std::string& secret, const std::string& input,
           const std::string& public_text) {
    for (std::size_t n = secret.size(); n >= 1; --n) {
        if (n <= 3 && n != secret.size()) break;
        const std::string piece = secret.substr(0, n);
        // A piece holding the mark is found in every mark and what stands beside it; its
        // shorter pieces before the mark are still looked for.
        // \x02 stands for what was taken out (a public value, a mark): a piece holding it is
        // that, not the password.
        if (piece.find("****") != std::string::npos || piece.find('\x02') != std::string::npos ||
            piece.find_first_not_of('*') == std::string::npos)
            continue;
        if (out.find(piece) == std::string::npos) continue;
        if (count(input, piece) >= 2 || public_text.find(piece) != std::string::npos) continue;
        // A whole password of 3 characters or fewer is too short to tell from other text.
        if (n <= 3) continue;
        return true;
    }
    return false;
}

}  // namespace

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
    std::string message = reg::without_secrets("x " + location + " y", location);
    (void)reg::libpq_conninfo(location);
    if (reg::is_postgres_location(location) !=
        (kind == reg::LocationKind::PostgresUrl || kind == reg::LocationKind::PostgresKeywords))
        __builtin_trap();
    if (kind == reg::LocationKind::Invalid && problem.empty()) __builtin_trap();
    // What the listing hides, the messages hide too.
    if (shown.find(kMarker) == std::string::npos) {
        if (problem.find(kMarker) != std::string::npos) __builtin_trap();
        if (message.find(kMarker) != std::string::npos) __builtin_trap();
    }

    // libpq's own reading, of the text as given and as the program hands it to libpq.
    std::vector<std::string> secrets, others;
    const bool read_raw = libpq_reading(location, secrets, others);
    const bool read_given = libpq_reading(reg::libpq_conninfo(location), secrets, others);
    if (!read_raw && !read_given) return 0;
    bool any = false;
    for (const std::string& s : secrets) any = any || !s.empty();
    if (!any) return 0;
    if (reg::is_postgres_location(location) && !reg::holds_password(location)) __builtin_trap();
    // The messages' own words: those of a location refused for the same reasons.
    // And the keywords a location is shown with ("?host=", " dbname=").
    static const std::string kWords = [] {
        std::string words = reg::location_problem("postgresql://u:a/b@c/d") + "\n" +
                            reg::location_problem("mysql://d") + "\n" +
                            reg::location_problem("a=b") + "\n";
        PQconninfoOption* defaults = PQconndefaults();
        for (const PQconninfoOption* o = defaults; o && o->keyword; ++o)
            for (const char* before : {"?", "&", " "})
                words += std::string(before) + o->keyword + "=\n";
        PQconninfoFree(defaults);
        return words;
    }();
    // The words around the location are not the input's: a password that starts as the
    // location ends would be "found" in them.
    if (message.size() >= 4 && message.compare(0, 2, "x ") == 0 &&
        message.compare(message.size() - 2, 2, " y") == 0)
        message = message.substr(2, message.size() - 4);
    // What libpq does not keep secret may be shown quoted or escaped, where it cannot be taken
    // out: a piece of the password found in one of those values is that value's.
    // They are shown after their keyword's "=", quoted or not: a password that begins "='"
    // is not found in "host='d(ost..." for the host's own "d(ost".
    std::string public_text = kWords;
    for (const std::string& v : others) public_text += v + "\n='" + v + "\n=" + v + "\n";
    for (const std::string& secret : secrets) {
        if (secret.empty()) continue;
        for (const std::string* out :
             std::initializer_list<const std::string*>{&shown, &problem, &message}) {
            const std::string seen =
                kind == reg::LocationKind::PostgresUrl ? percent_decoded(*out) : *out;
            if (shows(without_marks(without_public(seen, others)), secret, location, public_text))
                __builtin_trap();
        }
    }
    return 0;
}
