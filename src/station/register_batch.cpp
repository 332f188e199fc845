#include "station/register_batch.h"

#include "image/capcode.h"
#include "register/sha256.h"
#include "station/fault_point.h"

namespace qrv47::station {

reg::PagerRecord make_record(const PagerFacts& f, const RecordContext& c) {
    reg::PagerRecord r;
    r.time = reg::utc_text(f.time);
    r.station = c.log.host;
    r.user = c.log.user;
    r.program = c.program;
    r.version = c.version;
    r.link = c.log.link;
    r.port = c.log.port;
    r.table = c.log.table;
    if (f.written) r.image_sha256 = reg::sha256_hex(f.written->data(), f.written->size());
    for (int s = 0; s < kCapcodeSlots; ++s) {
        r.capcodes[s].value = read_capcode_value(f.image, s);
        r.capcodes[s].enabled = capcode_enabled(f.image, s);
        r.capcodes[s].increased = s < 2 && f.increased[s];
    }
    r.identity = f.identity;
    r.outcome = f.interrupted      ? reg::kInterrupted
                : f.detail == "ok" ? reg::kVerified
                                   : reg::kFailed;
    r.detail = f.interrupted ? "interrupted" : f.detail;
    r.message = f.message;
    r.backup = f.backup;
    return r;
}

std::string skip_note(const reg::Taken& t) {
    const std::uint32_t last = t.capcode - 1;
    const std::string passed = t.skipped_from == last
                                   ? "capcode " + std::to_string(last) + " is"
                                   : "capcodes " + std::to_string(t.skipped_from) + "\u2013" +
                                         std::to_string(last) + " are";
    return passed + " already programmed; continuing at " + std::to_string(t.capcode);
}

std::string earlier_pager_question(std::uint32_t capcode, const reg::PagerRecord& earlier) {
    return "Capcode " + format_capcode(capcode) + " is already in a pager programmed on " +
           earlier.time.substr(0, 10) + " at station " + earlier.station + " (register record " +
           std::to_string(earlier.id) + ").\r\nWrite it into this pager too?";
}

BatchRecord log_record_of(const reg::PagerRecord& r, LogContext& context) {
    BatchRecord b;
    std::tm utc{};
    // The register keeps UTC; the log shows local time with its offset, as it always has.
    if (strptime(r.time.c_str(), "%Y-%m-%dT%H:%M:%SZ", &utc)) b.time = timegm(&utc);
    b.capcode1 = format_capcode(r.capcodes[0].value);
    b.capcode2 = format_capcode(r.capcodes[1].value);
    b.outcome = r.detail;
    b.backup = r.backup;
    b.message = r.message;
    context = {r.table, r.link, r.port, r.station, r.user};
    return b;
}

BatchRegister::BatchRegister(reg::Register& reg, reg::Holder holder, bool rehearsal,
                             std::array<bool, 2> increased)
    : reg_(reg), holder_(std::move(holder)), rehearsal_(rehearsal), increased_(increased) {}

BatchRegister::~BatchRegister() {
    (void)release();  // a batch torn down mid-way leaves nothing reserved
}

Status BatchRegister::take(PagerImage& image, std::vector<std::string>& notes) {
    if (!rehearsal_) fault_point("before-reserve");
    for (int slot = 0; slot < 2; ++slot) {
        if (!increased_[slot]) continue;
        const std::uint32_t wanted = read_capcode_value(image, slot);
        reg::Taken t;
        const Status s = rehearsal_ ? reg_.first_free(wanted, t)
                                    : reg_.reserve(wanted, holder_, std::time(nullptr), t);
        if (!s) return s;
        if (t.capcode > kMaxCapcode)
            return Status::error("no capcode is free from " + std::to_string(wanted) +
                                 " up to 2097151 in the register");
        if (!rehearsal_) held_.push_back(t.capcode);
        if (t.capcode != wanted) notes.push_back(skip_note(t));
        store_capcode(image, slot, t.capcode);
    }
    if (!rehearsal_) fault_point("after-reserve");
    return Status::ok();
}

Status BatchRegister::settle(reg::PagerRecord& record) {
    if (rehearsal_) return Status::ok();
    fault_point("after-verify");
    Status s = reg_.record(record, holder_);
    fault_point("after-record");
    const bool stored = record.id != 0;
    held_.clear();
    // A verified pager whose record was lost keeps its reservations: its capcodes are in a
    // pager, and only the time-out may free them.  Any other pager's go back.
    if (!stored && record.outcome != reg::kVerified) {
        for (const reg::CapcodeSlot& c : record.capcodes)
            if (c.increased) (void)reg_.release(c.value, holder_);
    }
    return s;
}

Status BatchRegister::release() {
    Status first;
    for (std::uint32_t c : held_)
        if (Status s = reg_.release(c, holder_); !s && first) first = s;
    held_.clear();
    return first;
}

}  // namespace qrv47::station
