// Register locations: what each names, what is refused rather than taken as a file, and that
// a password never shows in a message.
#include "register/location.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "register/register.h"
#include "register_engines.h"

namespace qrv47::reg {
namespace {

TEST(RegisterLocation, WhatEachLocationNames) {
    struct Case {
        const char* location;
        LocationKind kind;
        bool usable;
    };
    const Case cases[] = {
        {"postgresql://qrv47@db.shop.example/qrv47", LocationKind::PostgresUrl, true},
        {"postgres://qrv47@db.shop.example/qrv47", LocationKind::PostgresUrl, true},
        {"PostgreSQL://qrv47@db.shop.example/qrv47", LocationKind::PostgresUrl, true},
        {"POSTGRES://db/qrv47?sslmode=require", LocationKind::PostgresUrl, true},
        {"postgresql://u:p%zz@db/qrv47", LocationKind::PostgresUrl, false},
        {"host=db.shop.example dbname=qrv47 user=qrv47", LocationKind::PostgresKeywords, true},
        {"  dbname = qrv47", LocationKind::PostgresKeywords, true},
        {"host=db password='a b'", LocationKind::PostgresKeywords, true},
        {"name=value", LocationKind::PostgresKeywords, false},
        {"data=1.sqlite", LocationKind::PostgresKeywords, false},
        {"host=db dbname='qrv47", LocationKind::PostgresKeywords, false},
        {"/srv/qrv47/register.sqlite", LocationKind::SqliteFile, true},
        {"register.sqlite", LocationKind::SqliteFile, true},
        {"./a=b.sqlite", LocationKind::SqliteFile, true},
        {"/srv/a=b/register.sqlite", LocationKind::SqliteFile, true},
        {"~/register.sqlite", LocationKind::SqliteFile, true},
        {"shop register=db", LocationKind::Invalid, false},
        {"sqlite:///srv/register.sqlite", LocationKind::Invalid, false},
        {"file:register.sqlite", LocationKind::Invalid, false},
        {"FILE:/srv/register.sqlite", LocationKind::Invalid, false},
        {"postgresql:db", LocationKind::Invalid, false},
        {"mysql://db/qrv47", LocationKind::Invalid, false},
        {"pgsql://db/qrv47", LocationKind::Invalid, false},
        {"", LocationKind::Invalid, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(location_kind(c.location), c.kind) << c.location;
        const std::string why = location_problem(c.location);
        EXPECT_EQ(why.empty(), c.usable) << c.location << ": " << why;
        EXPECT_EQ(is_postgres_location(c.location),
                  c.kind == LocationKind::PostgresUrl || c.kind == LocationKind::PostgresKeywords);
    }
    EXPECT_EQ(libpq_conninfo("PostgreSQL://u@db/x"), "postgresql://u@db/x");
    EXPECT_EQ(libpq_conninfo("host=db"), "host=db");
}

TEST(RegisterLocation, ARefusedLocationCreatesNoFile) {
    char tmpl[] = "/tmp/qrv47-location-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    const std::string here = std::filesystem::current_path().string();
    std::filesystem::current_path(dir);
    for (const char* location : {"file:register.sqlite", "name=value", "mysql://db/qrv47"}) {
        Status error;
        EXPECT_FALSE(Register::open(location, error)) << location;
        EXPECT_FALSE(error.message().empty());
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir)) << "nothing was created in the current folder";
    std::filesystem::current_path(here);
    std::filesystem::remove_all(dir);
}

// Every message about a location with a password, however the location is written, and
// whether the register refuses it or the server cannot be reached.
TEST(RegisterLocation, APasswordNeverShows) {
    struct Case {
        std::string location;
        std::string secret;
    };
    const Case cases[] = {
        {"postgresql://qrv47:s3cretPW@/qrv47?host=/nonexistent-qrv47", "s3cretPW"},
        {"PostgreSQL://qrv47:s3cretPW@/qrv47?host=/nonexistent-qrv47", "s3cretPW"},
        {"POSTGRES://qrv47:s3cret%zzPW@db/qrv47", "s3cret"},
        {"postgresql://qrv47:s3cret%41PW@/qrv47?host=/nonexistent-qrv47", "s3cretAPW"},
        {"postgresql://qrv47@/qrv47?host=/nonexistent-qrv47&password=s3cretPW", "s3cretPW"},
        {"postgresql://qrv47:s3cr/etPW@db/qrv47", "s3cr"},
        {"postgresql://qrv47:s3cr/etPW@db/qrv47", "etPW"},
        {"host=/nonexistent-qrv47 dbname=qrv47 password=s3cretPW", "s3cretPW"},
        {"host=/nonexistent-qrv47 password = 's3cret PW' dbname=qrv47", "s3cret PW"},
        {"host=/nonexistent-qrv47 password='s3cret PW", "s3cret"},
        {"host=/nonexistent-qrv47 passwrd=s3cretPW", "s3cretPW"},
        {"mysql://qrv47:s3cretPW@db/qrv47", "s3cretPW"},
        {"postgresql://db/qrv47?sslmode=require?password=s3cretPW&port=5", "s3cretPW"},
    };
    for (const Case& c : cases) {
        Status error;
        auto r = Register::open(c.location, error);
        EXPECT_FALSE(r) << c.location;
        const std::string messages[] = {redacted(c.location), location_problem(c.location),
                                        error.message()};
        for (const std::string& m : messages)
            EXPECT_EQ(m.find(c.secret), std::string::npos) << c.location << " shows: " << m;
        EXPECT_FALSE(error.message().empty()) << c.location;
    }
    EXPECT_EQ(redacted("postgresql://qrv47:pw@db/qrv47"), "postgresql://qrv47:****@db/qrv47");
    EXPECT_EQ(redacted("host=db password=pw dbname=x"), "host=db dbname=x password=****");
    EXPECT_EQ(redacted("host=db dbname=x"), "host=db dbname=x");
    EXPECT_EQ(redacted("/srv/register.sqlite"), "/srv/register.sqlite");
}

// What libpq itself takes for the password, for the characters that end a password early in a
// hand-made reading of the text: none of it shows in the listing or in a message.
TEST(RegisterLocation, LibpqsPasswordIsHiddenWhateverItHolds) {
    struct Case {
        std::string location;
        std::string shown;  // the redacted form, empty: not checked
    };
    const Case cases[] = {
        {"postgresql://u:Sup3r?S3cret@db.shop/qrv47", "postgresql://u:****@db.shop/qrv47"},
        {"postgresql://u:Sup3r#S3cret@db.shop/qrv47", "postgresql://u:****@db.shop/qrv47"},
        {"postgresql://db.shop/qrv47?password=ab#S3cret",
         "postgresql://db.shop/qrv47?password=****"},
        {"postgresql://db.shop/qrv47?sslpassword=ab%26S3cret&sslmode=require", ""},
        {"postgresql://u:S%3Fp3r@[::1]:5433/qrv47", ""},
        {"postgresql://u:Sup3r@/qrv47?host=/run/postgresql", ""},
        {"host=db.shop password=ab\\ S3cret dbname=qrv47",
         "host=db.shop dbname=qrv47 password=****"},
        {"host=db.shop password='ab\\' S3cret' dbname=qrv47", ""},
        {"host=db.shop sslpassword=S3cretKeyPw", ""},
    };
    for (const Case& c : cases) {
        char* error = nullptr;
        PQconninfoOption* options = PQconninfoParse(libpq_conninfo(c.location).c_str(), &error);
        ASSERT_TRUE(options) << c.location << ": " << (error ? error : "");
        std::vector<std::string> secrets;
        for (const PQconninfoOption* o = options; o->keyword; ++o)
            if (o->val && *o->val && o->dispchar && *o->dispchar == '*') secrets.push_back(o->val);
        PQconninfoFree(options);
        ASSERT_FALSE(secrets.empty()) << c.location;
        EXPECT_TRUE(holds_password(c.location)) << c.location;
        const std::string shown = redacted(c.location);
        if (!c.shown.empty()) {
            EXPECT_EQ(shown, c.shown);
        }
        const std::string messages[] = {shown, location_problem(c.location),
                                        without_secrets("x " + c.location + " y", c.location)};
        for (const std::string& secret : secrets)
            for (const std::string& m : messages) {
                EXPECT_EQ(m.find(secret), std::string::npos) << c.location << " shows: " << m;
                EXPECT_EQ(m.find("S3cret"), std::string::npos) << c.location << " shows: " << m;
            }
        // What is shown is a location libpq reads as the same place.
        if (!c.shown.empty()) {
            EXPECT_EQ(location_problem(shown), "") << shown;
        }
    }
    for (const char* none : {"postgresql://u@db/qrv47", "host=db dbname=qrv47 password=",
                             "/srv/register.sqlite", "postgresql://db:5432/qrv47?sslmode=require"})
        EXPECT_FALSE(holds_password(none)) << none;
    for (const char* some :
         {"postgresql://u:s3cr/etPW@db/qrv47", "host=db passwrd=x", "mysql://u:pw@db/x"})
        EXPECT_TRUE(holds_password(some)) << some;
}

// Passwords that the mark itself contains ("*") are hidden once each: hiding them one after
// another used to make the text four times longer per password, past any memory.
TEST(RegisterLocation, PasswordsLikeTheMarkAreHiddenOnce) {
    std::string location = "host=db";
    for (int i = 0; i < 24; ++i) location += " password=*";
    const std::string message = without_secrets("cannot reach " + location, location);
    EXPECT_LT(message.size(), 40 * location.size()) << message.size();
    EXPECT_EQ(without_secrets("a s3cret b", "host=db password=s3cret"), "a **** b");
}

// The shop's server, named in each of the ways a station may write it.
TEST(RegisterLocation, EveryFormReachesTheServer) {
    const char* url = std::getenv("QRV47_TEST_POSTGRES");
    if (!url || !*url) QRV47_NEED_SERVER("QRV47_TEST_POSTGRES names no PostgreSQL server");
    const std::string u = url;
    ASSERT_EQ(u.rfind("postgresql://", 0), 0u) << u;
    // The test server's URL is postgresql:///DB?host=…&port=…&user=…: the same as keywords.
    const std::size_t query = u.find('?');
    const std::size_t db = u.find('/', 13) + 1;
    std::string keywords = "dbname=" + u.substr(db, query - db);
    for (std::size_t p = query; p != std::string::npos;) {
        const std::size_t next = u.find('&', p + 1);
        keywords += " " + u.substr(p + 1, next == std::string::npos ? next : next - p - 1);
        p = next;
    }
    for (const std::string& location : {"PostgreSQL://" + u.substr(13), keywords}) {
        Status error;
        auto r = Register::open(location, error);
        EXPECT_TRUE(r) << location << ": " << error.message();
    }
}

}  // namespace
}  // namespace qrv47::reg
