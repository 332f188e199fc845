#pragma once
// What a register location names, and how it is shown.
//
// A location is one of:
//   - a PostgreSQL URL: postgresql://… or postgres://… (the scheme in any letter case);
//   - a libpq keyword/value string: "host=db.shop dbname=qrv47 user=qrv47";
//   - a SQLite file: a path.
// Anything else that looks like an address (another scheme://, file:…) or like key=value
// settings is refused: taken as a file name it would quietly create a private register in
// the current folder while the shop's register holds the capcodes.
//
// A PostgreSQL location is read by libpq's own rules (PQconninfoParse), for the URL and the
// keyword form alike, so what is taken for its password here is what libpq sends.  A password
// given in a location is never shown: every message that names a location, or that came back
// from the server about one, goes through redacted() / without_secrets().

#include <string>

namespace qrv47::reg {

enum class LocationKind {
    Invalid,  // refused: see location_problem()
    PostgresUrl,
    PostgresKeywords,
    SqliteFile,
};

LocationKind location_kind(const std::string& location);

// Empty when the location can be opened as what it names, else why not (the location
// itself shown redacted).
std::string location_problem(const std::string& location);

// Whether a location names a PostgreSQL server (URL in any case, or keyword/value).
bool is_postgres_location(const std::string& location);

// The text libpq takes for a PostgreSQL location: the URL's scheme in lower case (libpq knows
// only that spelling), a keyword/value string as it is.
std::string libpq_conninfo(const std::string& location);

// Whether the location carries a password (or what a reader would take for one): libpq's
// password or sslpassword, a password-like value of a location libpq refuses, or a URL's
// "user:…@" that libpq splits elsewhere.
bool holds_password(const std::string& location);

// Empty when the location holds no password (see holds_password), else why it is refused and
// where the password goes instead.  A settings file and a command line are read by others (the
// file's backups, `ps`, the shell's history): a password is never taken from them.
std::string password_problem(const std::string& location);

// The location with any password replaced by "****", for messages and listings.  A location
// without one is shown as written; one with a password is rebuilt from libpq's reading of it
// (same form, every secret value hidden whatever characters it holds); one libpq refuses has
// what a reader could take for a password hidden.
std::string redacted(const std::string& location);

// `text` (a message, perhaps from libpq) with every trace of the location's password
// replaced by "****": as written, and percent-decoded.
std::string without_secrets(const std::string& text, const std::string& location);

}  // namespace qrv47::reg
