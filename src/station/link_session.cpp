#include "station/link_session.h"

#include "station/lpt_backend.h"
#include "station/simulated_memory.h"
#include "station/usb_backend.h"

namespace qrv47::station {

LinkSession::LinkSession(editor::Editor& ed, Operator& op, LinkOptions options, LineSink trace)
    : ed_(ed), op_(op), options_(std::move(options)), trace_(std::move(trace)) {}

LinkSession::~LinkSession() {
    ed_.set_programming(nullptr);
}

void LinkSession::pump() {
    if (backend_) backend_->pump();
}

const sim::PagerMemory* LinkSession::simulated_memory() const {
    return backend_ ? backend_->simulated_memory() : nullptr;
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
    if (options_.trace && trace_) backend_->trace(trace_);
    if (!backend_->probe()) return false;

    operations_ = std::make_unique<ProgrammingOperations>(options_.link, ed_.programming_host(),
                                                          link_op, ed_.transfer, backend_->lpt(),
                                                          backend_->usb(), backend_->usb_state());
    ed_.set_programming(operations_.get());
    return true;
}

bool LinkSession::finish() {
    const sim::PagerMemory* memory = simulated_memory();
    if (!memory) return true;
    if (Status s = save_simulated_memory(options_.memfile, *memory); !s) {
        op_.message("The simulated pager's memory cannot be saved: " + s.message(), Icon::Error);
        return false;
    }
    return true;
}

}  // namespace qrv47::station
