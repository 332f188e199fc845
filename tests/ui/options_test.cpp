// The window's command line.
#include <gtest/gtest.h>

#include "ui/app_options.h"

namespace qrv47::ui {
namespace {

TEST(AppOptions, LinkOptionsAreTheSharedOnesAndAFileIsOpened) {
    const ParsedOptions p = parse_app_options(
        {"--link", "usb", "--simulate=pager.bin", "--log", "run.csv", "site.tbl"});
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.options.link.link, LinkType::Usb);
    EXPECT_TRUE(p.options.link.simulate);
    EXPECT_EQ(p.options.link.memfile, "pager.bin");
    EXPECT_EQ(p.options.link.log, "run.csv");
    EXPECT_EQ(p.options.file, "site.tbl");
}

TEST(AppOptions, Refusals) {
    struct Case {
        std::vector<std::string> words;
        const char* error;
    };
    for (const Case& c :
         {Case{{"--bogus"}, "unknown option --bogus"},
          Case{{"a.tbl", "b.tbl"}, "only one table file can be opened"},
          Case{{"--link", "serial"}, "--link needs lpt or usb, not serial"},
          Case{{"--simulate", "--port", "/dev/parport0"}, "--simulate and --port together"}}) {
        EXPECT_EQ(parse_app_options(c.words).error, c.error);
    }
    EXPECT_EQ(parse_app_options({"--", "--odd-name.tbl"}).options.file, "--odd-name.tbl");
    EXPECT_TRUE(parse_app_options({"--help"}).options.help);
}

}  // namespace
}  // namespace qrv47::ui
