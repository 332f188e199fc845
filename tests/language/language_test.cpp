// The language the programs speak: chosen from the station's setting or the locale, looked up
// in the built catalogues, and never the numbers' format in what the programs write.
#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>
#include <string>

#include "language/language_setup.h"
#include "language/translate.h"

namespace qrv47 {
namespace {

TEST(Placeholders, FilledInTheTranslationsOrder) {
    struct Case {
        const char* pattern;
        const char* want;
    };
    const Case cases[] = {
        {"Pager %1: %2", "Pager 7: ok"},
        {"%2 then %1", "ok then 7"},          // a translation may reorder them
        {"%1%1", "77"},
        {"100% of %1", "100% of 7"},          // a lone % stays
        {"%3 is not given", "%3 is not given"},  // nor is a placeholder without its argument
        {"%0 and %a", "%0 and %a"},
        {"ends with %", "ends with %"},
    };
    for (const Case& c : cases) EXPECT_EQ(fill_placeholders(c.pattern, {"7", "ok"}), c.want) << c.pattern;
    // An argument that looks like a placeholder is not filled again.
    EXPECT_EQ(fill_placeholders("%1 and %2", {"%2", "x"}), "%2 and x");
}

// Each test sets the variables it needs; the others are the process's own.
class LanguageTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* v : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG", "LOCPATH"}) {
            const char* now = std::getenv(v);
            saved_.push_back({v, now ? std::optional<std::string>(now) : std::nullopt});
            ::unsetenv(v);
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name, value->c_str(), 1);
            else
                ::unsetenv(name);
        }
        std::setlocale(LC_ALL, "C");
        set_up_language({});
    }
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST_F(LanguageTest, TheSettingWinsThenTheLocaleThenEnglish) {
    const char* const kUsage = "usage: qrv47ctl VERB [OPTIONS]\n";
    struct Case {
        const char* setting;
        const char* variable;  // set to `value` before start-up, or none
        const char* value;
        const char* language;
        const char* usage;
    };
    const Case cases[] = {
        {"", nullptr, nullptr, "en", kUsage},
        {"de", nullptr, nullptr, "de", "Aufruf: qrv47ctl VERB [OPTIONEN]\n"},
        {"ru", "LANGUAGE", "fr", "ru", "вызов: qrv47ctl VERB [ПАРАМЕТРЫ]\n"},
        {"en", "LANGUAGE", "de", "en", kUsage},
        {"", "LANGUAGE", "es", "es", "uso: qrv47ctl VERB [OPCIONES]\n"},
        {"", "LANGUAGE", "pt:fr", "fr", "usage : qrv47ctl VERB [OPTIONS]\n"},
        // A locale the system has not generated still chooses the messages' language.
        {"", "LANG", "de_DE.UTF-8", "de", "Aufruf: qrv47ctl VERB [OPTIONEN]\n"},
        {"", "LC_ALL", "ru_RU.UTF-8", "ru", "вызов: qrv47ctl VERB [ПАРАМЕТРЫ]\n"},
        {"", "LC_MESSAGES", "pt_BR.UTF-8", "en", kUsage},  // no catalogue: English
        {"", "LANG", "C", "en", kUsage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setting) + " " + (c.variable ? c.variable : "") + "=" +
                     (c.value ? c.value : ""));
        for (const char* v : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) ::unsetenv(v);
        if (c.variable) ::setenv(c.variable, c.value, 1);
        std::setlocale(LC_ALL, "C");
        EXPECT_EQ(set_up_language(c.setting), c.language);
        EXPECT_STREQ(tr("usage: qrv47ctl VERB [OPTIONS]\n"), c.usage);
    }
}

TEST_F(LanguageTest, AChangedSettingIsSpokenAtOnce) {
    set_up_language("fr");
    EXPECT_EQ(tr_args("usage: qrv47ctl %1\n", {"new FILE"}), "usage : qrv47ctl new FILE\n");
    set_up_language("de");
    EXPECT_EQ(tr_args("usage: qrv47ctl %1\n", {"new FILE"}), "Aufruf: qrv47ctl new FILE\n");
    // A text no catalogue has stays English; the empty text is not the catalogue's header.
    EXPECT_STREQ(tr("no such text anywhere"), "no such text anywhere");
    EXPECT_STREQ(tr(""), "");
}

// A toolkit sets every category from the environment; under a locale whose decimal mark is a
// comma, the numbers the programs write and read must still use a point.
TEST_F(LanguageTest, NumbersStayLocaleFreeUnderACommaLocale) {
    char tmpl[] = "/tmp/qrv47-locale-XXXXXX";
    const std::string dir = ::mkdtemp(tmpl);
    const std::string made =
        "localedef -i de_DE -f UTF-8 " + dir + "/de_DE.UTF-8 >/dev/null 2>&1";
    if (std::system(made.c_str()) != 0) {
        std::filesystem::remove_all(dir);
        GTEST_SKIP() << "localedef cannot make de_DE.UTF-8 here";
    }
    ::setenv("LOCPATH", dir.c_str(), 1);
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    ASSERT_NE(std::setlocale(LC_ALL, ""), nullptr);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", 12.5);
    ASSERT_STREQ(buf, "12,50");  // the fault a toolkit's start-up would leave

    EXPECT_EQ(set_up_language({}), "de");
    std::snprintf(buf, sizeof buf, "%.2f", 12.5);
    EXPECT_STREQ(buf, "12.50");
    EXPECT_DOUBLE_EQ(std::strtod("146.52", nullptr), 146.52);
    EXPECT_STREQ(tr("link options:\n"), "Verbindungsoptionen:\n");
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace qrv47
