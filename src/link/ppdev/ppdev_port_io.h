#pragma once
// Port access on Linux through ppdev (/dev/parportN), so the program never needs root: the
// user only has to be in the group that owns the device nodes.
//
// open() finds the device for a legacy base address, claims the port (exclusively when no
// other driver such as lp is attached, shared otherwise) and remembers the data and control
// registers, which close() puts back before releasing the port.

#include <cstdint>
#include <string>

#include "link/port_io.h"
#include "link/ppdev/parport_lookup.h"

namespace qrv47 {

class PpdevPortIo : public PortIo {
  public:
    explicit PpdevPortIo(ParportPaths paths = {}) : paths_(std::move(paths)) {}
    ~PpdevPortIo() override;
    PpdevPortIo(const PpdevPortIo&) = delete;
    PpdevPortIo& operator=(const PpdevPortIo&) = delete;

    // Sends every base address to this device node instead of looking it up.  Parallel cards
    // on PCI sit at addresses the probe never tries; naming their /dev/parportN reaches them.
    void use_device(std::string device_path) { device_override_ = std::move(device_path); }

    PortOpenResult open(std::uint16_t base) override;
    Status close() override;
    bool is_open() const override { return fd_ >= 0; }
    Status write(std::uint16_t address, std::uint8_t value) override;
    Status read(std::uint16_t address, std::uint8_t& value) override;

    // The device node of the open port, for messages.
    const std::string& device() const { return device_; }

  private:
    PortOpenResult claim(const std::string& device);
    Status ioctl_byte(unsigned long request, const char* name, std::uint8_t& value);

    ParportPaths paths_;
    std::string device_override_;
    std::string device_;
    int fd_ = -1;
    std::uint16_t base_ = 0;
    std::uint8_t saved_data_ = 0;
    std::uint8_t saved_control_ = 0;
};

}  // namespace qrv47
