#include "cli/register_setup.h"

#include "station/pager_register.h"
#include "station/register_location.h"
#include "station/settings_precedence.h"

#ifndef QRV47_VERSION
#define QRV47_VERSION "unknown"
#endif

namespace qrv47::cli {

bool open_cli_register(const Args& a, bool rehearsal, CliOperator& op,
                       std::unique_ptr<reg::Register>& out, bool lookup) {
    int released = 0;
    std::string location;
    if (Status s = station::open_station_register(a.station.register_location, {}, rehearsal, out,
                                                  released, &location);
        !s) {
        op.message(s.message(), Icon::Error);
        return false;
    }
    if (!out) {
        // Said, so that a mistyped location does not pass for a register that holds nothing.
        if (lookup) {
            op.message(station::absent_register_note(location), Icon::Error);
            return false;
        }
        op.info(station::absent_register_note(location));
        return true;
    }
    if (released > 0) op.info(station::released_note(released));
    op.verbose("register: " + out->describe());
    return true;
}

station::RecordContext cli_record_context(const station::LogContext& log) {
    return {"qrv47ctl", QRV47_VERSION, log};
}

bool confirm_capcodes_free(reg::Register& reg, const PagerImage& image, CliOperator& op) {
    std::vector<std::pair<std::uint32_t, reg::PagerRecord>> earlier;
    if (Status s = station::earlier_pagers(reg, image, earlier); !s) {
        op.message(s.message(), Icon::Error);
        return false;
    }
    for (const auto& [capcode, record] : earlier) {
        if (!op.ask_yes_no(station::earlier_pager_question(capcode, record), Icon::Question)) {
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
    const station::PagerFacts facts = station::facts_of(ed, session, result);
    const station::LogContext log{ed.state.current_file, session.link_name(), session.port_name(),
                                  station::station_name(session.options()),
                                  station::station_user()};
    reg::PagerRecord record = station::make_record(facts, cli_record_context(log));
    if (Status s = reg.record(record, station::this_holder()); !s) {
        op.message(s.message(), Icon::Error);
        return false;
    }
    return true;
}

}  // namespace qrv47::cli
