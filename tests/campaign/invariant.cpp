/*
 * Checks the register's promise against the pagers' memory files. pager_capcodes reads a memory
 * file's six slots, and record_capcodes reads a record's capcode fields. check_invariant gathers
 * every recorded or settled capcode and indexes records by id. It then reads each live pager's
 * memory, reporting duplicate holders and capcodes nothing accounts for. Its last pass compares
 * verified records with those same memories.
 */
#include "invariant.h"

#include <map>
#include <set>
#include <sstream>

#include "image/capcode.h"
#include "sim/memory_file.h"

namespace qrv47::campaign {

bool pager_capcodes(const std::string& memfile, PagerCapcodes& out) {
    sim::PagerMemory memory = sim::PagerMemory::erased();
    // On a failed load `out` keeps whatever it held before, since it is cleared only after this
    // succeeds.
    if (!sim::load_memory_file(memfile, memory)) return false;
    const PagerImage image = memory.image();
    out = {};
    for (int slot = 0; slot < 6; ++slot) {
        out.slot[slot] = read_capcode_value(image, slot);
        const std::uint32_t c = out.slot[slot];
        // The declared group range is left out even when enabled, so the group capcode every pager
        // holds in slot three never counts as a duplicate.
        const bool group = c >= kGroupFirst && c <= kGroupLast;
        if (capcode_enabled(image, slot) && c >= kFirst && c <= kLast && !group)
            out.individual.push_back(out.slot[slot]);
    }
    return true;
}

std::vector<std::uint32_t> record_capcodes(const std::map<std::string, std::string>& record) {
    std::vector<std::uint32_t> out;
    for (int k = 1; k <= 6; ++k) {
        const auto it = record.find("capcode" + std::to_string(k));
        // A missing capcodeN field gives 0, keeping the result at six entries in slot order.
        out.push_back(it == record.end() ? 0 : testing::digits_of(it->second));
    }
    return out;
}

std::vector<std::string> check_invariant(const std::vector<Pager>& pagers,
                                         const std::vector<Attributed>& attributed,
                                         const std::set<std::uint32_t>& settled,
                                         const testing::RegisterView& view) {
    std::vector<std::string> broken;
    // Settled capcodes are seeded here so they count as accounted for just like recorded ones.
    std::set<std::uint32_t> recorded = settled;
    std::map<long, const std::map<std::string, std::string>*> by_id;
    for (const auto& r : view.records) {
        for (std::uint32_t c : record_capcodes(r)) recorded.insert(c);
        // The leading "0" makes an empty id parse as 0 instead of throwing; "42" becomes "042",
        // still 42.
        by_id[std::stol("0" + r.at("id"))] = &r;
    }
    std::map<std::uint32_t, std::vector<int>> holders;
    std::map<int, PagerCapcodes> memory;
    for (const Pager& p : pagers) {
        // An untouched pager never received station bytes, and a lost one is no longer live, so
        // neither can breach anything.
        if (!p.touched || p.lost) continue;
        PagerCapcodes held;
        if (!pager_capcodes(p.memfile, held)) {
            broken.push_back("pager " + std::to_string(p.id) + "'s memory file cannot be read");
            continue;
        }
        memory[p.id] = held;
        // Deduplicated first, so one capcode in two slots of the same pager is one holder, not
        // two.
        for (std::uint32_t c :
             std::set<std::uint32_t>(held.individual.begin(), held.individual.end()))
            holders[c].push_back(p.id);
    }
    for (const auto& [capcode, ids] : holders) {
        if (ids.size() > 1) {
            std::ostringstream s;
            s << "capcode " << capcode << " is in " << ids.size() << " live pagers:";
            for (int id : ids) s << " P" << id;
            broken.push_back(s.str());
        }
        if (!recorded.count(capcode) && !view.in_doubt.count(capcode))
            broken.push_back(
                "capcode " + std::to_string(capcode) + " is in pager P" +
                std::to_string(ids.front()) +
                " and the register neither records it nor has it in doubt, nor has a person "
                "settled it as programmed");
    }
    for (const Attributed& a : attributed) {
        const Pager& p = pagers.at(a.pager);
        // A record made at writes 2 is skipped once the pager reaches writes 3, since its memory
        // may rightly differ.
        if (p.lost || p.writes != a.epoch) continue;
        const auto row = by_id.find(a.record);
        if (row == by_id.end()) {
            broken.push_back("verified record " + std::to_string(a.record) + " of pager P" +
                             std::to_string(a.pager) + " is gone from the register");
            continue;
        }
        const auto replaced = row->second->find("replaced_by");
        if (replaced != row->second->end() && !replaced->second.empty()) continue;
        const auto it = memory.find(a.pager);
        // No entry here means the file was unreadable, which is already reported above.
        if (it == memory.end()) continue;
        for (int slot = 0; slot < 6; ++slot)
            if (it->second.slot[slot] != a.capcodes[slot]) {
                broken.push_back("verified record " + std::to_string(a.record) + " says pager P" +
                                 std::to_string(a.pager) + " holds capcode " +
                                 std::to_string(a.capcodes[slot]) + " in slot " +
                                 std::to_string(slot + 1) + "; its memory holds " +
                                 std::to_string(it->second.slot[slot]));
                // Only the first differing slot is reported per record.
                break;
            }
    }
    return broken;
}

}  // namespace qrv47::campaign
