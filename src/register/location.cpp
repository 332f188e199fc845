#include "register/location.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cctype>
#include <vector>

namespace qrv47::reg {

namespace {

constexpr const char* kHidden = "****";

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool starts_with(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// "scheme" of "scheme://…", or empty.
std::string url_scheme(const std::string& location) {
    if (location.empty() || !std::isalpha(static_cast<unsigned char>(location[0]))) return {};
    std::size_t i = 1;
    while (i < location.size() && (std::isalnum(static_cast<unsigned char>(location[i])) ||
                                   location[i] == '+' || location[i] == '-' || location[i] == '.'))
        ++i;
    if (location.compare(i, 3, "://") != 0) return {};
    return lower(location.substr(0, i));
}

// "file:x.db", "sqlite:…": the forms of database addresses that have no "//".
bool has_address_prefix(const std::string& location) {
    static const char* const kPrefixes[] = {
        "file:",  "sqlite:", "sqlite3:", "postgresql:", "postgres:",
        "pgsql:", "jdbc:",   "http:",    "https:"};
    const std::string l = lower(location.substr(0, 16));
    for (const char* p : kPrefixes)
        if (starts_with(l, p)) return true;
    return false;
}

// Whether the text starts as libpq's keyword/value form does: a keyword, then '='.
bool looks_like_keywords(const std::string& location) {
    std::size_t i = 0;
    while (i < location.size() && is_space(location[i])) ++i;
    const std::size_t start = i;
    while (i < location.size() &&
           (std::isalnum(static_cast<unsigned char>(location[i])) || location[i] == '_'))
        ++i;
    if (i == start || std::isdigit(static_cast<unsigned char>(location[start]))) return false;
    while (i < location.size() && is_space(location[i])) ++i;
    return i < location.size() && location[i] == '=';
}

bool secret_key(const std::string& key) {
    // Misspelt names too: a refused location is still shown.
    const std::string k = lower(key);
    return k.find("pass") != std::string::npos || k.find("pwd") != std::string::npos ||
           k.find("secret") != std::string::npos;
}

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

// A span of the location that holds a secret.
struct Span {
    std::size_t at = 0;
    std::size_t size = 0;
};

// Secrets of a URL: the password of the user information, and password-like query values.
std::vector<Span> url_secrets(const std::string& url) {
    std::vector<Span> spans;
    const std::size_t authority = url.find("://") + 3;
    const std::size_t query = url.find('?', authority);
    const std::size_t at = url.rfind('@', query == std::string::npos ? std::string::npos : query);
    if (at != std::string::npos && at >= authority) {
        const std::size_t colon = url.find(':', authority);
        if (colon < at) spans.push_back({colon + 1, at - colon - 1});
    }
    for (std::size_t p = query; p != std::string::npos && p < url.size();) {
        const std::size_t start = p + 1;
        const std::size_t end = url.find_first_of("&#", start);
        const std::size_t stop = end == std::string::npos ? url.size() : end;
        const std::size_t eq = url.find('=', start);
        if (eq < stop && secret_key(percent_decoded(url.substr(start, eq - start))))
            spans.push_back({eq + 1, stop - eq - 1});
        p = end;
    }
    return spans;
}

// Secrets of a keyword/value string: the values of password-like keywords, quoted or not.
std::vector<Span> keyword_secrets(const std::string& s) {
    std::vector<Span> spans;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && is_space(s[i])) ++i;
        const std::size_t key_start = i;
        while (i < s.size() && !is_space(s[i]) && s[i] != '=') ++i;
        const std::string key = s.substr(key_start, i - key_start);
        while (i < s.size() && is_space(s[i])) ++i;
        if (i >= s.size() || s[i] != '=') {
            if (i == key_start) ++i;
            continue;
        }
        ++i;
        while (i < s.size() && is_space(s[i])) ++i;
        const std::size_t value_start = i;
        if (i < s.size() && s[i] == '\'') {
            for (++i; i < s.size() && s[i] != '\''; ++i)
                if (s[i] == '\\' && i + 1 < s.size()) ++i;
            if (i < s.size()) ++i;  // the closing quote
        } else {
            while (i < s.size() && !is_space(s[i])) ++i;
        }
        if (secret_key(key)) spans.push_back({value_start, i - value_start});
    }
    return spans;
}

std::vector<Span> secrets(const std::string& location) {
    switch (location_kind(location)) {
        case LocationKind::PostgresUrl:
            return url_secrets(location);
        case LocationKind::PostgresKeywords:
            return keyword_secrets(location);
        default:
            break;
    }
    // A refused location may still be meant as an address: hide what would be its password.
    if (!url_scheme(location).empty()) return url_secrets(location);
    if (location.find('=') != std::string::npos) return keyword_secrets(location);
    return {};
}

std::string replace_all(std::string text, const std::string& what, const std::string& with) {
    if (what.empty()) return text;
    for (std::size_t p = text.find(what); p != std::string::npos;
         p = text.find(what, p + with.size()))
        text.replace(p, what.size(), with);
    return text;
}

// Every secret hidden in one pass over the text: a mark put in is never looked at again, so a
// secret that the mark itself contains ("*") cannot make the text grow with every secret.
std::string hide_all(const std::string& text, std::vector<std::string> secrets) {
    secrets.erase(std::remove(secrets.begin(), secrets.end(), std::string()), secrets.end());
    if (secrets.empty()) return text;
    // The longest first, so a secret that holds another is hidden whole.
    std::sort(secrets.begin(), secrets.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto hit = std::find_if(secrets.begin(), secrets.end(), [&](const std::string& s) {
            return text.compare(i, s.size(), s) == 0;
        });
        if (hit != secrets.end()) {
            out += kHidden;
            i += hit->size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

std::string option_value(const PQconninfoOption* options, const char* keyword) {
    for (const PQconninfoOption* o = options; o && o->keyword; ++o)
        if (std::string(o->keyword) == keyword) return o->val ? o->val : "";
    return {};
}

// Whether the password of the URL's user information, as written, is what libpq took.
bool url_password_fits(const std::string& url, const std::string& libpq_password) {
    const std::size_t authority = url.find("://") + 3;
    const std::size_t query = url.find('?', authority);
    const std::size_t at = url.rfind('@', query == std::string::npos ? std::string::npos : query);
    if (at == std::string::npos || at < authority) return true;
    const std::size_t colon = url.find(':', authority);
    if (colon < at) return percent_decoded(url.substr(colon + 1, at - colon - 1)) == libpq_password;
    // No password, but a user name with an unescaped '@' is cut apart the same way.
    return url.find('@', authority) == at;
}

}  // namespace

LocationKind location_kind(const std::string& location) {
    if (location.empty()) return LocationKind::Invalid;
    const std::string scheme = url_scheme(location);
    if (!scheme.empty())
        return scheme == "postgresql" || scheme == "postgres" ? LocationKind::PostgresUrl
                                                              : LocationKind::Invalid;
    if (has_address_prefix(location)) return LocationKind::Invalid;
    if (looks_like_keywords(location)) return LocationKind::PostgresKeywords;
    // "a b=c": settings of some kind, not a file anyone means (a path with '=' has a '/').
    if (location.find('=') != std::string::npos && location.find('/') == std::string::npos)
        return LocationKind::Invalid;
    return LocationKind::SqliteFile;
}

bool is_postgres_location(const std::string& location) {
    const LocationKind kind = location_kind(location);
    return kind == LocationKind::PostgresUrl || kind == LocationKind::PostgresKeywords;
}

std::string libpq_conninfo(const std::string& location) {
    if (location_kind(location) != LocationKind::PostgresUrl) return location;
    const std::size_t colon = location.find("://");
    return lower(location.substr(0, colon)) + location.substr(colon);
}

std::string location_problem(const std::string& location) {
    const std::string shown = "\"" + redacted(location) + "\"";
    const LocationKind kind = location_kind(location);
    if (location.empty()) return "no register is named";
    if (kind == LocationKind::Invalid)
        return "the register location " + shown +
               " looks like an address or key=value settings, not a file: a shop's register is "
               "postgresql://USER@HOST/DB, a station's own a SQLite file's path";
    if (kind == LocationKind::SqliteFile) {
        if (location.find('\n') != std::string::npos || location.find('\r') != std::string::npos)
            return "the register location " + shown + " holds a line break";
        return {};
    }
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(libpq_conninfo(location).c_str(), &error);
    if (options) {
        // libpq must find the password where a reader of the URL sees it; a '/', '@' or '?'
        // left unescaped in it cuts it apart, and libpq would quote the pieces as host or port.
        const std::string libpq_password = option_value(options, "password");
        PQconninfoFree(options);
        if (kind == LocationKind::PostgresUrl && !url_password_fits(location, libpq_password))
            return "the register location " + shown +
                   " is not a valid PostgreSQL URL: its password must have / ? # @ : written as "
                   "%2F %3F %23 %40 %3A";
        return {};
    }
    std::string why = error ? error : "out of memory";
    PQfreemem(error);
    while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
    // libpq quotes the piece it stumbled on, which may be a piece of a password cut apart
    // where it split the text differently: with a password present, its words are left out.
    const bool has_secret = !secrets(location).empty();
    const std::string detail = has_secret ? std::string() : ": " + without_secrets(why, location);
    if (kind == LocationKind::PostgresUrl)
        return "the register location " + shown + " is not a valid PostgreSQL URL" + detail;
    return "the register location " + shown +
           " is neither a file's path nor a valid PostgreSQL connection string" + detail;
}

std::string redacted(const std::string& location) {
    std::string out = location;
    const std::vector<Span> spans = secrets(location);
    // From the end, so earlier positions stay valid.
    for (auto it = spans.rbegin(); it != spans.rend(); ++it)
        if (it->size > 0) out.replace(it->at, it->size, kHidden);
    return out;
}

std::string without_secrets(const std::string& text, const std::string& location) {
    std::string out = location.empty() ? text : replace_all(text, location, redacted(location));
    std::vector<std::string> hidden;
    for (const Span& span : secrets(location)) {
        std::string raw = location.substr(span.at, span.size);
        if (raw.size() >= 2 && raw.front() == '\'' && raw.back() == '\'')
            raw = raw.substr(1, raw.size() - 2);
        hidden.push_back(raw);
        hidden.push_back(percent_decoded(raw));
    }
    return hide_all(out, hidden);
}

}  // namespace qrv47::reg
