// The configuration text: every table survives export then apply byte for byte, and the text
// survives apply then export line for line.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>

#include "editor/config_text.h"
#include "editor/field_edit.h"
#include "editor_fixture.h"
#include "image/default_tables.h"

namespace qrv47::editor::testing {
namespace {

bool derived(const FieldDef& f) {
    return f.kind == FieldKind::Word24 || (f.kind == FieldKind::Byte && f.control != "Slider1");
}

class ConfigTextTest : public EditorTest {
protected:
    // The lines applied to the editor as a text, through the reader; every line must be taken.
    void apply_text(const std::string& text) {
        const ParsedConfig parsed = parse_config_text(text);
        ASSERT_FALSE(parsed.problem) << parsed.problem->line << ": " << parsed.problem->message;
        const ApplyResult r = apply_config(*ed, parsed.lines);
        ASSERT_TRUE(r.ok()) << r.problem->line << ": " << r.problem->message;
    }

    // A value of every settable field other than the one the default image holds.
    std::string changed_fields_text() {
        std::string text = "band = 400\nfrequency = 4620125\n";
        for (const FieldDef& f : field_table()) {
            if (derived(f) || f.kind == FieldKind::Band || f.name == "frequency") continue;
            const std::string now = shown_value(*ed, f);
            std::string value;
            switch (f.kind) {
                case FieldKind::Chk:
                case FieldKind::ChkN:
                case FieldKind::MenuItem:
                    value = now == "on" ? "off" : "on";
                    break;
                case FieldKind::Capcode:
                    value = std::to_string(std::stoi(now) / 2 + 7);
                    break;
                case FieldKind::Digits:
                    value = "4321";  // the access code
                    break;
                case FieldKind::Byte:
                    value = now == "5" ? "6" : "5";  // the contrast slider
                    break;
                case FieldKind::Prompt:
                    value = quoted_value("Changed " + std::string(f.name));
                    break;
                default: {
                    const auto e = find_entry(f.entries, now);
                    const int n = static_cast<int>(f.entries.size());
                    // The language is Russian one step on: the prompts stay Latin here.
                    const int step = f.name == "prompt-language" ? 2 : 1;
                    value = "#" + std::to_string(((e ? *e : 0) + step) % n);
                }
            }
            text += std::string(f.name) + " = " + value + "\n";
        }
        return text;
    }

    // Export, apply to the default image, export again.
    void expect_round_trip(const std::string& label) {
        SCOPED_TRACE(label);
        const PagerImage image = ed->image;
        const ExportResult first = export_config_text(image);
        ASSERT_EQ(first.error, "");
        restart();
        apply_text(first.text);
        EXPECT_EQ(ed->image, image) << first.text;
        const ExportResult second = export_config_text(ed->image);
        EXPECT_EQ(second.text, first.text);
        last_text = first.text;
    }

    // The image as a file holds it, before a load has shown it (which may change bytes of a
    // table this program did not make).
    void load(const PagerImage& image) { ed->image = image; }
    static PagerImage filled(std::uint8_t byte) {
        PagerImage image;
        image.fill(byte);
        return image;
    }
    static PagerImage pseudo_random() {
        PagerImage image;
        std::uint32_t x = 2463534242u;
        for (auto& b : image) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            b = static_cast<std::uint8_t>(x);
        }
        return image;
    }

    std::string last_text;
};

TEST_F(ConfigTextTest, EveryTableComesBackByteForByte) {
    const FieldDef& prompt5 = *find_field("prompt.5");
    struct Case {
        const char* label;
        std::function<void()> make;
        bool needs_raw_lines;  // whether any byte is beyond what the settings can say
    } cases[] = {
        {"the default image", [] {}, false},
        {"every field changed", [this] { apply_text(changed_fields_text()); }, false},
        {"quotes, backslashes and PC characters in texts",
         [this] {
             apply_text(
                 "prompt.0 = \"\\\"Logo\\\\\"\n"
                 "prompt.1 = \"Menü € \\\"a\\\\b\\\" ß\"\n"
                 "prompt.2 = \"  # not a comment =\"\n");
         },
         false},
        {"Russian prompts",
         [this] {
             apply_text(
                 "prompt-language = Russian\n"
                 "prompt.1 = 65 66 67 0 32 93 95 126\n"
                 "prompt.30 = 33 34 35 36 37 38 39 40 41 42 43 44 45 46 47 48 49 50\n");
         },
         false},
        {"stored values no list shows, and bytes no field covers",
         [&] {
             PagerImage& im = ed->image;
             const auto at = [](const char* name) { return find_field(name)->address; };
             im[at("capcode5.display")] = static_cast<std::uint8_t>(0x70 | (im[0x035] & 0x0F));
             im[at("capcode5.type")] = 1;
             im[at("capcode1.A.type")] = 200;
             im[0x375] &= static_cast<std::uint8_t>(~0x30);  // baud code 0
             im[at("battery-med")] = 7;
             im[0x3FC] = 0x5A;
             im[prompt5.address + 2] = 0x1B;  // a control character in a prompt
             im[prompt5.address + 3] = 0x81;  // a byte the PC character set leaves unassigned
             ed->apply_loaded_band();
             ed->init_ctl();
         },
         true},
        // No table the program made: whatever a file or a pager's memory may hold.
        {"every byte 00", [this] { load({}); }, true},
        {"every byte FF", [this] { load(filled(0xFF)); }, true},
        {"bytes from a fixed pseudo-random sequence", [this] { load(pseudo_random()); }, true},
    };
    for (Case& c : cases) {
        restart();
        c.make();
        if (HasFatalFailure()) return;
        expect_round_trip(c.label);
        EXPECT_EQ(last_text.find("\nraw.") != std::string::npos, c.needs_raw_lines)
            << c.label << "\n"
            << last_text;
    }
}

// The generator above really moves every field, so the round trip covers them all.
TEST_F(ConfigTextTest, ChangedImageDiffersInEverySettableField) {
    const auto before = std::make_unique<Editor>(op, Editor::Config{LinkType::Lpt, folder});
    before->start_up();
    apply_text(changed_fields_text());
    for (const FieldDef& f : field_table())
        if (!derived(f)) EXPECT_NE(shown_value(*ed, f), shown_value(*before, f)) << f.name;
}

TEST_F(ConfigTextTest, TextIsGroupedCommentedAndStable) {
    const std::string text = export_config_text(ed->image).text;
    EXPECT_EQ(text.rfind("# QRV47 pager configuration, written by qrv47 " QRV47_VERSION "\n", 0),
              0u);
    for (const char* group : {"\n# == Code and Features", "\n# == Function bits of capcode 4",
                              "\n# == Alerts and Status", "\n# == Prompts Edit"})
        EXPECT_NE(text.find(group), std::string::npos) << group;
    // Worked-out settings are comments, never edits.
    EXPECT_NE(text.find("\n# pll-r = "), std::string::npos);
    EXPECT_EQ(text.find("\npll-r"), std::string::npos);
    // The band leads its page, so a reader meets it before the frequency.
    EXPECT_LT(text.find("\nband = "), text.find("\nfrequency = "));
    EXPECT_EQ(export_config_text(ed->image).text, text);
}

TEST_F(ConfigTextTest, ReaderRefusesBadLinesByNumber) {
    struct Case {
        const char* text;
        int line;
        const char* message;
    } cases[] = {
        {"# c\n\nbaud\n", 3, "not NAME = VALUE"},
        {"baud = 512\ncapcod1 = 7\n", 2, "no field named capcod1"},
        {"pll-r = 1001\n", 1, "pll-r: the window works this out"},
        {"baud = 512\n\nBAUD = 1200\n", 3, "baud: set already on line 1"},
        {"prompt.1 = \"open\n", 1, "prompt.1: the text has no closing quote"},
        {"prompt.1 = \"a\" b\n", 1, "prompt.1: only spaces may follow the closing quote"},
        {"prompt.1 = \"a\\q\"\n", 1, "prompt.1: unknown escape \\q"},
        {"raw.0x400 = 00\n", 1, "raw.0x400: not an address of the image"},
        {"raw.0x3FF = 00 01\n", 1, "raw.0x3FF: the bytes run past"},
        {"raw.0x010 = 0g\n", 1, "raw.0x010: \"0g\" is not a byte"},
        {"raw.0x010 = 00 01\nraw.0x011 = 02\n", 2, "raw.0x011: a byte given already on line 1"},
        // Line ends of every kind, and mixed: a CR alone ends a line as LF and CRLF do.
        {"baud = 512\rBAUD = 1200\r", 2, "baud: set already on line 1"},
        {"# c\r\n\r\nbaud\r\n", 3, "not NAME = VALUE"},
        {"# c\r\rbaud", 3, "not NAME = VALUE"},
        {"baud = 512\r\n\rcapcod1 = 7\n", 3, "no field named capcod1"},
        {"prompt.1 = \"open\rclosed\"\n", 1, "prompt.1: the text has no closing quote"},
    };
    for (const Case& c : cases) {
        const ParsedConfig p = parse_config_text(c.text);
        ASSERT_TRUE(p.problem) << c.text;
        EXPECT_EQ(p.problem->line, c.line) << c.text;
        EXPECT_EQ(p.problem->message.rfind(c.message, 0), 0u) << p.problem->message;
    }
}

TEST_F(ConfigTextTest, RefusedEditNamesItsLineAndStopsThere) {
    const ParsedConfig p =
        parse_config_text("# site\nbaud = 512\n\ncapcode2 = 5\npolarity = Invert\n");
    ASSERT_FALSE(p.problem);
    const ApplyResult r = apply_config(*ed, p.lines);
    ASSERT_TRUE(r.problem);
    EXPECT_EQ(r.problem->line, 4);
    EXPECT_EQ(r.problem->message, "capcode2: Please insert a number between 0000007 to 2097151");
    // The lines after it are not made.
    EXPECT_EQ(shown_value(*ed, *find_field("polarity")), "Normal");
}

TEST_F(ConfigTextTest, FrequencyBeforeItsBandGivesTheIntendedImage) {
    apply_text("frequency = 462.0125MHz\nband = 400\n");
    EXPECT_EQ(shown_value(*ed, *find_field("band")), "400-499MHz");
    EXPECT_EQ(shown_value(*ed, *find_field("frequency")), "4620125");
}

// The window's File>Export as Text... and File>Import Text...: an import is all its lines or
// none, and leaves the window's image modified until it is saved.
TEST_F(ConfigTextTest, WindowExportsAndImportsThroughItsFileDialogs) {
    apply_text("band = 400\nfrequency = 4620125\ncapcode1 = 1000\n");
    const PagerImage exported = ed->image;
    op.files.push_back(path("site.txt"));
    ed->file_export_text();
    ASSERT_EQ(op.file_requests.back().pattern, "*.txt");
    EXPECT_TRUE(op.shown.empty()) << op.last_text();
    std::string text;
    ASSERT_TRUE(read_config_file(path("site.txt"), text));

    restart();
    std::ofstream(path("site.txt")) << text;
    {
        std::ofstream bad(path("bad.txt"));
        bad << "capcode1 = 2000\n# the next is refused\ncapcode2 = 3\n";
    }
    const PagerImage before = ed->image;
    op.files.push_back(path("bad.txt"));
    ed->file_import_text();
    EXPECT_EQ(ed->image, before);
    EXPECT_EQ(op.last_text().rfind("Line 3 of " + path("bad.txt") + ": capcode2: ", 0), 0u)
        << op.last_text();
    EXPECT_NE(shown_value(*ed, *find_field("capcode1")), "0002000");

    // The export came from the other window: the import gives its image.
    op.clear();
    op.files.push_back(path("site.txt"));
    ed->file_import_text();
    EXPECT_TRUE(op.shown.empty()) << op.last_text();
    EXPECT_EQ(ed->image, exported);
    EXPECT_EQ(shown_value(*ed, *find_field("capcode1")), "0001000");
    EXPECT_EQ(ed->txtAddr[0].text, "0001000");
    EXPECT_TRUE(ed->modified());
}

}  // namespace
}  // namespace qrv47::editor::testing
