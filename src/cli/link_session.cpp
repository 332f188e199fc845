/*
 * Builds the link one run programs through: either a simulated pager, loaded from a file or
 * factory-fresh, or a real LPT or USB backend. It then probes that link and hands the editor
 * operations built on it. start must return true before operations() is used, since operations_
 * stays null until then. finish writes a simulated memory back. The destructor detaches the editor
 * and the operator's pump, so neither keeps pointers into the backend being destroyed.
 */
#include "cli/link_session.h"

#include <sys/stat.h>

#include "cli/lpt_backend.h"
#include "cli/usb_backend.h"
#include "image/default_tables.h"

namespace qrv47::cli {

Status load_simulated_memory(const std::string& memfile, sim::PagerMemory& memory) {
    struct stat st {};
    // A missing file is not an error: it gives a fresh pager, while a file that exists but fails
    // to load returns load's status.
    if (memfile.empty() || ::stat(memfile.c_str(), &st) != 0) {
        memory = sim::PagerMemory::factory(assemble_default_image(default_tables()));
        return Status::ok();
    }
    return memory.load(memfile);
}

LinkSession::LinkSession(editor::Editor& ed, CliOperator& op, LinkOptions options)
    : ed_(ed), op_(op), options_(std::move(options)) {}

LinkSession::~LinkSession() {
    ed_.set_programming(nullptr);
    op_.on_pump = nullptr;
}

bool LinkSession::start() {
    Operator& link_op = ed_.dialog_operator();
    if (options_.simulate) {
        sim::PagerMemory memory;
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
    LinkBackend* backend = backend_.get();
    // Captures the raw backend pointer, so the pump lambda is valid only while backend_ lives.
    op_.on_pump = [backend] { backend->pump(); };
    if (options_.trace) backend_->trace(op_);
    if (!backend_->probe()) return false;

    operations_ = std::make_unique<ProgrammingOperations>(options_.link, ed_.programming_host(),
                                                          link_op, ed_.transfer, backend_->lpt(),
                                                          backend_->usb(), backend_->usb_state());
    ed_.set_programming(operations_.get());
    return true;
}

bool LinkSession::finish() {
    // There is nothing to keep without a backend or a memfile, and a real backend has no simulated
    // memory; both count as success.
    if (!backend_ || options_.memfile.empty()) return true;
    const sim::PagerMemory* memory = backend_->simulated_memory();
    if (!memory) return true;
    if (Status s = memory->save(options_.memfile); !s) {
        op_.message("The simulated pager's memory cannot be saved: " + s.message(), Icon::Error);
        return false;
    }
    return true;
}

}  // namespace qrv47::cli
