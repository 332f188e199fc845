#include "cli/register_setup.h"

#include <sys/stat.h>

#include "image/capcode.h"
#include "station/register_location.h"

#ifndef QRV47_VERSION
#define QRV47_VERSION "unknown"
#endif

namespace qrv47::cli {

bool open_cli_register(const Args& a, bool rehearsal, CliOperator& op,
                       std::unique_ptr<reg::Register>& out) {
    out.reset();
    std::string location;
    if (Status s =
            station::find_register_location(a.station.register_location, location, !rehearsal);
        !s) {
        op.message(s.message(), Icon::Error);
        return false;
    }
    struct stat st {};
    if (rehearsal && !reg::is_postgres_location(location) && ::stat(location.c_str(), &st) != 0)
        return true;
    Status error;
    int released = 0;
    out = station::open_register(location, !rehearsal, error, &released);
    if (!out) {
        op.message(error.message(), Icon::Error);
        return false;
    }
    if (released > 0)
        op.info("Released " + std::to_string(released) +
                " capcode reservation(s) left by a stopped run on this station");
    op.verbose("register: " + out->describe());
    return true;
}

station::RecordContext cli_record_context(const station::LogContext& log) {
    return {"qrv47ctl", QRV47_VERSION, log};
}

bool confirm_capcodes_free(reg::Register& reg, const PagerImage& image, CliOperator& op) {
    for (int slot = 0; slot < kCapcodeSlots; ++slot) {
        if (!capcode_enabled(image, slot)) continue;
        const std::uint32_t value = read_capcode_value(image, slot);
        std::optional<reg::PagerRecord> earlier;
        if (Status s = reg.holder_of(value, earlier); !s) {
            op.message(s.message(), Icon::Error);
            return false;
        }
        if (earlier &&
            !op.ask_yes_no(station::earlier_pager_question(value, *earlier), Icon::Question)) {
            op.line("Nothing was written (--yes writes it).");
            return false;
        }
    }
    return true;
}

station::PagerOutcome pager_outcome(const editor::Editor& ed, const CliOperator& op,
                                    std::size_t shown_before, const std::string& mismatch) {
    std::vector<station::ShownText> shown;
    for (std::size_t i = shown_before; i < op.shown().size(); ++i)
        shown.push_back({op.shown()[i].text, op.shown()[i].question, op.shown()[i].answer});
    return station::classify_pager(ed.transfer.operation_failed, shown, op.status(), mismatch);
}

bool record_single_write(reg::Register& reg, const editor::Editor& ed,
                         station::LinkSession& session, CliOperator& op, std::size_t shown_before,
                         const std::string& mismatch) {
    const station::PagerOutcome result = pager_outcome(ed, op, shown_before, mismatch);
    station::PagerFacts facts;
    facts.time = std::time(nullptr);
    facts.image = ed.image;
    if (session.last_written()) facts.image = facts.written.emplace(*session.last_written());
    facts.identity = session.operations().last_identity();
    facts.detail = result.outcome;
    facts.message = result.message;
    facts.backup = session.last_backup();
    const station::LogContext log{ed.state.current_file, session.link_name(), session.port_name(),
                                  station::station_host(), station::station_user()};
    reg::PagerRecord record = station::make_record(facts, cli_record_context(log));
    if (Status s = reg.record(record, station::this_holder()); !s) {
        op.message(s.message(), Icon::Error);
        return false;
    }
    return true;
}

}  // namespace qrv47::cli
