#pragma once
// The simulated printer port with the programmer adapter on it.
//
// The adapter is passive and inverts both lines: data bit 0 set pulls the EEPROM's clock low,
// data bit 1 set pulls its data line low, and status bit 3 reads 1 while the data line is low.
// Data bits 2-7 go nowhere.  The pager seated in the adapter is a TwoWireEeprom.
//
// Each candidate base address can hold the adapter, an empty port (status bit 3 reads 1), no
// port at all, or a port that cannot be opened.  Every register access is logged so tests can
// compare the exact sequence with the one the bus is meant to produce.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "link/clock.h"
#include "link/port_io.h"
#include "sim/eeprom/two_wire_eeprom.h"
#include "sim/pager_memory.h"

namespace qrv47::sim {

class SimLptPort : public PortIo {
  public:
    enum class Socket {
        kAdapter,  // the programmer adapter is plugged in here
        kEmpty,    // a port with nothing on it
        kAbsent,   // no port at this address
        kRefused,  // a port the user may not open
    };

    struct Access {
        enum class Kind { kWriteData, kReadData, kReadStatus };
        Kind kind;
        std::uint16_t address;
        std::uint8_t value;
        friend bool operator==(const Access& a, const Access& b) {
            return a.kind == b.kind && a.address == b.address && a.value == b.value;
        }
    };

    // Status bits other than bit 3, as a port with the adapter shows them.  Not all zero, so
    // a bus that looks at more than bit 3 gets caught.
    static constexpr std::uint8_t kOtherStatusBits = 0x77;

    // The adapter at 0x378, no ports at 0x278 and 0x3BC, no pager seated.
    explicit SimLptPort(Clock& clock);

    void set_socket(std::uint16_t base, Socket socket) { sockets_[base] = socket; }
    Socket socket(std::uint16_t base) const;

    // Seats a pager in the adapter (replacing any), or takes it out.
    TwoWireEeprom& seat_pager(PagerMemory memory);
    void remove_pager();
    TwoWireEeprom* pager() { return pager_ ? &*pager_ : nullptr; }

    PortOpenResult open(std::uint16_t base) override;
    Status close() override;
    bool is_open() const override { return open_base_.has_value(); }
    Status write(std::uint16_t address, std::uint8_t value) override;
    Status read(std::uint16_t address, std::uint8_t& value) override;

    // When set, this many more register accesses succeed; every later one fails, as if the
    // port had vanished.
    std::optional<int> accesses_until_failure;

    // Logging every access costs time the benchmark does not want to measure.
    bool record_accesses = true;
    std::vector<Access> accesses;
    std::vector<std::uint16_t> opened;  // bases in the order they were opened
    int closes = 0;

    // The data-register values written since the log was last cleared.
    std::vector<std::uint8_t> data_writes() const;
    // The adapter's latch: the data register as last written.
    std::uint8_t data_latch() const { return latch_; }

  private:
    bool adapter_open() const;
    void note(Access::Kind kind, std::uint16_t address, std::uint8_t value);
    Status check_access(std::uint16_t address);

    Clock& clock_;
    std::map<std::uint16_t, Socket> sockets_;
    std::optional<TwoWireEeprom> pager_;
    std::optional<std::uint16_t> open_base_;
    std::uint8_t latch_ = 0xFC;
};

}  // namespace qrv47::sim
