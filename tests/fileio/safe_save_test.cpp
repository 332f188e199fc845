// Saving over every kind of file a table name may give: the replacement must never turn the
// file into another one (owner, group, mode, hard links, the tail past what we write), never
// write what the file itself refuses, and never leave a temporary behind.

#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "fileio/fd.h"
#include "fileio/safe_save.h"
#include "fileio_fixture.h"

namespace qrv47::fileio::testing {
namespace {

const std::vector<std::uint8_t> kOld(1100, 0x11);  // an existing table with a tail
const std::vector<std::uint8_t> kNew(1024, 0x22);
// Neither root nor nobody: the owner of another user's link.
constexpr uid_t kOtherUser = 4242;

std::vector<std::uint8_t> new_with_old_tail() {
    std::vector<std::uint8_t> bytes = kNew;
    bytes.insert(bytes.end(), kOld.begin() + 1024, kOld.end());
    return bytes;
}

enum class Inode { Kept, Replaced, Created };

struct SaveCase {
    const char* name;
    bool as_nobody;
    // Makes the files in the case's folder `d`.
    std::function<void(const std::string& d)> setup;
    const char* save;     // the name given to the save
    const char* refused;  // the error expected, or nullptr when the save succeeds
    const char* file;     // where the bytes land (or stay untouched when refused)
    Inode inode;
    std::optional<uid_t> uid;
    std::optional<gid_t> gid;
    std::optional<mode_t> mode;
};

void table(const std::string& file, uid_t uid, gid_t gid, mode_t mode) {
    write_bytes(file, kOld);
    ASSERT_EQ(::chown(file.c_str(), uid, gid), 0);
    ASSERT_EQ(::chmod(file.c_str(), mode), 0);
}

void folder(const std::string& d, uid_t uid, mode_t mode) {
    ASSERT_EQ(::mkdir(d.c_str(), mode), 0);
    ASSERT_EQ(::chown(d.c_str(), uid, uid), 0);
    ASSERT_EQ(::chmod(d.c_str(), mode), 0);
}

class SafeSave : public FileTest {};

TEST_F(SafeSave, EveryKindOfTargetKeepsItsIdentity) {
    SKIP_UNLESS_ROOT();
    const std::vector<SaveCase> cases = {
        {"ordinary table", false, [](auto& d) { table(d + "/t.tbl", 0, 0, 0640); }, "t.tbl",
         nullptr, "t.tbl", Inode::Replaced, 0, 0, 0640},
        {"another user's table saved by root", false,
         [](auto& d) { table(d + "/t.tbl", kNobody, kNobody, 0604); }, "t.tbl", nullptr, "t.tbl",
         Inode::Replaced, kNobody, kNobody, 0604},
        {"new table", false, [](auto&) {}, "t.tbl", nullptr, "t.tbl", Inode::Created, 0, 0, {}},
        {"symbolic link", false,
         [](auto& d) {
             table(d + "/t.tbl", 0, 0, 0600);
             ASSERT_EQ(::symlink("t.tbl", (d + "/l.tbl").c_str()), 0);
         },
         "l.tbl", nullptr, "t.tbl", Inode::Replaced, 0, 0, 0600},
        {"own link in a shared folder", false,
         [](auto& d) {
             table(d + "/t.tbl", 0, 0, 0600);
             folder(d + "/tmp", 0, 01777);
             ASSERT_EQ(::symlink("../t.tbl", (d + "/tmp/l.tbl").c_str()), 0);
         },
         "tmp/l.tbl", nullptr, "t.tbl", Inode::Replaced, 0, 0, 0600},
        {"another user's link in a shared folder, saved by root", false,
         [](auto& d) {
             table(d + "/victim.txt", 0, 0, 0644);
             folder(d + "/tmp", 0, 01777);
             ASSERT_EQ(::symlink("../victim.txt", (d + "/tmp/l.tbl").c_str()), 0);
             ASSERT_EQ(::lchown((d + "/tmp/l.tbl").c_str(), kNobody, kNobody), 0);
         },
         "tmp/l.tbl", "shared folder and belongs to another user", "victim.txt", Inode::Kept, 0, 0,
         0644},
        {"a third user's link in a shared folder, saved by nobody", true,
         [](auto& d) {
             folder(d + "/own", kNobody, 0755);
             table(d + "/own/notes.txt", kNobody, kNobody, 0644);
             folder(d + "/tmp", 0, 01777);
             ASSERT_EQ(::symlink("../own/notes.txt", (d + "/tmp/l.tbl").c_str()), 0);
             ASSERT_EQ(::lchown((d + "/tmp/l.tbl").c_str(), kOtherUser, kOtherUser), 0);
         },
         "tmp/l.tbl", "shared folder and belongs to another user", "own/notes.txt", Inode::Kept,
         kNobody, kNobody, 0644},
        {"another user's link to a folder, in a shared folder", false,
         [](auto& d) {
             folder(d + "/own", kNobody, 0755);
             table(d + "/own/t.tbl", kNobody, kNobody, 0644);
             folder(d + "/tmp", 0, 01777);
             ASSERT_EQ(::symlink("../own", (d + "/tmp/dir").c_str()), 0);
             ASSERT_EQ(::lchown((d + "/tmp/dir").c_str(), kOtherUser, kOtherUser), 0);
         },
         "tmp/dir/t.tbl", "shared folder and belongs to another user", "own/t.tbl", Inode::Kept,
         kNobody, kNobody, 0644},
        {"own links to a folder and back up, followed name by name", false,
         [](auto& d) {
             folder(d + "/a", 0, 0755);
             folder(d + "/a/b", 0, 0755);
             table(d + "/t.tbl", 0, 0, 0640);
             ASSERT_EQ(::symlink("a/b", (d + "/deep").c_str()), 0);
             ASSERT_EQ(::symlink("../../t.tbl", (d + "/a/b/up.tbl").c_str()), 0);
             ASSERT_EQ(::symlink("deep/../../a/b/up.tbl", (d + "/l.tbl").c_str()), 0);
         },
         "l.tbl", nullptr, "t.tbl", Inode::Replaced, 0, 0, 0640},
        {"the shared folder owner's link, saved by nobody", true,
         [](auto& d) {
             folder(d + "/own", kNobody, 0755);
             table(d + "/own/t.tbl", kNobody, kNobody, 0644);
             folder(d + "/tmp", 0, 01777);
             ASSERT_EQ(::symlink("../own/t.tbl", (d + "/tmp/l.tbl").c_str()), 0);
         },
         "tmp/l.tbl", nullptr, "own/t.tbl", Inode::Replaced, kNobody, kNobody, 0644},
        {"a link in a folder that is not shared is followed whoever made it", true,
         [](auto& d) {
             folder(d + "/own", kNobody, 0755);
             table(d + "/own/t.tbl", kNobody, kNobody, 0644);
             ASSERT_EQ(::symlink("t.tbl", (d + "/own/l.tbl").c_str()), 0);
             ASSERT_EQ(::lchown((d + "/own/l.tbl").c_str(), kOtherUser, kOtherUser), 0);
         },
         "own/l.tbl", nullptr, "own/t.tbl", Inode::Replaced, kNobody, kNobody, 0644},
        {"hard links", false,
         [](auto& d) {
             table(d + "/t.tbl", 0, 0, 0644);
             ASSERT_EQ(::link((d + "/t.tbl").c_str(), (d + "/h.tbl").c_str()), 0);
         },
         "t.tbl", nullptr, "h.tbl", Inode::Kept, 0, 0, 0644},
        {"a directory",
         false,
         [](auto& d) { folder(d + "/t.tbl", 0, 0755); },
         "t.tbl",
         "not a regular file",
         nullptr,
         Inode::Kept,
         {},
         {},
         {}},
        {"own table in own folder", true,
         [](auto& d) {
             folder(d + "/sub", kNobody, 0755);
             table(d + "/sub/t.tbl", kNobody, kNobody, 0600);
         },
         "sub/t.tbl", nullptr, "sub/t.tbl", Inode::Replaced, kNobody, kNobody, 0600},
        {"read-only table in own folder", true,
         [](auto& d) {
             folder(d + "/sub", kNobody, 0755);
             table(d + "/sub/t.tbl", kNobody, kNobody, 0444);
         },
         "sub/t.tbl", "Permission denied", "sub/t.tbl", Inode::Kept, kNobody, kNobody, 0444},
        {"another user's table in a writable folder", true,
         [](auto& d) {
             folder(d + "/sub", 0, 0777);
             table(d + "/sub/t.tbl", 0, 0, 0644);
         },
         "sub/t.tbl", "Permission denied", "sub/t.tbl", Inode::Kept, 0, 0, 0644},
        {"writable table in a folder not writable", true,
         [](auto& d) { table(d + "/t.tbl", kNobody, kNobody, 0644); }, "t.tbl", nullptr, "t.tbl",
         Inode::Kept, kNobody, kNobody, 0644},
        {"another user's writable table", true,
         [](auto& d) {
             folder(d + "/sub", 0, 0777);
             table(d + "/sub/t.tbl", 0, 0, 0666);
         },
         "sub/t.tbl", nullptr, "sub/t.tbl", Inode::Kept, 0, 0, 0666},
        {"own table in a group that cannot be given", true,
         [](auto& d) {
             folder(d + "/sub", kNobody, 0755);
             table(d + "/sub/t.tbl", kNobody, 0, 0664);
         },
         "sub/t.tbl", nullptr, "sub/t.tbl", Inode::Kept, kNobody, 0, 0664},
    };

    int n = 0;
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string d = path("case" + std::to_string(n++));
        ASSERT_EQ(::mkdir(d.c_str(), 0755), 0);
        c.setup(d);
        const std::string file = c.file ? d + "/" + c.file : std::string();
        const struct stat before = stat_of(file);
        const std::string save = d + "/" + c.save;
        auto work = [&] { return save_file(save, kNew.data(), kNew.size()); };
        const Status s = c.as_nobody ? as_nobody(work) : work();

        if (c.refused) {
            ASSERT_FALSE(s);
            EXPECT_NE(s.message().find(c.refused), std::string::npos) << s.message();
            if (c.file) {
                EXPECT_EQ(read_bytes(file), kOld);
            }
        } else {
            ASSERT_TRUE(s) << s.message();
            EXPECT_EQ(read_bytes(file), c.inode == Inode::Created ? kNew : new_with_old_tail());
        }
        if (!c.file) continue;
        const struct stat after = stat_of(file);
        if (c.inode == Inode::Kept) {
            EXPECT_EQ(after.st_ino, before.st_ino);
        }
        if (c.inode == Inode::Replaced) {
            EXPECT_NE(after.st_ino, before.st_ino);
        }
        if (c.uid) {
            EXPECT_EQ(after.st_uid, *c.uid);
        }
        if (c.gid) {
            EXPECT_EQ(after.st_gid, *c.gid);
        }
        if (c.mode) {
            EXPECT_EQ(after.st_mode & 07777, *c.mode);
        }
        struct stat l {};
        if (std::string(c.save).find("l.tbl") != std::string::npos) {
            EXPECT_TRUE(::lstat(save.c_str(), &l) == 0 && S_ISLNK(l.st_mode)) << "the link stays";
        }
        for (const auto& e : std::filesystem::recursive_directory_iterator(d))
            EXPECT_EQ(e.path().filename().string().find(".qrv47-"), std::string::npos)
                << "temporary left: " << e.path();
    }
}

// A link to nothing would make a file wherever it points (another user's folder, say): refused
// with a message, and nothing is created.
TEST_F(SafeSave, ADanglingLinkIsRefused) {
    ASSERT_EQ(::mkdir(path("sub").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("../made.tbl", path("sub/l.tbl").c_str()), 0);
    const Status s = save_file(path("sub/l.tbl"), kNew.data(), kNew.size());
    ASSERT_FALSE(s);
    EXPECT_NE(s.message().find("does not exist; no file is created there"), std::string::npos)
        << s.message();
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"sub"}));
    EXPECT_EQ(entries(path("sub")), (std::vector<std::string>{"l.tbl"}));
}

// A table's tail that is mostly holes (2 GiB of them here) is copied as holes: it takes no
// more room after a save than before, and its data lands where it was.
TEST_F(SafeSave, ASparseTailStaysSparse) {
    const std::string file = path("t.tbl");
    write_bytes(file, kOld);
    const off_t size = static_cast<off_t>(kOld.size()) + (off_t{2} << 30);
    const off_t middle = off_t{1} << 30;
    const std::vector<std::uint8_t> island(8192, 0x5A);
    {
        Fd fd(::open(file.c_str(), O_WRONLY));
        ASSERT_TRUE(fd.valid());
        ASSERT_EQ(::ftruncate(fd.get(), size), 0);
        ASSERT_TRUE(write_fully(fd.get(), island.data(), island.size(), middle));
    }
    const struct stat before = stat_of(file);
    ASSERT_LT(before.st_blocks, 1024) << "this filesystem cannot hold holes";

    ASSERT_TRUE(save_file(file, kNew.data(), kNew.size()));

    const struct stat after = stat_of(file);
    EXPECT_NE(after.st_ino, before.st_ino) << "replaced, not written in place";
    EXPECT_EQ(after.st_size, size);
    EXPECT_LE(after.st_blocks, before.st_blocks + 16) << "the holes were filled";
    Fd fd(::open(file.c_str(), O_RDONLY));
    std::vector<std::uint8_t> head(kOld.size()), back(island.size()), last(1);
    std::size_t got = 0;
    ASSERT_TRUE(read_fully(fd.get(), head.data(), head.size(), got));
    EXPECT_EQ(head, new_with_old_tail());
    ASSERT_EQ(::pread(fd.get(), back.data(), back.size(), middle), ssize_t(back.size()));
    EXPECT_EQ(back, island);
    ASSERT_EQ(::pread(fd.get(), last.data(), 1, size - 1), 1);
    EXPECT_EQ(last[0], 0);
}

// A tail with more data than is worth copying is not copied: the file is written in place.
TEST_F(SafeSave, ATailWithMuchDataIsWrittenInPlace) {
    const std::string file = path("t.tbl");
    std::vector<std::uint8_t> old = kOld;
    old.resize(8192, 0x33);
    write_bytes(file, old);
    const struct stat before = stat_of(file);
    SaveOptions options;
    options.largest_tail_copied = 4096;
    ASSERT_TRUE(save_file(file, kNew.data(), kNew.size(), options));
    EXPECT_EQ(stat_of(file).st_ino, before.st_ino);
    std::vector<std::uint8_t> expected = kNew;
    expected.insert(expected.end(), old.begin() + 1024, old.end());
    EXPECT_EQ(read_bytes(file), expected);
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"t.tbl"})) << "no temporary left";
}

// A file that must become exactly the data (the simulated memory file) loses a longer tail,
// whichever way it is written.
TEST_F(SafeSave, DroppingTheTailOnBothPaths) {
    const std::string a = path("a.bin"), b = path("b.bin");
    write_bytes(a, kOld);
    write_bytes(b, kOld);
    ASSERT_EQ(::link(b.c_str(), path("b2.bin").c_str()), 0);  // written in place
    for (const std::string& f : {a, b}) {
        ASSERT_TRUE(save_file(f, kNew.data(), kNew.size(), {Tail::Drop}));
        EXPECT_EQ(read_bytes(f), kNew) << f;
    }
}

// The folder's entry (the rename, the link) is synced after a save; a folder that cannot be
// synced says why instead of passing for saved.  (That the save syncs it was seen once with
// strace: fsync of the folder right after the rename or the link.)
TEST_F(SafeSave, FolderSyncReportsWhatItCannotSync) {
    write_bytes(path("plain"), kNew);
    EXPECT_TRUE(sync_folder(dir));
    EXPECT_FALSE(sync_folder(path("missing")));
    EXPECT_FALSE(sync_folder(path("plain")));  // not a folder
    // A folder we may write but not read still takes saves: its entry is left to the kernel
    // (root reads any folder, so this holds only as another user).
    const std::string locked = path("write-only");
    folder(locked, ::geteuid(), 0300);
    EXPECT_TRUE(save_file(locked + "/t.tbl", kNew.data(), kNew.size()));
    ::chmod(locked.c_str(), 0700);
    EXPECT_EQ(read_bytes(locked + "/t.tbl"), kNew);
}

}  // namespace
}  // namespace qrv47::fileio::testing
