#include "register/location.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>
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

// `s` with every character but letters, digits, "-._~" and those of `kept` percent-encoded.
std::string percent_encoded(const std::string& s, const char* kept = "") {
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' ||
            (c != 0 && std::strchr(kept, c))) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// ---- The location as libpq reads it ----------------------------------------------------------

struct Option {
    std::string keyword;
    std::string value;
    bool secret = false;  // libpq shows it only as '*' (password, sslpassword)
};

struct Parsed {
    bool ok = false;
    std::string error;            // libpq's, when !ok
    std::vector<Option> options;  // the ones the location sets, in libpq's order
};

Parsed libpq_parse(const std::string& location) {
    Parsed parsed;
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(libpq_conninfo(location).c_str(), &error);
    if (!options) {
        parsed.error = error ? error : "out of memory";
        PQfreemem(error);
        while (!parsed.error.empty() && (parsed.error.back() == '\n' || parsed.error.back() == ' '))
            parsed.error.pop_back();
        return parsed;
    }
    parsed.ok = true;
    for (const PQconninfoOption* o = options; o->keyword; ++o)
        if (o->val)
            parsed.options.push_back(
                {o->keyword, o->val, o->dispchar && std::strchr(o->dispchar, '*') != nullptr});
    PQconninfoFree(options);
    return parsed;
}

bool has_secret_value(const Parsed& parsed) {
    return std::any_of(parsed.options.begin(), parsed.options.end(),
                       [](const Option& o) { return o.secret && !o.value.empty(); });
}

const Option* find_option(const Parsed& parsed, const char* keyword) {
    for (const Option& o : parsed.options)
        if (o.keyword == keyword) return &o;
    return nullptr;
}

// A keyword/value string of the options, the secret ones hidden: where to, as whom, then the rest.
std::string keywords_shown(const Parsed& parsed) {
    static const char* const kFirst[] = {"host", "hostaddr", "port", "dbname", "user"};
    std::vector<const Option*> order;
    for (const char* k : kFirst)
        if (const Option* o = find_option(parsed, k)) order.push_back(o);
    for (const Option& o : parsed.options)
        if (std::find(order.begin(), order.end(), &o) == order.end()) order.push_back(&o);
    std::string out;
    for (const Option* o : order) {
        std::string value = o->secret ? kHidden : o->value;
        const bool plain = !value.empty() && std::none_of(value.begin(), value.end(), [](char c) {
            return is_space(c) || c == '\'' || c == '\\';
        });
        if (!plain) {
            std::string quoted = "'";
            for (char c : value) {
                if (c == '\'' || c == '\\') quoted += '\\';
                quoted += c;
            }
            value = quoted + "'";
        }
        out += (out.empty() ? "" : " ") + o->keyword + "=" + value;
    }
    return out;
}

bool plain_host(const std::string& host) {
    return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-';
    });
}

bool plain_port(const std::string& port) {
    return !port.empty() && port.size() <= 5 && std::all_of(port.begin(), port.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
    });
}

// The options as a URL of the given scheme, the secret ones hidden.  A plain host and port
// stand where a reader expects them; anything else goes into the query.
std::string url_shown(const std::string& scheme, const Parsed& parsed) {
    const Option* user = find_option(parsed, "user");
    // A password stands after a user's name only: "postgresql://:****@db" reads oddly.
    const Option* password = user ? find_option(parsed, "password") : nullptr;
    const Option* host = find_option(parsed, "host");
    const Option* port = find_option(parsed, "port");
    const Option* dbname = find_option(parsed, "dbname");
    const bool host_in_authority = host && plain_host(host->value);
    const bool port_in_authority = host_in_authority && port && plain_port(port->value);
    std::string out = scheme + "://";
    if (user)
        out += percent_encoded(user->value) + (password ? ":" + std::string(kHidden) : "") + "@";
    if (host_in_authority) out += host->value;
    if (port_in_authority) out += ":" + port->value;
    if (dbname) out += "/" + percent_encoded(dbname->value);
    std::string query;
    for (const Option& o : parsed.options) {
        if (&o == user || &o == password || &o == dbname) continue;
        if ((&o == host && host_in_authority) || (&o == port && port_in_authority)) continue;
        query += (query.empty() ? "?" : "&") + o.keyword + "=" +
                 (o.secret ? std::string(kHidden) : percent_encoded(o.value, "/:@,"));
    }
    if (!query.empty() && !dbname) out += "/";
    return out + query;
}

// ---- What a reader of the text takes for a password ------------------------------------------
// For text libpq refuses (a refused location is still shown) and for a URL a reader splits
// otherwise than libpq does.  It errs on the side of hiding.

bool secret_key(const std::string& key) {
    // Misspelt names too: a refused location is still shown.
    const std::string k = lower(key);
    return k.find("pass") != std::string::npos || k.find("pwd") != std::string::npos ||
           k.find("secret") != std::string::npos;
}

// A span of the location that holds a secret.
struct Span {
    std::size_t at = 0;
    std::size_t size = 0;
};

// The password of a URL's user information: from the first ':' of the authority to the last
// '@' of the text up to `end`.
std::vector<Span> url_userinfo_secret(const std::string& url, std::size_t end) {
    const std::size_t authority = url.find("://") + 3;
    const std::size_t at = url.rfind('@', end == std::string::npos ? end : end - 1);
    if (at == std::string::npos || at < authority) return {};
    const std::size_t colon = url.find(':', authority);
    if (colon >= at) return {};
    return {{colon + 1, at - colon - 1}};
}

// Password-like values of a URL's query: up to the next '&', as libpq splits them.  Each '?'
// or '&' of the query may start a parameter, so that a "?password=" a reader sees later in a
// value is hidden too.
std::vector<Span> url_query_secrets(const std::string& url) {
    std::vector<Span> spans;
    const std::size_t authority = url.find("://") + 3;
    for (std::size_t p = url.find('?', authority); p != std::string::npos && p < url.size();
         p = url.find_first_of("?&", p + 1)) {
        const std::size_t start = p + 1;
        const std::size_t end = url.find('&', start);
        const std::size_t stop = end == std::string::npos ? url.size() : end;
        const std::size_t eq = url.find('=', start);
        if (eq < stop && secret_key(percent_decoded(url.substr(start, eq - start))))
            spans.push_back({eq + 1, stop - eq - 1});
    }
    return spans;
}

// Secrets of a keyword/value string: the values of password-like keywords, quoted or not,
// a backslash taking the next character into the value as libpq takes it.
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
            for (; i < s.size() && !is_space(s[i]); ++i)
                if (s[i] == '\\' && i + 1 < s.size()) ++i;
        }
        if (secret_key(key)) spans.push_back({value_start, i - value_start});
    }
    return spans;
}

// Every span a reader could take for a secret, however libpq reads the text.
std::vector<Span> written_secrets(const std::string& location) {
    if (!url_scheme(location).empty()) {
        std::vector<Span> spans = url_userinfo_secret(location, std::string::npos);
        for (const Span& s : url_query_secrets(location)) spans.push_back(s);
        return spans;
    }
    if (location.find('=') != std::string::npos) return keyword_secrets(location);
    return {};
}

// A URL that libpq reads without a password where a reader sees "user:password@": a '/' in the
// password ends libpq's user information early, and the password's pieces become host, port
// or database.
bool password_cut_apart(const std::string& location, const Parsed& parsed) {
    if (location_kind(location) != LocationKind::PostgresUrl) return false;
    if (find_option(parsed, "password")) return false;
    const std::size_t authority = location.find("://") + 3;
    return !url_userinfo_secret(location, location.find('?', authority)).empty();
}

std::string masked(const std::string& location, std::vector<Span> spans) {
    // Overlapping spans (a query value inside what a reader takes for the user information)
    // are hidden as one.
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.at < b.at; });
    std::vector<Span> merged;
    for (const Span& s : spans) {
        if (s.size == 0) continue;
        if (!merged.empty() && s.at <= merged.back().at + merged.back().size)
            merged.back().size =
                std::max(merged.back().at + merged.back().size, s.at + s.size) - merged.back().at;
        else
            merged.push_back(s);
    }
    std::string out = location;
    // From the end, so earlier positions stay valid.
    for (auto it = merged.rbegin(); it != merged.rend(); ++it)
        out.replace(it->at, it->size, kHidden);
    return out;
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

std::string replace_all(std::string text, const std::string& what, const std::string& with) {
    if (what.empty()) return text;
    for (std::size_t p = text.find(what); p != std::string::npos;
         p = text.find(what, p + with.size()))
        text.replace(p, what.size(), with);
    return text;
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
    const Parsed parsed = libpq_parse(location);
    if (parsed.ok) {
        if (password_cut_apart(location, parsed))
            return "the register location " + shown +
                   " is not a valid PostgreSQL URL: its password must have / ? # @ : written as "
                   "%2F %3F %23 %40 %3A";
        return {};
    }
    // libpq quotes the piece it stumbled on, which may be a piece of a password cut apart
    // where it split the text differently: with a password present, its words are left out.
    const bool has_secret = !written_secrets(location).empty();
    const std::string detail =
        has_secret ? std::string() : ": " + without_secrets(parsed.error, location);
    if (kind == LocationKind::PostgresUrl)
        return "the register location " + shown + " is not a valid PostgreSQL URL" + detail;
    return "the register location " + shown +
           " is neither a file's path nor a valid PostgreSQL connection string" + detail;
}

bool holds_password(const std::string& location) {
    if (is_postgres_location(location)) {
        const Parsed parsed = libpq_parse(location);
        if (parsed.ok) return has_secret_value(parsed) || password_cut_apart(location, parsed);
    }
    return !written_secrets(location).empty();
}

std::string password_problem(const std::string& location) {
    if (!holds_password(location)) return {};
    return "the register location \"" + redacted(location) +
           "\" holds a password, which is never kept in the settings nor given on a command "
           "line, where others can read it: name the register without it (postgresql://USER@HOST/"
           "DB) and put the password in ~/.pgpass (or the file PGPASSFILE names), in a "
           "connection service file (service=NAME), or for a script in PGPASSWORD";
}

std::string redacted(const std::string& location) {
    if (is_postgres_location(location)) {
        const Parsed parsed = libpq_parse(location);
        if (parsed.ok && !password_cut_apart(location, parsed)) {
            if (!has_secret_value(parsed)) return location;
            // Built from what libpq read, so a secret is hidden whatever characters it holds.
            if (location_kind(location) == LocationKind::PostgresUrl)
                return url_shown(url_scheme(location), parsed);
            return keywords_shown(parsed);
        }
    }
    return masked(location, written_secrets(location));
}

std::string without_secrets(const std::string& text, const std::string& location) {
    std::string out = location.empty() ? text : replace_all(text, location, redacted(location));
    std::vector<std::string> hidden;
    if (is_postgres_location(location)) {
        const Parsed parsed = libpq_parse(location);
        for (const Option& o : parsed.options)
            if (o.secret) hidden.push_back(o.value);
    }
    for (const Span& span : written_secrets(location)) {
        std::string raw = location.substr(span.at, span.size);
        if (raw.size() >= 2 && raw.front() == '\'' && raw.back() == '\'')
            raw = raw.substr(1, raw.size() - 2);
        hidden.push_back(raw);
        hidden.push_back(percent_decoded(raw));
    }
    return hide_all(out, hidden);
}

}  // namespace qrv47::reg
