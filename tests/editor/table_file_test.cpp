/*
 * Tests reading and writing table files through the editor's File commands, with the operator's
 * dialog answers queued in advance. A file is checked before it is loaded, and a refused file
 * leaves the image, the caption and the current file untouched. Saves keep bytes beyond the image,
 * never leave stray files, and ask before overwriting. A loaded image picks its own band. A held
 * file lock follows the current table across saves that replace the file.
 */
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <iterator>

#include "editor_fixture.h"
#include "image/default_tables.h"
#include "tablefile/table_file.h"

namespace qrv47::editor::testing {
namespace {

// Reads the whole file as raw bytes; a missing file gives an empty vector.
std::vector<std::uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncates the file before writing, so a shorter vector fully replaces a longer file.
void write_bytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> as_bytes(const PagerImage& img) {
    return {img.begin(), img.end()};
}

class TableFileTest : public EditorTest {
protected:
    // Queues the path as the file dialog's answer before the menu command asks for it, and returns
    // that same path.
    std::string save_as(const std::string& name) {
        op.files.push_back(path(name));
        ed->file_save_as();
        return path(name);
    }
    void open(const std::string& file) {
        op.files.push_back(file);
        ed->file_open();
    }
};

TEST_F(TableFileTest, SavedFileReopensToTheSameImage) {
    // A PC character such as 0xFC is stored unchanged, so the saved file must equal the image
    // exactly.
    ed->image[0x102] = 0xFC;  // a PC character in a prompt stays as it is
    enter(TextRef::addr(0), "42");
    const PagerImage saved = ed->image;
    const std::string file = save_as("a.tbl");
    EXPECT_EQ(read_bytes(file), as_bytes(saved));
    // Changing the band edits the image, so the open asks to save first and Discard drops that
    // change.
    ed->select_band(2);
    op.clear();
    op.save_answers.push_back(SaveChoice::Discard);
    open(file);
    EXPECT_EQ(op.texts(), std::vector<std::string>{"Save changes to " + file + "?"});
    EXPECT_EQ(ed->image, saved);
    // Address 0 reads back padded to seven digits, and the band list returns to the first band
    // taken from the loaded image.
    EXPECT_EQ(ed->txtAddr[0].text, "0000042");
    EXPECT_EQ(ed->cboDft.selected, 0);
    EXPECT_EQ(ed->state.current_file, file);
    EXPECT_EQ(ed->caption, "Morvane QRV47B V05.00 - [" + file + "]");
}

TEST_F(TableFileTest, WrongModelIsRefusedAndChangesNothing) {
    std::vector<std::uint8_t> bytes = as_bytes(ed->image);
    // The model name at offset 993 and the changed byte make the file fail the open check.
    std::copy_n("qrv47", 5, bytes.begin() + 993);
    bytes[0x360 + 2] = 0x99;
    write_bytes(path("lower.tbl"), bytes);
    const PagerImage before = ed->image;
    const std::string caption = ed->caption;
    const std::string current = ed->state.current_file;
    open(path("lower.tbl"));
    ASSERT_EQ(op.texts(),
              std::vector<std::string>{"The [" + path("lower.tbl") +
                                       "] is not correct format, the file will discard !"});
    EXPECT_EQ(ed->image, before);
    EXPECT_EQ(ed->caption, caption);
    // A following File>Save must not overwrite the refused file.
    EXPECT_EQ(ed->state.current_file, current);
    // Save goes to the file that is still current, so the refused file keeps its bytes.
    ed->file_save();
    EXPECT_EQ(read_bytes(path("lower.tbl")), bytes);
}

TEST_F(TableFileTest, LengthsOtherThan1024) {
    std::vector<std::uint8_t> bytes = as_bytes(ed->image);
    // A longer file is accepted, but only its first 1024 bytes are loaded, so the 0x77 padding
    // never reaches the image.
    bytes.resize(1100, 0x77);
    write_bytes(path("long.tbl"), bytes);
    open(path("long.tbl"));
    EXPECT_TRUE(op.shown.empty());
    EXPECT_EQ(ed->image, assemble_default_image(default_tables()));

    // Saving over it keeps what lay beyond the image.
    enter(TextRef::addr(0), "99");
    ed->file_save();
    const auto after = read_bytes(path("long.tbl"));
    ASSERT_EQ(after.size(), 1100u);
    EXPECT_EQ(after[1024], 0x77);
    EXPECT_EQ(after[1099], 0x77);
    // Saving writes the image over the first 1024 bytes and leaves bytes 1024 to 1099 as they
    // were. Address 0 is stored at 0x362.
    EXPECT_EQ(after[0x362], 99);

    bytes = as_bytes(assemble_default_image(default_tables()));
    // A 998-byte file still loads with the missing tail read as zero. At 997 bytes the file is
    // refused with one message and short.tbl stays current.
    bytes.resize(998);
    write_bytes(path("short.tbl"), bytes);
    open(path("short.tbl"));
    EXPECT_TRUE(op.shown.empty());
    EXPECT_EQ(ed->image[997], bytes[997]);
    EXPECT_EQ(ed->image[998], 0);
    EXPECT_EQ(ed->image[1023], 0);

    bytes.resize(997);
    write_bytes(path("shorter.tbl"), bytes);
    open(path("shorter.tbl"));
    EXPECT_EQ(op.shown.size(), 1u);
    EXPECT_EQ(ed->state.current_file, path("short.tbl"));
}

TEST_F(TableFileTest, SaveBeforeAnythingWritesDefaultTbl) {
    ed->file_save();
    EXPECT_TRUE(op.shown.empty());
    EXPECT_EQ(read_bytes(path("default.tbl")), as_bytes(ed->image));
    EXPECT_EQ(ed->caption, "Morvane QRV47B V05.00 - [" + path("default.tbl") + "]");
}

TEST_F(TableFileTest, SaveAsOverAnExistingFileAsksOnce) {
    write_bytes(path("old.tbl"), {1, 2, 3});
    // The overwrite question is answered No first, so the old bytes and the current file both
    // stay.
    op.answers.push_back(false);
    save_as("old.tbl");
    ASSERT_EQ(op.shown.size(), 1u);
    EXPECT_EQ(op.shown[0].text,
              "This file is arealy exist ! \r\nAre you sure overwrite this file?");
    EXPECT_TRUE(op.shown[0].question);
    EXPECT_EQ(read_bytes(path("old.tbl")), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(ed->state.current_file, path("default.tbl"));

    op.answers.push_back(true);
    save_as("old.tbl");
    EXPECT_EQ(read_bytes(path("old.tbl")), as_bytes(ed->image));
    EXPECT_EQ(ed->state.current_file, path("old.tbl"));
}

TEST_F(TableFileTest, LoadedImageChoosesItsBand) {
    PagerImage gp = ed->image;
    gp[0x3F8] = 0xAA;
    write_bytes(path("gp.tbl"), as_bytes(gp));
    PagerImage uhf = ed->image;
    uhf[0x390] = 4;
    write_bytes(path("uhf.tbl"), as_bytes(uhf));
    PagerImage odd = ed->image;
    odd[0x390] = 7;
    // These bytes steer the band chosen on load: 0xAA at 0x3F8 gives band 1, and 4 or 7 at 0x390
    // gives band 2.
    write_bytes(path("odd.tbl"), as_bytes(odd));

    open(path("gp.tbl"));
    EXPECT_EQ(ed->cboDft.selected, 1);
    EXPECT_FALSE(ed->chkCtl[4].visible);
    EXPECT_EQ(ed->state.BandMultiplier, 2) << "the multiplier stays with the GP band";
    EXPECT_EQ(ed->image, gp) << "no band defaults are loaded";

    open(path("uhf.tbl"));
    EXPECT_EQ(ed->cboDft.selected, 2);
    EXPECT_TRUE(ed->chkCtl[4].visible);
    EXPECT_EQ(ed->lblMUTL.text, "3");
    EXPECT_EQ(ed->image, uhf);

    open(path("odd.tbl"));
    EXPECT_EQ(ed->cboDft.selected, 2);
    EXPECT_EQ(ed->image, odd);
    EXPECT_EQ(ed->caption, "Morvane QRV47B V05.00 - [" + path("odd.tbl") + "]");

    // The band list still answers the operator right after a load.
    ed->select_band(0);
    EXPECT_EQ(ed->txtFreq.text, "1530000");
    EXPECT_EQ(ed->lblMUTL.text, "2");
}

TEST_F(TableFileTest, SpacingCode6LeavesTheSpacingInEffect) {
    enter(TextRef::freq(), "1530100");
    ASSERT_EQ(ed->lblCHANNEL[0].text, "10KHz");
    PagerImage img = ed->image;
    // Code 6 is saved alongside the 10KHz spacing that 1530100 produced, and after the load both
    // labels still show 10KHz.
    img[0x397] = 6;
    write_bytes(path("c6.tbl"), as_bytes(img));
    op.save_answers.push_back(SaveChoice::Discard);  // the frequency typed above
    open(path("c6.tbl"));
    EXPECT_EQ(ed->lblCHANNEL[0].text, "10KHz");
    EXPECT_EQ(ed->lblCHANNEL[1].text, "10KHz");
}

TEST_F(TableFileTest, OnlyExistingRegularFilesAreOpened) {
    open(path("absent.tbl"));
    EXPECT_EQ(op.texts(), std::vector<std::string>{"This file is not exit!"});
    op.clear();

    ASSERT_EQ(::mkdir(path("dir.tbl").c_str(), 0755), 0);
    open(path("dir.tbl"));
    ASSERT_EQ(op.shown.size(), 1u);
    EXPECT_NE(op.shown[0].text.find("is not a regular file"), std::string::npos);
    op.clear();

    ASSERT_EQ(::mkfifo(path("fifo.tbl").c_str(), 0644), 0);
    open(path("fifo.tbl"));  // must return at once, not wait for a writer
    ASSERT_EQ(op.shown.size(), 1u);
    EXPECT_NE(op.shown[0].text.find("is not a regular file"), std::string::npos);
    EXPECT_EQ(ed->state.current_file, path("default.tbl"));

    op.clear();
    // An empty optional stands for a cancelled dialog, so file_open shows nothing and changes
    // nothing.
    op.files.push_back(std::nullopt);  // cancelled
    ed->file_open();
    EXPECT_TRUE(op.shown.empty());
}

TEST_F(TableFileTest, FailedSaveSaysSoAndLeavesNoDebris) {
    op.files.push_back(path("missing-folder/x.tbl"));
    ed->file_save_as();
    ASSERT_EQ(op.shown.size(), 1u);
    EXPECT_NE(op.shown[0].text.find("could not be saved"), std::string::npos);
    EXPECT_EQ(ed->state.current_file, path("default.tbl"));
    EXPECT_EQ(ed->caption, "Morvane QRV47B V05.00");

    // Saving onto a directory name fails the same way and leaves the directory alone.
    op.clear();
    ASSERT_EQ(::mkdir(path("d.tbl").c_str(), 0755), 0);
    op.files.push_back(path("d.tbl"));
    op.answers.push_back(true);
    ed->file_save_as();
    EXPECT_NE(op.last_text().find("could not be saved"), std::string::npos);
    std::size_t entries = 0;
    // Only the d.tbl directory remains in the folder, which proves the failed save left no other
    // file behind.
    for (const auto& e : std::filesystem::directory_iterator(folder)) (void)e, ++entries;
    EXPECT_EQ(entries, 1u) << "no temporary file left behind";
}

// Held from load on, the lock follows the table through saves that replace the file, and
// passes to the next table that becomes current.
TEST_F(TableFileTest, AHeldTableStaysLockedAcrossSavesUntilAnotherIsCurrent) {
    using fileio::FileLock;
    // An acquire with zero wait returns Locked only when nobody else holds the file, so true means
    // the file is free.
    auto free_now = [](const std::string& file) {
        FileLock probe;
        return probe.acquire(file, std::chrono::milliseconds(0)) == FileLock::Result::Locked;
    };
    save_as("a.tbl");
    save_as("b.tbl");
    EXPECT_TRUE(free_now(path("b.tbl"))) << "without holding, a save locks only while it writes";

    ed->hold_table_lock(true);
    open(path("a.tbl"));
    EXPECT_FALSE(free_now(path("a.tbl")));
    struct stat st {};
    ASSERT_EQ(::stat(path("a.tbl").c_str(), &st), 0);
    const ino_t before = st.st_ino;
    // The save puts a new file in place of the old one, which the inode change confirms, and the
    // held lock must move to the new file.
    ed->file_save();
    ASSERT_EQ(::stat(path("a.tbl").c_str(), &st), 0);
    ASSERT_NE(st.st_ino, before) << "the save replaced the file";
    EXPECT_FALSE(free_now(path("a.tbl"))) << "the replacement is locked as well";

    open(path("b.tbl"));
    // Opening b.tbl releases a.tbl and takes the lock on b.tbl.
    EXPECT_TRUE(free_now(path("a.tbl")));
    EXPECT_FALSE(free_now(path("b.tbl")));
    EXPECT_TRUE(op.shown.empty()) << op.last_text();
}

TEST_F(TableFileTest, StartUpLoadsDefaultTblOrKeepsTheDefaults) {
    PagerImage img = ed->image;
    img[0x362] = 0x55;
    write_bytes(path("default.tbl"), as_bytes(img));
    qrv47::testing::ScriptedOperator quiet;
    Editor fresh(quiet, {LinkType::Lpt, folder});
    fresh.start_up();
    // load_default_table loads default.tbl from the folder when it passes the checks, without
    // showing any message.
    fresh.load_default_table();
    EXPECT_TRUE(quiet.shown.empty());
    EXPECT_EQ(fresh.image, img);

    // An all-zero file is refused with one message, and the assembled defaults stay in place.
    write_bytes(path("default.tbl"), std::vector<std::uint8_t>(1024, 0));
    Editor refused(quiet, {LinkType::Lpt, folder});
    refused.start_up();
    refused.load_default_table();
    EXPECT_EQ(quiet.shown.size(), 1u);
    EXPECT_EQ(refused.image, assemble_default_image(default_tables()));
}

}  // namespace
}  // namespace qrv47::editor::testing
