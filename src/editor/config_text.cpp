// Writing a configuration text: every setting by name, grouped as the window's pages group
// them, then the bytes no setting can give back.  The text is proved before it is handed out.
#include "editor/config_text.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "image/default_tables.h"
#include "image/pc_text.h"
#include "image/prompt_record.h"

namespace qrv47::editor {

namespace {

bool russian(const Editor& ed) {
    return ed.cboLng.selected == static_cast<int>(Language::Russian);
}

bool is_russian_prompt(const Editor& ed, const FieldDef& f) {
    return f.kind == FieldKind::Prompt && f.index > 0 && russian(ed);
}

// Settings the window works out from the band and the frequency: comments, never edits.
bool derived(const FieldDef& f) {
    return f.kind == FieldKind::Word24 || (f.kind == FieldKind::Byte && f.control != "Slider1");
}

// The groups of the text, in the order the window's pages and dialogs come.
constexpr const char* kGroups[] = {
    "Code and Features: band, frequency, baud rate and capcodes",
    "Function bits of capcode 1 (Code and Features, its dialog)",
    "Function bits of capcode 2 (Code and Features, its dialog)",
    "Function bits of capcode 3 (Code and Features, its dialog)",
    "Function bits of capcode 4 (Code and Features, its dialog)",
    "Alerts and Status",
    "Personal and mail-drop stores (Alerts and Status, the Mail Drop dialog)",
    "Prompts Edit (prompt.0 is the power-up logo)",
};

int group_of(const FieldDef& f) {
    const std::string_view n = f.name;
    switch (f.kind) {
        case FieldKind::Prompt:
            return 7;
        case FieldKind::PersonalMemory:
        case FieldKind::MailMemory:
        case FieldKind::History:
        case FieldKind::PersonalAlert:
        case FieldKind::MailAlert:
            return 6;
        case FieldKind::Band:
        case FieldKind::CboBaud:
        case FieldKind::Capcode:
        case FieldKind::Word24:
            return 0;
        default:
            break;
    }
    if (derived(f) || n == "frequency") return 0;
    if (n.substr(0, 7) == "capcode") {
        // "capcode1.A.enable": a function bit of capcode 1; "capcode5.type": the page's own.
        if (n.size() > 10 && n[9] != '.' && n.find('.', 9) != std::string_view::npos)
            return n[7] - '0';
        return 0;
    }
    return 5;
}

// Where a setting stands within its group: on the first page the band and frequency lead and
// each capcode slot's settings stand together; elsewhere the field table's order.
int place_in_group(const FieldDef& f) {
    const std::string_view n = f.name;
    if (group_of(f) != 0) return 0;
    if (n == "band") return 0;
    if (n == "frequency") return 1;
    if (derived(f)) return 2;
    if (n == "baud") return 3;
    if (n.size() >= 8 && n.substr(0, 7) == "capcode") return 10 * (n[7] - '0');
    return 4;
}

std::string hex_byte(int v) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02X", v);
    return buf;
}

// How a value is written on its line: texts quoted; a list entry quoted only when its own
// spaces at either end (" 512 bps") would otherwise be lost.
std::string written_value(const Editor& ed, const FieldDef& f, const std::string& shown) {
    if (f.kind == FieldKind::Prompt && !is_russian_prompt(ed, f)) return quoted_value(shown);
    if (!shown.empty() && (shown.front() == ' ' || shown.back() == ' ' || shown.front() == '"'))
        return quoted_value(shown);
    return shown;
}

// A stored value no entry of its list shows ("(code 7)"): no line can set it.
bool unshowable(const FieldDef& f, const std::string& shown) {
    return f.kind != FieldKind::Prompt && !shown.empty() && shown.front() == '(';
}

class QuietOperator : public Operator {
public:
    void message(const std::string&, Icon) override {}
    bool ask_yes_no(const std::string&, Icon) override { return false; }
    std::optional<std::string> choose_open_file(const FileDialogRequest&) override {
        return std::nullopt;
    }
    std::optional<std::string> choose_save_file(const FileDialogRequest&) override {
        return std::nullopt;
    }
};

// An editor started as the window starts, at the default image, that tells no one anything.
struct Scratch {
    QuietOperator op;
    std::unique_ptr<Editor> ed;
    Scratch() : ed(std::make_unique<Editor>(op, Editor::Config{})) { ed->start_up(); }
};

struct Candidate {
    const FieldDef* field;
    std::string shown;
    std::string written;
    std::string why_comment;  // empty: written as an edit
};

std::vector<ConfigLine> edits_of(const std::vector<Candidate>& candidates) {
    std::vector<ConfigLine> lines;
    for (std::size_t k = 0; k < candidates.size(); ++k) {
        const Candidate& c = candidates[k];
        if (!c.why_comment.empty()) continue;
        ConfigLine l;
        l.line = static_cast<int>(k) + 1;
        l.field = c.field;
        // As the reader hands it on: a text keeps its quotes for edit_field.
        l.value =
            c.field->kind == FieldKind::Prompt && !c.written.empty() && c.written.front() == '"'
                ? "\"" + c.shown + "\""
                : c.shown;
        lines.push_back(std::move(l));
    }
    return lines;
}

std::vector<ConfigLine> raw_lines(const PagerImage& got, const PagerImage& wanted) {
    std::vector<ConfigLine> lines;
    int a = 0;
    while (a < static_cast<int>(kImageSize)) {
        if (got[a] == wanted[a]) {
            ++a;
            continue;
        }
        ConfigLine l;
        l.address = a;
        while (a < static_cast<int>(kImageSize) && got[a] != wanted[a] && l.bytes.size() < 16)
            l.bytes.push_back(wanted[a++]);
        lines.push_back(std::move(l));
    }
    return lines;
}

}  // namespace

std::string shown_value(const Editor& ed, const FieldDef& f) {
    // What the editor's list shows, which a load may have left unchanged.
    if (f.kind == FieldKind::Band) return ed.cboDft.text();
    if (is_russian_prompt(ed, f)) {
        // Russian prompts hold keyboard codes, not PC characters: the 18 cells.
        std::string value;
        for (int c = 0; c < kRussianColumns; ++c) {
            if (c) value += ' ';
            value += std::to_string(ed.image[f.address + 2 + c]);
        }
        return value;
    }
    // Latin texts are PC characters; people read UTF-8.
    if (f.kind == FieldKind::Prompt) return pc_to_utf8(decode_field(ed.image, f));
    return decode_field(ed.image, f);
}

std::string quoted_value(const std::string& utf8) {
    std::string s = "\"";
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c == '"' || c == '\\') {
            s += '\\';
            s += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            s += "\\x" + hex_byte(c);
        } else if (c == 0xC2 && i + 1 < utf8.size() &&
                   static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
            // A C1 control (U+0080-U+009F) is invisible in an editor: written as its number.
            s += "\\x" + hex_byte(static_cast<unsigned char>(utf8[++i]));
        } else {
            s += static_cast<char>(c);
        }
    }
    return s + "\"";
}

ApplyResult apply_config_to_image(PagerImage& image, const std::vector<ConfigLine>& lines) {
    Scratch copy;
    copy.ed->image = image;
    copy.ed->apply_loaded_band();
    copy.ed->init_ctl();
    const ApplyResult result = apply_config(*copy.ed, lines);
    if (result.ok()) image = copy.ed->image;
    return result;
}

ExportResult export_config_text(const PagerImage& image) {
    Scratch loaded;
    loaded.ed->image = image;
    loaded.ed->apply_loaded_band();
    loaded.ed->init_ctl();
    const Editor& shown = *loaded.ed;

    std::vector<Candidate> candidates;
    for (const FieldDef& f : field_table()) {
        Candidate c{&f, shown_value(shown, f), {}, {}};
        c.written = derived(f) ? c.shown : written_value(shown, f, c.shown);
        if (derived(f))
            c.why_comment = "worked out from the band and the frequency";
        else if (unshowable(f, c.shown))
            c.why_comment = "no entry of the list shows the stored value; the raw lines keep it";
        candidates.push_back(std::move(c));
    }
    // In the order they are written, which is the order they are tried in here: edits of one
    // rank are made in the order given, and some depend on others (mail-drop stores that must
    // fit together).
    std::stable_sort(
        candidates.begin(), candidates.end(), [](const Candidate& x, const Candidate& y) {
            const int gx = group_of(*x.field), gy = group_of(*y.field);
            return gx != gy ? gx < gy : place_in_group(*x.field) < place_in_group(*y.field);
        });

    // Applied to the default image, a line the window refuses (a control it does not offer
    // with the others set, a text it does not take) is left as a comment; the bytes it would
    // have set come back through the raw lines.
    PagerImage simulated{};
    for (std::size_t round = 0; round <= candidates.size(); ++round) {
        Scratch fresh;
        ApplyResult result;
        const std::vector<ConfigLine> lines = edits_of(candidates);
        const auto refused = run_config_edits(*fresh.ed, lines, false, result);
        simulated = fresh.ed->image;
        if (refused.empty()) break;
        for (const ConfigProblem& p : refused)
            candidates[static_cast<std::size_t>(p.line - 1)].why_comment =
                "not taken with the settings above: " + p.message.substr(p.message.find(": ") + 2) +
                "; the table keeps its value";
    }
    const std::vector<ConfigLine> raw = raw_lines(simulated, image);

    std::string text = std::string(kConfigTextTitle) +
                       ", written by qrv47 " QRV47_VERSION
                       "\n"
                       "# Apply it with: qrv47ctl apply THIS.txt TABLE.tbl (or File > Import "
                       "Text... in the window).\n"
                       "# One setting a line, NAME = VALUE, as 'qrv47ctl set' takes it; lines "
                       "starting with # are comments.\n";
    int group = -1;
    for (const Candidate& c : candidates) {
        if (group_of(*c.field) != group) {
            group = group_of(*c.field);
            text += "\n# == " + std::string(kGroups[group]) + "\n";
        }
        const std::string line = std::string(c.field->name) + " = " + c.written;
        // A comment is one line whatever a message holds.
        std::string why = c.why_comment;
        for (char& ch : why)
            if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) ch = ' ';
        text += why.empty() ? line + "\n" : "# " + line + "    (" + why + ")\n";
    }
    if (!raw.empty()) {
        text +=
            "\n# == Bytes no setting above gives back: address, then up to 16 bytes in hex."
            "\n# Applied last, over what the settings wrote.\n";
        for (const ConfigLine& l : raw) {
            char address[16];
            std::snprintf(address, sizeof address, "raw.0x%03X =", l.address);
            text += address;
            for (std::uint8_t b : l.bytes) text += " " + hex_byte(b);
            text += "\n";
        }
    }

    // The proof: the text read back and applied to the default image gives the image again.
    ExportResult out;
    const ParsedConfig parsed = parse_config_text(text);
    Scratch check;
    const ApplyResult applied =
        parsed.problem ? ApplyResult{parsed.problem, {}} : apply_config(*check.ed, parsed.lines);
    if (applied.problem) {
        out.error = "the text written would be refused at line " +
                    std::to_string(applied.problem->line) + ": " + applied.problem->message;
        return out;
    }
    for (int a = 0; a < static_cast<int>(kImageSize); ++a)
        if (check.ed->image[a] != image[a]) {
            char buf[96];
            std::snprintf(buf, sizeof buf,
                          "the text written would not give byte 0x%03X back (%02X, not %02X)", a,
                          check.ed->image[a], image[a]);
            out.error = buf;
            return out;
        }
    out.text = std::move(text);
    return out;
}

}  // namespace qrv47::editor
