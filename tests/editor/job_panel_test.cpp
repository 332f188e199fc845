// The window's job fields as its view-model takes them: a name, customer or pager label the
// register could not keep is said in the status line, and the desk is never asked to make the
// job or write the pager.
#include <gtest/gtest.h>

#include "editor/job_panel.h"

namespace qrv47::editor {
namespace {

class CountingDesk : public JobDesk {
public:
    Status jobs(std::vector<JobLine>& out) override {
        out = lines;
        return Status::ok();
    }
    Status progress(JobLine&) override { return Status::ok(); }
    Status create(const JobForm&, std::uint32_t, reg::Job&, std::vector<std::string>&,
                  long long&) override {
        ++created;
        return Status::ok();
    }
    Status preview(const JobForm&, std::vector<std::string>&) override { return Status::ok(); }
    std::optional<std::string> choose_table() override { return std::nullopt; }
    std::optional<std::string> choose_list() override { return std::nullopt; }
    Status print(const reg::Job&, Printout, Destination, std::string&) override {
        return Status::ok();
    }
    bool load(const reg::Job&) override { return true; }
    bool write(const reg::Job&, const std::string& label, Pager& pager) override {
        written.push_back(label);
        pager = Pager::Verified;
        return true;
    }
    bool rehearsal() const override { return false; }

    std::vector<JobLine> lines;
    int created = 0;
    std::vector<std::string> written;
};

// Four values the register must refuse. The embedded NUL is appended as a char so that the
// std::string keeps it and the byte after it.
const std::string kBad[] = {"\xFF\xFE", std::string("SN") + '\0' + "1", "SN\r1", "SN\x1B[2J"};

TEST(JobPanelTest, AJobNameOrCustomerTheRegisterCannotKeepIsSaidAndNoJobIsMade) {
    CountingDesk desk;
    JobPanel panel(desk);
    for (const std::string& bad : kBad) {
        for (const bool name : {true, false}) {
            SCOPED_TRACE(bad);
            // The form is reset each round so a bad value from the previous round cannot be the
            // one reported.
            panel.form = {};
            panel.form.name = name ? "ward " + bad : "ward";
            panel.form.customer = name ? "St. Mary" : bad;
            // Table and block are filled so the only fault left is in the name or the customer.
            panel.form.table = "/srv/ward.tbl";
            panel.form.block = "5";
            EXPECT_FALSE(panel.create());
            EXPECT_TRUE(panel.failure());
            EXPECT_NE(
                panel.status().find(name ? " in the job's name \"ward " : " in the customer \""),
                std::string::npos)
                << panel.status();
        }
    }
    // No bad name or customer may reach the desk's create.
    EXPECT_EQ(desk.created, 0);
}

TEST(JobPanelTest, APagerLabelTheRegisterCannotKeepIsSaidAndNothingIsWritten) {
    CountingDesk desk;
    JobLine line;
    line.job.name = "ward-8";
    // labels_ask makes the write take a pager label, and the line has five left, so only the label
    // can stop the write.
    line.job.labels_ask = true;
    line.left = 5;
    line.next = 1500000;
    desk.lines = {line};
    JobPanel panel(desk);
    panel.refresh();
    // refresh fetches the desk's single line before open_selected can open it.
    ASSERT_TRUE(panel.open_selected());
    for (const std::string& bad : kBad) {
        SCOPED_TRACE(bad);
        panel.label = bad;
        EXPECT_FALSE(panel.write());
        EXPECT_TRUE(panel.failure());
        EXPECT_NE(panel.status().find(" in the label \""), std::string::npos) << panel.status();
        EXPECT_EQ(panel.label, bad) << "the label stays to be mended";
    }
    // Refused labels never reach the desk; the plain label that follows is passed on once, exactly
    // as typed.
    EXPECT_TRUE(desk.written.empty());
    panel.label = "SN-1";
    EXPECT_TRUE(panel.write());
    EXPECT_EQ(desk.written, std::vector<std::string>{"SN-1"});
}

}  // namespace
}  // namespace qrv47::editor
