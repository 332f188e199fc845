/*
 * Turns the capcodes read back from a pager into the operator's question before it is written
 * over. returned_pager_uses collects the enabled capcodes once each, asks the register in one
 * seated_pager call, then drops those the operator already agreed to. returned_pager_text groups
 * the remaining uses by register record in the order records first appear, and adds one sentence
 * for uses with no pager record. returned_pager_question chains the two and leaves the question
 * empty when nothing is known.
 */
#include "station/returned_pager.h"

#include <algorithm>
#include <map>

#include "image/capcode.h"
#include "station/register_batch.h"

namespace qrv47::station {

namespace {

std::string capcode_list(const std::vector<std::uint32_t>& capcodes) {
    // Commas between the values and "and" before the last. Three values A, B, C give "capcodes A,
    // B and C"; one value gives "capcode A".
    std::string text = capcodes.size() == 1 ? "capcode " : "capcodes ";
    for (std::size_t i = 0; i < capcodes.size(); ++i) {
        if (i > 0) text += i + 1 == capcodes.size() ? " and " : ", ";
        text += format_capcode(capcodes[i]);
    }
    return text;
}

// "programmed on 2026-12-01 for job Harbour (customer Harbour Authority) at station X".
std::string programmed_words(const reg::CapcodeUse& use) {
    const reg::PagerRecord& p = *use.pager;
    // Keeps only the first ten characters of the record's time, the date in the example above.
    std::string text = "programmed on " + p.time.substr(0, 10);
    if (!use.job_name.empty()) {
        text += " for job " + use.job_name;
        if (!use.customer.empty()) text += " (customer " + use.customer + ")";
    }
    text += " at station " + p.station + " (register record " + std::to_string(p.id) + ")";
    if (p.replaced_by)
        text += "; that pager was replaced by record " + std::to_string(p.replaced_by) +
                (p.replace_reason.empty() ? "" : " (" + p.replace_reason + ")");
    return text;
}

}  // namespace

std::string returned_pager_text(const std::vector<reg::CapcodeUse>& uses) {
    // One sentence per verified record the pager's capcodes belong to, one for those in doubt.
    std::map<std::int64_t, std::vector<std::uint32_t>> by_record;
    // Keeps each record's first use so sentences follow the order records first appear in `uses`;
    // iterating the map would order them by record id instead.
    std::vector<const reg::CapcodeUse*> first_of_record;
    std::vector<std::uint32_t> doubted;
    std::string doubted_host;
    for (const reg::CapcodeUse& use : uses) {
        if (use.pager) {
            auto& list = by_record[use.pager->id];
            if (list.empty()) first_of_record.push_back(&use);
            list.push_back(use.capcode);
        } else {
            doubted.push_back(use.capcode);
            // Only the first in-doubt use's host is named, even when several in-doubt capcodes
            // name different hosts.
            if (doubted_host.empty()) doubted_host = use.host;
        }
    }
    std::string text;
    for (const reg::CapcodeUse* use : first_of_record) {
        text += (text.empty() ? "" : "\r\n") + std::string("This pager holds ") +
                capcode_list(by_record[use->pager->id]) + ", " + programmed_words(*use) + ".";
    }
    if (!doubted.empty()) {
        text += (text.empty() ? "" : "\r\n") + std::string("This pager holds ") +
                capcode_list(doubted) + ", in doubt in the register: a write at station " +
                doubted_host +
                " may have reached a pager (qrv47ctl register --in-doubt). Writing over it "
                "settles nothing.";
    }
    // The closing question is added only when some sentence was written, so no known capcode gives
    // an empty string.
    return text.empty() ? text : text + "\r\nWrite over it?";
}

Status returned_pager_uses(reg::Register& reg, const PagerImage& pager,
                           const std::vector<std::uint32_t>& known,
                           std::vector<reg::CapcodeUse>& uses) {
    uses.clear();
    std::vector<std::uint32_t> held;
    // A disabled slot, or a value already in `held`, adds nothing, so each capcode is looked up
    // once.
    for (const reg::CapcodeSlot& slot : capcode_slots(pager, {false, false}))
        if (slot.enabled && std::find(held.begin(), held.end(), slot.value) == held.end())
            held.push_back(slot.value);
    // Every capcode the pager holds tells whose record it is (its write marks that record
    // overwritten); only those not agreed to already are asked about.
    if (Status s = reg.seated_pager(held, uses); !s) return s;
    uses.erase(std::remove_if(uses.begin(), uses.end(),
                              [&known](const reg::CapcodeUse& u) {
                                  return std::find(known.begin(), known.end(), u.capcode) !=
                                         known.end();
                              }),
               uses.end());
    return Status::ok();
}

Status returned_pager_question(reg::Register& reg, const PagerImage& pager,
                               const std::vector<std::uint32_t>& known, std::string& question) {
    question.clear();
    std::vector<reg::CapcodeUse> uses;
    if (Status s = returned_pager_uses(reg, pager, known, uses); !s) return s;
    question = returned_pager_text(uses);
    return Status::ok();
}

}  // namespace qrv47::station
