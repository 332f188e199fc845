/*
 * Builds the programmer link a front end uses, real or simulated and over the parallel port or
 * USB, probes for the board, and hands the editor a ProgrammingOperations over it. pump and
 * connection_check do nothing until start has built a backend; finish afterwards saves a simulated
 * pager's memory. Every transfer passes at_gate before its first byte. A rehearsal stops there,
 * and a write is preceded, in order, by the optional backup, the pager check and the register's
 * write claim, any of which can stop it. The destructor takes the operations back from the editor.
 */
#include "station/link_session.h"

#include "image/addresses.h"
#include "image/capcode.h"
#include "station/lpt_backend.h"
#include "station/pager_backup.h"
#include "station/simulated_memory.h"
#include "station/usb_backend.h"

namespace qrv47::station {

LinkSession::LinkSession(editor::Editor& ed, Operator& op, LinkOptions options, LineSink trace)
    : ed_(ed), op_(op), options_(std::move(options)), trace_(std::move(trace)) {}

LinkSession::~LinkSession() {
    // The editor is cleared before the members are destroyed, so it never holds a pointer to the
    // destroyed operations_.
    ed_.set_programming(nullptr);
}

void LinkSession::pump() {
    if (backend_) backend_->pump();
}

const sim::PagerMemory* LinkSession::simulated_memory() const {
    return backend_ ? backend_->simulated_memory() : nullptr;
}

bool LinkSession::start() {
    // The link's own questions and messages go through the editor's dialog operator; the session's
    // own reports go to op_.
    Operator& link_op = ed_.dialog_operator();
    if (options_.simulate) {
        sim::PagerMemory memory;
        // A load failure ends start with no backend and no operations built.
        if (Status s = load_simulated_memory(options_.memfile, memory); !s) {
            op_.message("The simulated pager's memory cannot be loaded: " + s.message(),
                        Icon::Error);
            return false;
        }
        if (options_.link == LinkType::Lpt) {
            backend_ = LptBackend::simulated(link_op, ed_.transfer, memory);
        } else {
            Status error;
            backend_ = UsbBackend::simulated(link_op, memory, error);
            if (!backend_) {
                op_.message(error.message(), Icon::Error);
                return false;
            }
        }
    } else if (options_.link == LinkType::Lpt) {
        backend_ = LptBackend::real(link_op, ed_.transfer, options_.port);
    } else {
        backend_ = UsbBackend::real(link_op, options_.port);
    }
    // Paced reads are set on whatever USB link the backend exposes.
    if (UsbLink* usb = backend_->usb()) usb->set_paced_reads(options_.paced_reads);
    if (options_.trace && trace_) backend_->trace(trace_);
    if (verbose_)
        for (const std::string& port : backend_->candidates()) verbose_("trying " + port);
    // A failed probe still leaves the backend in place. start goes on to build the operations and
    // reports the failure only in its return value.
    const bool answered = backend_->probe();
    if (!answered) {
        if (verbose_) verbose_("no board answered");
        if (const std::string why = backend_->diagnosis(); !why.empty())
            op_.message(why, Icon::Error);
    } else if (verbose_) {
        verbose_("board answered on " + port_name());
    }
    // A board that did not answer may be plugged in later: the window keeps its Pager
    // commands, which then report what the link finds.
    operations_ = std::make_unique<ProgrammingOperations>(options_.link, ed_.programming_host(),
                                                          link_op, ed_.transfer, backend_->lpt(),
                                                          backend_->usb(), backend_->usb_state());
    operations_->set_check_asker(check_asker_);
    // Every transfer the operations make calls at_gate first; a false from it stops the transfer
    // before any byte moves.
    operations_->set_before_transfer(
        [this](TransferGate gate, const PagerImage& image) { return at_gate(gate, image); });
    ed_.set_programming(operations_.get());
    return answered;
}

void LinkSession::set_check_asker(CheckAsker asker) {
    check_asker_ = std::move(asker);
    if (operations_) operations_->set_check_asker(check_asker_);
}

void LinkSession::connection_check() {
    if (backend_ && backend_->usb()) backend_->usb()->UsbConnectionCheck();
}

bool LinkSession::at_gate(TransferGate gate, const PagerImage& image) {
    // A rehearsal records the gate and the image, then refuses at the first gate, read or write
    // alike, so nothing moves.
    if (dry_run_) {
        dry_run_stop_ = gate;
        dry_run_image_ = image;
        return false;
    }
    // Read gates pass untouched; the steps below guard only a write.
    if (gate != TransferGate::Write) return true;
    PagerImage pager{};
    const bool backed_up = !options_.backup_dir.empty();
    // The backup's full read also feeds the pager check, which then needs no second read of the
    // capcode slots.
    if (backed_up && !back_up_pager(pager, image)) return false;
    if (!check_pager(backed_up ? &pager : nullptr)) return false;
    // The image as it will be sent is what both the claim and last_written_ receive.
    const PagerImage bytes = pager_bytes(image);
    // The pager's capcodes are taken, durably, before a byte can reach it.
    if (write_claim_) {
        if (Status s = write_claim_(bytes); !s) {
            op_.message(s.message() + "; nothing was written.", Icon::Error);
            return false;
        }
    }
    // Set only after every check and the claim have passed.
    last_written_ = bytes;
    return true;
}

bool LinkSession::check_pager(const PagerImage* backed_up) {
    // A simulated pager is the same one for every write of a run (a batch "reseats" it): it
    // proves nothing about a pager coming back, as a read of it settles nothing.
    if (!pager_check_ || options_.simulate) return true;
    // The backup has read the whole pager already; otherwise its capcode slots alone.
    PagerImage pager{};
    if (backed_up) {
        pager = *backed_up;
    } else {
        if (verbose_) verbose_("reading the pager's capcodes");
        // The span runs from the first capcode slot's first byte to the last byte of the last
        // slot, covering all kCapcodeSlots slots in one read.
        const int first = capcode_address(0);
        const int last = capcode_address(kCapcodeSlots - 1) + addr::kCapcodeSlotSize - 1;
        if (!operations_->read_raw(pager, first, last)) {
            op_.message("The pager's capcodes could not be read; nothing was written.",
                        Icon::Error);
            return false;
        }
    }
    if (pager_check_(pager)) return true;
    // The flag tells the caller that this refusal was the check's own, unlike a failed read, which
    // only messages the operator.
    stopped_by_check_ = true;
    return false;
}

bool LinkSession::back_up_pager(PagerImage& pager, const PagerImage& written) {
    if (verbose_) verbose_("reading the pager for its backup");
    // The whole image, bytes 0 through kImageSize - 1.
    if (!operations_->read_raw(pager, 0, static_cast<int>(kImageSize) - 1)) {
        op_.message("The pager could not be read for its backup; nothing was written.",
                    Icon::Error);
        return false;
    }
    // Also given the image about to be written and the board's name. It sets last_backup_ to the
    // saved file's name, which the verbose line prints.
    if (Status s =
            save_pager_backup(options_.backup_dir, pager, written, last_backup_, options_.board);
        !s) {
        op_.message("The pager could not be backed up (" + s.message() + "); nothing was written.",
                    Icon::Error);
        return false;
    }
    if (verbose_) verbose_("backup saved as " + last_backup_);
    return true;
}

std::string LinkSession::port_name() const {
    return backend_ ? backend_->port_name() : "";
}

std::string LinkSession::link_name() const {
    // A simulated USB link gives "usb-simulated"; any link that is not USB is named "lpt".
    return std::string(options_.link == LinkType::Usb ? "usb" : "lpt") +
           (options_.simulate ? "-simulated" : "");
}

bool LinkSession::finish() {
    const sim::PagerMemory* memory = simulated_memory();
    // Real hardware has no memory to save, so finish succeeds at once.
    if (!memory) return true;
    if (Status s = save_simulated_memory(options_.memfile, *memory); !s) {
        op_.message("The simulated pager's memory cannot be saved: " + s.message(), Icon::Error);
        return false;
    }
    return true;
}

}  // namespace qrv47::station
