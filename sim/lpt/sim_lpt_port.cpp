/*
 * Simulates a parallel port with a two-wire adapter. A table of sockets per base address decides
 * what open finds. The data register latches each write and, through the inverting adapter, drives
 * the seated EEPROM's clock and data pins, while the status register reports the data line. Every
 * register access first passes check_access, which needs an open port, may count down to an
 * injected failure, and allows only base and base+1.
 */
#include "sim/lpt/sim_lpt_port.h"

#include <utility>

namespace qrv47::sim {

namespace {
constexpr std::uint8_t kClockBit = 0x01;
constexpr std::uint8_t kDataBit = 0x02;
constexpr std::uint8_t kLineLowStatusBit = 0x08;
}  // namespace

// Only 0x378 carries the adapter; the other two standard bases are absent, and socket() reports
// any base not in the map as absent too.
SimLptPort::SimLptPort(Clock& clock) : clock_(clock) {
    sockets_[0x378] = Socket::kAdapter;
    sockets_[0x278] = Socket::kAbsent;
    sockets_[0x3BC] = Socket::kAbsent;
}

SimLptPort::Socket SimLptPort::socket(std::uint16_t base) const {
    const auto it = sockets_.find(base);
    return it == sockets_.end() ? Socket::kAbsent : it->second;
}

TwoWireEeprom& SimLptPort::seat_pager(PagerMemory memory) {
    // emplace replaces any pager already seated, discarding its memory, faults and log.
    pager_.emplace(clock_, std::move(memory));
    // The new pager's pins take whatever the adapter is driving at that moment.
    pager_->drive((latch_ & kClockBit) == 0, (latch_ & kDataBit) == 0);
    return *pager_;
}

void SimLptPort::remove_pager() {
    pager_.reset();
}

PortOpenResult SimLptPort::open(std::uint16_t base) {
    // Opening again closes the previous base first, and that close counts in closes.
    if (is_open()) (void)close();  // the simulated close cannot fail
    switch (socket(base)) {
        case Socket::kAbsent:
            return PortOpenResult::no_port("no parallel port at " + port_address_text(base));
        case Socket::kRefused:
            return PortOpenResult::refused("permission denied on the port at " +
                                           port_address_text(base));
        case Socket::kAdapter:
        // An empty socket opens like the adapter, but adapter_open() stays false, so writes only
        // latch and status reads show the line low.
        case Socket::kEmpty:
            break;
    }
    open_base_ = base;
    opened.push_back(base);
    return PortOpenResult::opened();
}

Status SimLptPort::close() {
    // closes counts only closes of a port that was open.
    if (open_base_) ++closes;
    open_base_.reset();
    return Status::ok();
}

bool SimLptPort::adapter_open() const {
    return open_base_ && socket(*open_base_) == Socket::kAdapter;
}

void SimLptPort::note(Access::Kind kind, std::uint16_t address, std::uint8_t value) {
    if (record_accesses) accesses.push_back({kind, address, value});
}

Status SimLptPort::check_access(std::uint16_t address) {
    if (!open_base_) return Status::error("the parallel port is not open");
    // Once the countdown reaches zero, every later access fails until accesses_until_failure is
    // changed.
    if (accesses_until_failure) {
        if (*accesses_until_failure <= 0)
            return Status::error("the port at " + port_address_text(*open_base_) +
                                 " stopped answering");
        --*accesses_until_failure;
    }
    // Only the data register (base) and the status register (base+1) exist; for 0x378 these are
    // 0x378 and 0x379.
    if (address != *open_base_ && address != *open_base_ + 1)
        return Status::error(port_address_text(address) + " is not a register of the port at " +
                             port_address_text(*open_base_));
    return Status::ok();
}

Status SimLptPort::write(std::uint16_t address, std::uint8_t value) {
    if (Status ok = check_access(address); !ok) return ok;
    if (address != *open_base_)
        return Status::error("the status register " + port_address_text(address) +
                             " cannot be written");
    latch_ = value;
    note(Access::Kind::kWriteData, address, value);
    if (adapter_open() && pager_) {
        // The adapter inverts: a set bit pulls the line low.
        pager_->drive((value & kClockBit) == 0, (value & kDataBit) == 0);
    }
    return Status::ok();
}

Status SimLptPort::read(std::uint16_t address, std::uint8_t& value) {
    if (Status ok = check_access(address); !ok) return ok;
    if (address == *open_base_) {
        value = latch_;
        note(Access::Kind::kReadData, address, value);
        return Status::ok();
    }
    bool line_low;
    if (adapter_open()) {
        // Without a pager the pull-up keeps the released line high.
        const bool master_releases = (latch_ & kDataBit) == 0;
        // The line is high only when both sides release it. Latch 0x02 sets the data bit, pulls
        // the line low and yields status bit 0x08; latch 0x00 with the pager releasing gives
        // kOtherStatusBits alone.
        line_low = !(master_releases && (!pager_ || pager_->sda_out()));
    } else {
        line_low = true;  // what an empty port shows on that pin
    }
    value = static_cast<std::uint8_t>(kOtherStatusBits | (line_low ? kLineLowStatusBit : 0));
    note(Access::Kind::kReadStatus, address, value);
    return Status::ok();
}

// Returns data-register values in write order, drawn from accesses, so it is empty unless
// record_accesses was on.
std::vector<std::uint8_t> SimLptPort::data_writes() const {
    std::vector<std::uint8_t> out;
    for (const Access& a : accesses)
        if (a.kind == Access::Kind::kWriteData) out.push_back(a.value);
    return out;
}

}  // namespace qrv47::sim
