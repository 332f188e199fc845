// Pager>Read replaces the image: unsaved changes are asked about first, and the data read
// belongs to no table until the technician names one.
#include <filesystem>

#include "station_fixture.h"

namespace qrv47::testing {
namespace {

using editor::TextRef;

class ReadAndSaveTest : public StationTest {
protected:
    std::string save_as(const std::string& name) {
        const std::string file = std::filesystem::path(ed->state.program_folder) / name;
        op.files.push_back(file);
        ed->file_save_as();
        return file;
    }
    void enter(TextRef box, const std::string& text) {
        ed->type_text(box, text);
        ed->focus_background();
    }
};

TEST_P(ReadAndSaveTest, ReadForgetsTheTableAndSaveAsksForAName) {
    const std::string file = save_as("site.tbl");
    const auto written = std::filesystem::last_write_time(file);
    ASSERT_NE(ed->caption.find("[" + file + "]"), std::string::npos);
    op.clear();
    ed->pager_read();
    EXPECT_FALSE(ed->transfer.operation_failed);
    EXPECT_EQ(ed->caption.find('['), std::string::npos) << ed->caption;
    EXPECT_TRUE(ed->state.current_file.empty());
    EXPECT_FALSE(ed->modified());

    // File>Save asks for a name; cancelling writes nothing anywhere.
    op.files.push_back(std::nullopt);
    ed->file_save();
    EXPECT_EQ(op.file_requests.size(), 2u);  // Save As above, and this one
    EXPECT_EQ(std::filesystem::last_write_time(file), written);
}

TEST_P(ReadAndSaveTest, UnsavedChangesAreAskedAboutBeforeARead) {
    enter(TextRef::addr(0), "1000008");
    const PagerImage edited = ed->image;
    op.clear();
    op.save_answers.push_back(SaveChoice::Cancel);
    ed->pager_read();
    EXPECT_EQ(op.texts(),
              std::vector<std::string>{"Save changes to " + ed->state.current_file + "?"});
    EXPECT_EQ(ed->image, edited);  // nothing read
    EXPECT_FALSE(ed->form2.open);

    op.clear();
    op.save_answers.push_back(SaveChoice::Discard);
    ed->pager_read();
    EXPECT_FALSE(ed->transfer.operation_failed);
    EXPECT_EQ(ed->image, pager_image());
    EXPECT_FALSE(ed->modified());
}

// A failed read leaves the image, and with it the table it came from.
TEST_P(ReadAndSaveTest, FailedReadKeepsTheTable) {
    const std::string file = save_as("site.tbl");
    if (lpt())
        port->remove_pager();
    else
        board->inject(sim::UsbBoardFault::BadReadChecksum, 0);
    op.answers.assign(8, false);
    ed->pager_read();
    EXPECT_TRUE(ed->transfer.operation_failed);
    EXPECT_EQ(ed->state.current_file, file);
}

INSTANTIATE_TEST_SUITE_P(BothLinks, ReadAndSaveTest,
                         ::testing::Values(LinkType::Lpt, LinkType::Usb), link_name);

}  // namespace
}  // namespace qrv47::testing
