#include "cli/register_setup.h"

#include <ctime>

#include "editor/product_texts.h"
#include "image/capcode.h"
#include "station/batch_log.h"
#include "station/pager_register.h"
#include "station/register_location.h"
#include "station/returned_pager.h"
#include "station/settings_precedence.h"

namespace qrv47::cli {

namespace {

// `stand_in`: a rehearsal without a register works on an empty one kept in memory, so that its
// own pagers' capcodes are taken as the real run's would be.
bool open_register(const Args& a, bool rehearsal, CliOperator& op,
                   std::unique_ptr<reg::Register>& out, bool lookup, bool stand_in) {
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
        if (!rehearsal || !stand_in) return true;
        op.info(station::absent_register_note(location));
        Status error;
        out = reg::Register::open(":memory:", error);
        if (!out) {
            op.message(error.message(), Icon::Error);
            return false;
        }
        return true;
    }
    if (released > 0) op.info(station::released_note(released));
    op.verbose("register: " + out->describe());
    return true;
}

}  // namespace

bool open_cli_register(const Args& a, bool rehearsal, CliOperator& op,
                       std::unique_ptr<reg::Register>& out, bool lookup) {
    return open_register(a, rehearsal, op, out, lookup, /*stand_in=*/true);
}

void settle_by_reading(const Args& a, const PagerImage& image, CliOperator& op) {
    std::unique_ptr<reg::Register> reg;
    if (!open_register(a, /*rehearsal=*/true, op, reg, false, /*stand_in=*/false) || !reg) return;
    for (const reg::CapcodeSlot& slot : station::capcode_slots(image, {false, false})) {
        if (!slot.enabled) continue;
        std::optional<reg::Reservation> row;
        if (Status s = reg->row_of(slot.value, row); !s) {
            op.message(s.message(), Icon::Error);
            return;
        }
        if (!row || row->state != reg::kInDoubt) continue;
        const reg::Settlement settled{slot.value,
                                      true,
                                      reg::utc_text(std::time(nullptr)),
                                      station::station_user(),
                                      station::station_host(),
                                      "read back from a pager by qrv47ctl read",
                                      // The pager in hand holds it: taken is the truth,
                                      // whoever else still holds the row.
                                      /*forced=*/true};
        if (Status s = reg->settle(settled); !s) {
            op.message(s.message(), Icon::Error);
            return;
        }
        op.info("Capcode " + format_capcode(slot.value) +
                " was in doubt in the register; this pager holds it: settled as programmed");
    }
}

station::RecordContext cli_record_context(const station::LogContext& log) {
    return {"qrv47ctl", editor::program_version(), log};
}

bool confirm_capcodes_free(reg::Register& reg, const PagerImage& image, CliOperator& op,
                           std::vector<std::uint32_t>& accepted) {
    accepted.clear();
    std::vector<station::EarlierUse> earlier;
    if (Status s = station::single_write_questions(reg, image, earlier); !s) {
        op.message(s.message(), Icon::Error);
        return false;
    }
    for (const station::EarlierUse& e : earlier) {
        // A script's --yes is meant for its files: one capcode in two pagers takes a person's
        // Yes, or the shop's word that it is shared (a group capcode), never a script's.
        if (op.yes_preset()) {
            const std::string c = std::to_string(e.capcode);
            op.message(e.question.substr(0, e.question.find("\r\n")) +
                           " --yes does not write it into another pager: " +
                           (e.in_doubt ? "settle it first (qrv47ctl register settle " + c +
                                             " programmed|not-programmed)"
                                       : "a capcode meant for several pagers is declared a group "
                                         "capcode first (qrv47ctl register group add " +
                                             c + ")") +
                           ", or answer the question at a terminal. Nothing was written.",
                       Icon::Error);
            return false;
        }
        if (!op.ask_yes_no(e.question, Icon::Question)) {
            op.line("Nothing was written (--yes writes it).");
            return false;
        }
        accepted.push_back(e.capcode);
    }
    return true;
}

void claim_before_write(station::LinkSession& session, reg::Register& reg,
                        const std::vector<std::uint32_t>& accepted) {
    session.set_write_claim([&reg, accepted](const PagerImage& image) {
        std::vector<std::uint32_t> individual;
        if (Status s = reg.individual(station::capcode_slots(image, {false, false}), individual);
            !s)
            return s;
        return reg.begin_writing(individual, station::this_holder(), accepted);
    });
}

void check_returned_pager(station::LinkSession& session, reg::Register& reg, CliOperator& op,
                          std::vector<std::uint32_t> known) {
    session.set_pager_check([&reg, &op, known](const PagerImage& pager) {
        std::string question;
        if (Status s = station::returned_pager_question(reg, pager, known, question); !s) {
            op.message(s.message() + "; nothing was written.", Icon::Error);
            return false;
        }
        if (question.empty() || op.ask_yes_no(question, Icon::Question)) return true;
        op.line("Nothing was written over that pager (--yes writes over it).");
        return false;
    });
}

station::PagerOutcome pager_outcome(const editor::Editor& ed, const station::LinkSession& session,
                                    const CliOperator& op, std::size_t shown_before,
                                    const std::string& mismatch) {
    std::vector<station::ShownText> shown;
    for (std::size_t i = shown_before; i < op.shown().size(); ++i)
        shown.push_back({op.shown()[i].text, op.shown()[i].question, op.shown()[i].answer});
    return station::classify_pager(ed.transfer.operation_failed, session.operations().last_facts(),
                                   shown, session.stopped_by_check(), mismatch);
}

bool record_single_write(reg::Register& reg, const editor::Editor& ed,
                         station::LinkSession& session, CliOperator& op, std::size_t shown_before,
                         const std::string& mismatch, const std::vector<std::uint32_t>& accepted,
                         reg::PagerRecord* stored, const station::Replacement* replacing) {
    const station::PagerOutcome result = pager_outcome(ed, session, op, shown_before, mismatch);
    const station::PagerFacts facts = station::facts_of(ed, session, result);
    const station::LogContext log{ed.state.current_file, session.link_name(), session.port_name(),
                                  station::station_name(session.options()),
                                  station::station_user()};
    reg::PagerRecord record = station::make_record(facts, cli_record_context(log));
    if (replacing) station::carry_over(*replacing, record);
    if (Status s = reg.record(record, station::this_holder(), accepted); !s) {
        op.message(s.message(), Icon::Error);
        return false;
    }
    if (stored) *stored = record;
    return true;
}

bool plan_cli_replacement(const Args& a, reg::Register* reg, CliOperator& op, editor::Editor& ed,
                          std::optional<station::Replacement>& out) {
    out.reset();
    station::Replacement plan;
    const Status s = reg ? station::plan_replacement(*reg, *a.replace, a.query.reason, plan)
                         : Status::error("No verified pager in the register holds capcode " +
                                         format_capcode(*a.replace));
    if (!s) {
        op.message(s.message() + "; nothing was written.", Icon::Error);
        return false;
    }
    station::apply_replacement(plan, ed.image);
    ed.read_capcode();
    op.info("Replacing the pager of register record " + std::to_string(plan.old.id) +
            ": capcode 1 " + format_capcode(plan.old.capcodes[0].value) + ", capcode 2 " +
            format_capcode(plan.old.capcodes[1].value));
    out = plan;
    return true;
}

bool finish_cli_replacement(reg::Register& reg, const station::Replacement& plan,
                            const reg::PagerRecord& written, CliOperator& op) {
    bool done = false;
    if (Status s = station::finish_replacement(reg, plan, written, done); !s) {
        op.message(s.message(), Icon::Error);
        return false;
    }
    if (done)
        op.info(station::replaced_note(plan, written));
    else
        op.message(station::not_replaced_note(plan), Icon::Warning);
    return true;
}

}  // namespace qrv47::cli
