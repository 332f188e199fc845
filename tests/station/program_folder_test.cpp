// The program folder: found under the base-directory rules, created for the user alone, and
// never in the current directory when there is no home.

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "station/program_folder.h"

namespace qrv47::station {
namespace {

TEST(ProgramFolder, FromTheEnvironmentOrThePasswordDatabase) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* passwd;
        const char* folder;
    };
    for (const Case& c : {
             Case{"/data", "/home/u", "/home/p", "/data/qrv47"},
             Case{"", "/home/u", "/home/p", "/home/u/.local/share/qrv47"},
             // A relative XDG_DATA_HOME is ignored, as the base-directory rules say.
             Case{"rel", "/home/u", "", "/home/u/.local/share/qrv47"},
             // No HOME, or a relative one: the password database's home.
             Case{"", "", "/home/p", "/home/p/.local/share/qrv47"},
             Case{"", "rel", "/home/p", "/home/p/.local/share/qrv47"},
             Case{"", "", "/", "/.local/share/qrv47"},
             // No home at all: no folder, rather than one under the current directory.
             Case{"", "", "", ""},
             Case{"rel", "", "rel", ""},
         }) {
        SCOPED_TRACE(std::string(c.xdg) + " | " + c.home + " | " + c.passwd);
        EXPECT_EQ(program_folder_path(c.xdg, c.home, c.passwd), c.folder);
    }
}

// Sets (or unsets, with nullopt) an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

class ProgramFolderOnDisk : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qrv47-folder-XXXXXX";
        dir = ::mkdtemp(tmpl);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    static mode_t mode_of(const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }

    std::string dir;
};

TEST_F(ProgramFolderOnDisk, CreatedForTheUserAloneAndAnExistingOneTightened) {
    ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
    ScopedEnv home("HOME", dir);
    const mode_t old_mask = ::umask(022);
    std::string folder;
    const Status s = ensure_program_folder(folder);
    ::umask(old_mask);
    ASSERT_TRUE(s) << s.message();
    EXPECT_EQ(folder, dir + "/.local/share/qrv47");
    for (const std::string& made : {dir + "/.local", dir + "/.local/share", folder})
        EXPECT_EQ(mode_of(made), 0700u) << made;

    // One an earlier version or a wide umask left open holds the settings and the register:
    // others are shut out of it.
    for (mode_t wide : {0755u, 0750u}) {
        ASSERT_EQ(::chmod(folder.c_str(), wide), 0);
        ASSERT_TRUE(ensure_program_folder(folder));
        EXPECT_EQ(mode_of(folder), 0700u) << std::oct << wide;
    }

    // Something else under the name is not a folder to save into.
    ScopedEnv data("XDG_DATA_HOME", dir + "/file");
    ASSERT_EQ(::mkdir((dir + "/file").c_str(), 0700), 0);
    std::FILE* f = std::fopen((dir + "/file/qrv47").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    const Status refused = ensure_program_folder(folder);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.message().find("cannot be created: it is not a folder"), std::string::npos)
        << refused.message();
}

TEST_F(ProgramFolderOnDisk, WithoutHomeThePasswordDatabasesOrNone) {
    ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
    ScopedEnv home("HOME", std::nullopt);
    const struct passwd* pw = ::getpwuid(::geteuid());
    std::string folder;
    if (pw && pw->pw_dir && pw->pw_dir[0] == '/') {
        ASSERT_TRUE(program_folder(folder));
        EXPECT_EQ(folder, std::string(pw->pw_dir == std::string("/") ? "" : pw->pw_dir) +
                              "/.local/share/qrv47");
    }
    if (::geteuid() != 0) {
        std::cout << "skipped: a user without a home needs root to become one\n";
        return;
    }
    // A user the password database does not know, run from a folder it may write: refused,
    // and nothing appears in the current directory.
    ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::chdir(dir.c_str()) != 0 || ::setgid(4242) != 0 || ::setuid(4242) != 0) ::_exit(3);
        if (::getpwuid(4242)) ::_exit(4);
        std::string f;
        const Status s = ensure_program_folder(f);
        ::_exit(!s && s.message().find("HOME is not set") != std::string::npos ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 4) {
        std::cout << "skipped: uid 4242 has an entry in the password database here\n";
        return;
    }
    EXPECT_EQ(WEXITSTATUS(status), 0) << "not refused";
    EXPECT_FALSE(std::filesystem::exists(dir + "/.local"));
}

}  // namespace
}  // namespace qrv47::station
