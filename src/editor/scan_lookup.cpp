/*
 * Looks a scanned code up in the register. The code is first stripped of trailing CR and LF, then
 * trimmed. When the text parses as a capcode, the records whose enabled capcode 1 equals it are
 * collected. Records whose label is the text are then added, each record id once, and the whole
 * list is sorted by id. scanned_record picks from that id-ordered list.
 */
#include "editor/scan_lookup.h"

#include <algorithm>

#include "common/text.h"
#include "editor/register_search.h"

namespace qrv47::editor {

std::string scanned_code(const std::string& code) {
    std::string s = code;
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n')) s.pop_back();
    return trimmed(s);
}

Status find_scanned(reg::Register& reg, const std::string& code,
                    std::vector<reg::PagerRecord>& out) {
    out.clear();
    const std::string text = scanned_code(code);
    // An empty code returns before any filter is built, with `out` already cleared.
    if (text.empty()) return Status::ok();
    if (const auto capcode = parse_capcode_text(text)) {
        reg::Filter by_capcode;
        by_capcode.capcode = capcode;
        // The filter finds the capcode in any slot: a group capcode would bring every pager
        // of the group; a label's barcode is the pager's own capcode 1.
        if (Status s = reg.find(by_capcode,
                                [&](const reg::PagerRecord& r) {
                                    if (r.capcodes[0].enabled && r.capcodes[0].value == *capcode)
                                        out.push_back(r);
                                    return true;
                                });
            !s)
            return s;
    }
    reg::Filter by_label;
    by_label.label = text;
    std::vector<reg::PagerRecord> labelled;
    if (Status s = reg.find(by_label, labelled); !s) return s;
    // One record can match both ways, for example a label typed as its own capcode digits. The id
    // check keeps it once.
    for (reg::PagerRecord& r : labelled)
        if (std::none_of(out.begin(), out.end(),
                         [&](const reg::PagerRecord& o) { return o.id == r.id; }))
            out.push_back(std::move(r));
    // Ids ascend in the result, and scanned_record relies on this when it walks from the back.
    std::sort(out.begin(), out.end(),
              [](const reg::PagerRecord& a, const reg::PagerRecord& b) { return a.id < b.id; });
    return Status::ok();
}

std::optional<std::size_t> scanned_record(const std::vector<reg::PagerRecord>& records) {
    if (records.empty()) return std::nullopt;
    // The walk runs from the highest id down, so the newest record that qualifies wins. For
    // example, with ids 3 (verified), 7 (verified, replaced) and 9 (failed), it returns index 0.
    // The last index is returned only when no record qualifies.
    for (std::size_t i = records.size(); i-- > 0;)
        if (records[i].outcome == reg::kVerified && !records[i].replaced_by) return i;
    return records.size() - 1;
}

}  // namespace qrv47::editor
