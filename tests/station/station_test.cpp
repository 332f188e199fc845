// The station library driven the way the window drives it: a plain Operator, trace lines into
// a sink of its own, the event pump calling the session.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "image/capcode.h"
#include "link/usb/usb_frame.h"
#include "scripted_operator.h"
#include "station/link_options.h"
#include "station/link_session.h"
#include "station/simulated_memory.h"

namespace qrv47::station {
namespace {

// Runs every word through take_link_option, which moves i past any value word it consumes; any
// word it does not take fails the test, and only the last error is kept.
LinkOptions parse(std::vector<std::string> words, std::string* error = nullptr) {
    LinkOptions o;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const LinkOptionMatch m = take_link_option(words, i, o);
        if (m.option == LinkOption::None) ADD_FAILURE() << "not a link option: " << words[i];
        if (!m.error.empty() && error) *error = m.error;
    }
    return o;
}

TEST(LinkOptionParser, TakesEachOptionInBothForms) {
    // Both "--opt value" and "--opt=value" forms appear; naming --link also sets link_given, and
    // --simulate=mem.bin sets both simulate and the memory file.
    LinkOptions o = parse({"--link", "usb", "--simulate=mem.bin", "--trace", "--log=run.csv",
                           "--backup", "saved", "--paced-reads"});
    EXPECT_EQ(o.link, LinkType::Usb);
    EXPECT_TRUE(o.paced_reads);
    EXPECT_TRUE(o.link_given);
    EXPECT_TRUE(o.simulate);
    EXPECT_EQ(o.memfile, "mem.bin");
    EXPECT_TRUE(o.trace);
    EXPECT_EQ(o.log, "run.csv");
    EXPECT_EQ(o.backup_dir, "saved");
    EXPECT_EQ(check_link_options(o), "");

    o = parse({"--port=/dev/parport1", "--link=lpt"});
    EXPECT_EQ(o.port, "/dev/parport1");
    EXPECT_EQ(o.link, LinkType::Lpt);
    EXPECT_FALSE(o.simulate);
    EXPECT_FALSE(o.paced_reads);

    // A word that is not ours is left to the caller, untouched.
    std::vector<std::string> words{"--yes"};
    std::size_t i = 0;
    EXPECT_EQ(take_link_option(words, i, o).option, LinkOption::None);
    EXPECT_EQ(i, 0u);
}

TEST(LinkOptionParser, MalformedOptionsAreErrors) {
    // Each list lacks a value, has an empty one, an unknown link type, or a value on a flag that
    // takes none, and every one must leave an error.
    const std::vector<std::vector<std::string>> bad = {
        {"--link"},  {"--link", "serial"}, {"--port"},
        {"--port="}, {"--simulate="},      {"--trace=1"},
        {"--log"},   {"--backup="},        {"--paced-reads=no"},
    };
    for (const auto& words : bad) {
        std::string error;
        parse(words, &error);
        EXPECT_FALSE(error.empty()) << words[0];
    }
    std::string error;
    // Every word here parses on its own, so the refusal comes from check_link_options, which
    // rejects a simulated pager with a port.
    EXPECT_NE(check_link_options(parse({"--simulate", "--port", "/dev/parport0"}, &error)), "");
    // The parallel port has no read requests to pace.
    EXPECT_NE(check_link_options(parse({"--link", "lpt", "--paced-reads"}, &error)), "");
}

// Each TEST_P runs once per link type given by the instantiation at the end of the file, each time
// in a fresh scratch folder.
class SessionTest : public ::testing::TestWithParam<LinkType> {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qrv47-station-XXXXXX";
        dir = mkdtemp(tmpl);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string dir;
};

TEST_P(SessionTest, WritesASimulatedPagerThroughAPlainOperatorAndKeepsItsMemory) {
    testing::ScriptedOperator op;
    editor::Editor ed(op, {GetParam(), "/nonexistent"});
    ed.start_up();
    store_capcode(ed.image, 0, 1234);
    ed.init_ctl();

    LinkOptions options;
    options.link = GetParam();
    options.simulate = true;
    options.memfile = dir + "/pager.bin";
    options.trace = true;
    std::vector<std::string> trace;
    LinkSession session(ed, op, options, [&](const std::string& l) { trace.push_back(l); });
    // The scripted operator calls pump while the editor waits, which is how the session moves data
    // during pager_write.
    op.on_pump = [&] { session.pump(); };
    ASSERT_TRUE(session.start());
    ed.pager_write();
    EXPECT_FALSE(ed.transfer.operation_failed) << op.last_text();
    ASSERT_TRUE(session.finish());
    // The hook holds session by reference, and op is destroyed after session, so it is cleared
    // before session goes out of scope.
    op.on_pump = nullptr;

    EXPECT_FALSE(trace.empty());
    sim::PagerMemory kept;
    ASSERT_TRUE(load_simulated_memory(options.memfile, kept));
    // The capcode stored in slot 0 before the write is read back from the saved memory file, which
    // proves the write reached the simulated pager.
    EXPECT_EQ(read_capcode_value(kept.image(), 0), 1234u);
}

// The milliseconds between each USB read request and its answer in a --trace.
std::vector<int> read_answer_gaps(const std::vector<std::string>& trace) {
    std::vector<int> gaps;
    // A trace line starts with seconds, a dot and milliseconds; for example "12.345 ..." gives 12
    // * 1000 + 345 = 12345.
    auto ms = [](const std::string& line) {
        const auto dot = line.find('.');
        return std::stoi(line.substr(0, dot)) * 1000 + std::stoi(line.substr(dot + 1, 3));
    };
    // The line after a read request is taken to be its answer, so the gap is the next line's time
    // minus the request's time.
    for (std::size_t i = 0; i + 1 < trace.size(); ++i) {
        // The tag, then unit "3" and command "R".
        if (trace[i].find("> 4D 6F 72 76 61 6E 65 54 65 6B 33 52") != std::string::npos)
            gaps.push_back(ms(trace[i + 1]) - ms(trace[i]));
    }
    return gaps;
}

TEST(SessionPacedReads, ReachesTheUsbLink) {
    // The same verify runs unpaced and then paced, and every read request's gap must be at least
    // 300 ms when paced and under 100 ms when not.
    for (const bool paced : {false, true}) {
        testing::ScriptedOperator op;
        editor::Editor ed(op, {LinkType::Usb, "/nonexistent"});
        ed.start_up();
        LinkOptions options;
        options.link = LinkType::Usb;
        options.simulate = true;
        options.trace = true;
        options.paced_reads = paced;
        std::vector<std::string> trace;
        LinkSession session(ed, op, options, [&](const std::string& l) { trace.push_back(l); });
        op.on_pump = [&] { session.pump(); };
        ASSERT_TRUE(session.start());
        ed.pager_verify();
        op.on_pump = nullptr;

        const std::vector<int> gaps = read_answer_gaps(trace);
        // The verify's read requests, as many as the link makes of a whole pager.
        ASSERT_EQ(gaps.size(), read_request_lengths(static_cast<int>(kImageSize), 128).size())
            << "paced " << paced;
        for (const int gap : gaps) {
            if (paced)
                EXPECT_GE(gap, 300);
            else
                EXPECT_LT(gap, 100);
        }
    }
}

// The name function turns each link type into "Lpt" or "Usb" for the test names.
INSTANTIATE_TEST_SUITE_P(BothLinks, SessionTest, ::testing::Values(LinkType::Lpt, LinkType::Usb),
                         [](const auto& info) {
                             return info.param == LinkType::Lpt ? "Lpt" : "Usb";
                         });

}  // namespace
}  // namespace qrv47::station
