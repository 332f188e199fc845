#include "language/language_setup.h"

#include <libintl.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

// glibc's counter of loaded catalogues: raised, it makes gettext look the language up again
// (a station's setting changed while the program runs).
extern "C" int _nl_msg_cat_cntr;

namespace qrv47 {

namespace {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

bool is_file(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool has_catalogue(const std::string& folder, const std::string& code) {
    return is_file(folder + "/" + code + "/LC_MESSAGES/" + kTextDomain + ".mo");
}

// "de_DE.UTF-8@euro" -> "de"
std::string language_part(const std::string& locale_name) {
    const std::size_t end = locale_name.find_first_of("_.@");
    return locale_name.substr(0, end);
}

// The locale's wish for messages, as gettext reads it: LANGUAGE's list, else the first of
// LC_ALL, LC_MESSAGES, LANG.
std::string wished_languages() {
    if (std::string l = env("LANGUAGE"); !l.empty()) return l;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (std::string v = env(name); !v.empty()) return v;
    return {};
}

std::string program_folder_of_executable() {
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    std::string path(buf, static_cast<std::size_t>(n));
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

const std::vector<OfferedLanguage>& offered_languages() {
    static const std::vector<OfferedLanguage> list = {{"en", "English"},
                                                      {"es", "Español"},
                                                      {"fr", "Français"},
                                                      {"de", "Deutsch"},
                                                      {"ru", "Русский"}};
    return list;
}

bool is_offered_language(const std::string& code) {
    for (const OfferedLanguage& l : offered_languages())
        if (code == l.code) return true;
    return false;
}

std::string catalogue_folder() {
    if (std::string d = env("QRV47_LOCALEDIR"); !d.empty()) return d;
    const std::string exe = program_folder_of_executable();
    if (!exe.empty()) {
        const std::string installed = exe + "/../share/locale";
        for (const OfferedLanguage& l : offered_languages())
            if (has_catalogue(installed, l.code)) return installed;
    }
#ifdef QRV47_BUILD_LOCALEDIR
    return QRV47_BUILD_LOCALEDIR;
#else
    return {};
#endif
}

std::string set_up_language(const std::string& setting) {
    // Messages and dates from the environment; numbers never (see the header).
    std::setlocale(LC_NUMERIC, "C");
    std::setlocale(LC_TIME, "");
    const char* messages = std::setlocale(LC_MESSAGES, "");
    // gettext ignores LANGUAGE under the "C" locale, and a locale the system has not generated
    // (de_DE.UTF-8 on a minimal install) leaves it at "C": the wish is then taken from the
    // variables themselves, under a locale that is always there.
    const bool plain = !messages || std::strcmp(messages, "C") == 0 ||
                       std::strcmp(messages, "POSIX") == 0;
    if (!setting.empty()) {
        ::setenv("LANGUAGE", setting.c_str(), 1);
    } else if (plain && env("LANGUAGE").empty()) {
        const std::string wish = language_part(wished_languages());
        if (!wish.empty() && wish != "C" && wish != "POSIX") ::setenv("LANGUAGE", wish.c_str(), 1);
    }
    if (plain && !env("LANGUAGE").empty()) std::setlocale(LC_MESSAGES, "C.UTF-8");
    const std::string folder = catalogue_folder();
    if (!folder.empty()) ::bindtextdomain(kTextDomain, folder.c_str());
    ::bind_textdomain_codeset(kTextDomain, "UTF-8");
    ++_nl_msg_cat_cntr;
    return language_in_use();
}

std::string language_in_use() {
    const std::string folder = catalogue_folder();
    std::string wish = env("LANGUAGE");
    if (wish.empty()) {
        const char* messages = std::setlocale(LC_MESSAGES, nullptr);
        wish = messages ? messages : "";
    }
    std::size_t at = 0;
    while (at <= wish.size()) {
        std::size_t end = wish.find(':', at);
        if (end == std::string::npos) end = wish.size();
        const std::string code = language_part(wish.substr(at, end - at));
        if (code == "en") return "en";
        if (!code.empty() && has_catalogue(folder, code)) return code;
        at = end + 1;
    }
    return "en";
}

}  // namespace qrv47
