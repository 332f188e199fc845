#include "sim/eeprom/two_wire_eeprom.h"

#include <utility>

namespace qrv47::sim {

namespace {
constexpr int kAddressMask = PagerMemory::kSize - 1;  // the counter rolls over at 0x7FF
constexpr std::uint8_t kDeviceCode = 0xA0;
constexpr std::uint8_t kDeviceCodeMask = 0xF0;
}  // namespace

TwoWireEeprom::TwoWireEeprom(Clock& clock, PagerMemory memory)
    : clock_(clock), memory_(std::move(memory)) {}

void TwoWireEeprom::drive(bool scl, bool sda) {
    const bool scl_changes = scl != scl_;
    const bool sda_changes = sda != master_sda_;
    if (scl_changes && sda_changes) ++log.simultaneous_line_changes;
    if (scl_changes && scl) {
        drive_sda(sda);
        drive_scl(scl);
    } else {
        drive_scl(scl);
        drive_sda(sda);
    }
}

void TwoWireEeprom::drive_sda(bool level) {
    const bool before = sda_line();
    master_sda_ = level;
    const bool after = sda_line();
    if (scl_ && before != after) {
        if (after)
            on_stop();
        else
            on_start();
    }
}

void TwoWireEeprom::drive_scl(bool level) {
    if (level == scl_) return;
    scl_ = level;
    if (level)
        on_clock_rise();
    else
        on_clock_fall();
}

bool TwoWireEeprom::busy() {
    if (!cycle_running_) return false;
    std::uint64_t elapsed_ns;
    if (cycle_on_counter_) {
        const std::uint64_t f = clock_.counter_frequency();
        const std::uint64_t counts = clock_.counter() - cycle_start_;
        // Split so the product cannot overflow for any realistic frequency.  A counter that
        // has vanished since the cycle began cannot time it: let the cycle end.
        elapsed_ns =
            f == 0 ? write_cycle_ns : counts / f * 1'000'000'000u + counts % f * 1'000'000'000u / f;
    } else {
        const std::uint32_t since = static_cast<std::uint32_t>(cycle_start_);
        elapsed_ns = std::uint64_t{static_cast<std::uint32_t>(clock_.millis() - since)} * 1'000'000;
    }
    if (elapsed_ns >= write_cycle_ns) cycle_running_ = false;
    return cycle_running_;
}

void TwoWireEeprom::start_write_cycle() {
    // The page is committed at once: nothing can read it before the cycle ends, because the
    // device refuses its select byte until then.
    for (int i = 0; i < kPageSize; ++i)
        if (page_loaded_[i]) memory_.write(page_base_ + i, page_[i]);
    ++log.write_cycles;
    cycle_running_ = true;
    cycle_on_counter_ = clock_.counter_frequency() != 0;
    cycle_start_ = cycle_on_counter_ ? clock_.counter() : clock_.millis();
}

void TwoWireEeprom::drop_page() {
    for (bool& loaded : page_loaded_) loaded = false;
    page_count_ = 0;
}

void TwoWireEeprom::on_start() {
    ++log.starts;
    // A START in the middle of a write abandons it; a random read's dummy write has loaded
    // nothing, so nothing is lost there.
    drop_page();
    phase_ = Phase::kSelect;
    bit_ = 0;
    shift_ = 0;
    ack_slot_ = false;
    out_ = true;
}

void TwoWireEeprom::on_stop() {
    ++log.stops;
    // Only a STOP after whole, acknowledged data bytes starts the write cycle.  The clock
    // pulse that carries the STOP has already been counted as the first bit of a next byte.
    if (phase_ == Phase::kWriteData && page_count_ > 0 && bit_ <= 1 && !ack_slot_)
        start_write_cycle();
    drop_page();
    phase_ = Phase::kIdle;
    ack_slot_ = false;
    out_ = true;
}

void TwoWireEeprom::on_clock_rise() {
    switch (phase_) {
        case Phase::kIdle:
            break;
        case Phase::kSelect:
        case Phase::kWordAddress:
        case Phase::kWriteData:
            if (!ack_slot_ && bit_ < 8) {
                shift_ = static_cast<std::uint8_t>((shift_ << 1) | (sda_line() ? 1 : 0));
                ++bit_;
            }
            break;
        case Phase::kReadData:
            if (ack_slot_) master_acked_ = !sda_line();
            break;
    }
}

void TwoWireEeprom::on_clock_fall() {
    switch (phase_) {
        case Phase::kIdle:
            break;
        case Phase::kSelect:
        case Phase::kWordAddress:
        case Phase::kWriteData:
            if (ack_slot_) {
                // End of the acknowledge clock: let go of the line and move on.
                ack_slot_ = false;
                out_ = true;
                bit_ = 0;
                shift_ = 0;
                phase_ = next_phase_;
                if (phase_ == Phase::kReadData) load_read_byte();
            } else if (bit_ == 8) {
                const bool ack = accept_byte(shift_);
                log.received.push_back({shift_, ack});
                if (!ack) next_phase_ = Phase::kIdle;
                ack_slot_ = true;
                out_ = !ack;
            }
            break;
        case Phase::kReadData:
            if (ack_slot_) {
                ack_slot_ = false;
                if (master_acked_) {
                    address_ = (address_ + 1) & kAddressMask;
                    load_read_byte();
                } else {
                    // Not acknowledged: the master has had enough; wait for STOP or START.
                    out_ = true;
                    phase_ = Phase::kIdle;
                }
            } else {
                ++bit_;
                if (bit_ == 8) {
                    out_ = true;  // the master answers in the ninth clock
                    ack_slot_ = true;
                } else {
                    out_ = ((read_byte_ >> (7 - bit_)) & 1) != 0;
                }
            }
            break;
    }
}

void TwoWireEeprom::load_read_byte() {
    read_byte_ = memory_.read(address_);
    if (faults.flip_read_at && *faults.flip_read_at == address_) read_byte_ ^= faults.flip_mask;
    log.sent.push_back(read_byte_);
    bit_ = 0;
    out_ = (read_byte_ & 0x80) != 0;
}

bool TwoWireEeprom::accept_byte(std::uint8_t byte) {
    switch (phase_) {
        case Phase::kSelect: {
            log.selects.push_back(byte);
            if ((byte & kDeviceCodeMask) != kDeviceCode) return false;  // someone else's
            ++selects_seen_;
            if (faults.never_ack || selects_seen_ < faults.ack_from_select) return false;
            if (faults.ack_until_select && selects_seen_ > *faults.ack_until_select) return false;
            if (busy()) {
                ++log.busy_refusals;
                return false;
            }
            const int block = (byte >> 1) & 0x7;
            address_ = (block << 8) | (address_ & 0xFF);
            next_phase_ = (byte & 1) ? Phase::kReadData : Phase::kWordAddress;
            return true;
        }
        case Phase::kWordAddress:
            address_ = (address_ & 0x700) | byte;
            page_base_ = address_ & ~(kPageSize - 1);
            next_phase_ = Phase::kWriteData;
            return true;
        case Phase::kWriteData: {
            if (faults.nack_write_at && *faults.nack_write_at == address_) {
                drop_page();
                return false;
            }
            const int offset = address_ & (kPageSize - 1);
            page_[offset] = byte;
            if (!page_loaded_[offset]) ++page_count_;
            page_loaded_[offset] = true;
            // The counter wraps inside the page: a 17th byte overwrites the first.
            address_ = page_base_ | ((offset + 1) & (kPageSize - 1));
            next_phase_ = Phase::kWriteData;
            return true;
        }
        case Phase::kIdle:
        case Phase::kReadData:
            break;
    }
    return false;
}

}  // namespace qrv47::sim
