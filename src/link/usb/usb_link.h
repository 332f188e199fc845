#pragma once
// The USB programmer link: finds the programmer board among the PC's serial ports, writes
// and reads pager memory through it in framed, checksummed blocks, and watches whether the
// board stays connected.
//
// The port is open only during a probe or a transfer.  Every operation tells the operator
// about its own failures ("Write error!", "Read Time Out!", "Read error!") and returns only
// success or failure.  Waits and time-outs run on the link's clock and keep the window alive
// by pumping its events; a tick of the connection timer may therefore run in the middle of a
// transfer, which is why the connection check leaves an open port alone.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/operator.h"
#include "image/pager_image.h"
#include "link/clock.h"
#include "link/link_messages.h"
#include "link/serial/serial_ports.h"
#include "link/usb/usb_frame.h"
#include "link/usb/usb_link_state.h"
#include "link/usb/usb_trace.h"
#include "registry/registry_access.h"

namespace qrv47 {

class UsbLink {
public:
    // The registry key listing the serial ports, one value per port whose text is "COMn".
    static constexpr const char* kSerialPortKey = "HKLM\\HARDWARE\\DEVICEMAP\\SERIALCOMM";

    UsbLink(UsbLinkState& state, SerialPorts& ports, clsRegistryAccess& registry, Clock& clock,
            Operator& op)
        : state_(state), ports_(ports), registry_(registry), clock_(clock), op_(op) {}

    // Frames sent and received are shown to `observer` (null: none).
    void set_trace(UsbTraceObserver* observer) { trace_ = observer; }

    // A read request normally waits only as long as its answer takes to arrive (at most
    // 2000 ms).  Paced reads first pause a fixed 300 ms after each request, the original
    // pacing, for boards that need it.
    void set_paced_reads(bool paced) { paced_reads_ = paced; }
    bool paced_reads() const { return paced_reads_; }

    // Opens the port and sets 9600 bit/s 8N1; on failure the port is closed again.
    bool UsbOpenPort(int port);
    // Tries every listed serial port until the board answers its probe; sets UsbPort to that
    // port, or to -1.  With the start-up flag set it holds the connection timer for its run
    // and tells the operator when no board answers.
    bool UsbProbe();
    // Writes source[start..end] into pager memory at the same addresses, `block` bytes a frame
    // (1 to 128), with progress.
    bool UsbWriteBlock(const std::uint8_t* source, std::size_t source_size, int start, int end,
                       int block);
    bool UsbWriteBlock(const PagerImage& source, int start, int end, int block) {
        return UsbWriteBlock(source.data(), source.size(), start, end, block);
    }
    // Reads pager memory start..end into the state's receive buffer at the same indexes.
    bool UsbReadBlock(int start, int end, int block);
    // One tick of the main window's connection timer: updates the status line and the
    // "Pager" menu, probing when a new port has appeared and no board is known.
    void UsbConnectionCheck();

    // "COM12" -> 12; 0 for a text that is not "COM" and a port number.
    static int port_number(const std::string& port_name);

private:
    enum class InputWait { Ready, TimedOut, DeviceGone };
    enum class Input { Clear, Unasked, DeviceGone };

    int list_ports(std::vector<int>* port_numbers);
    InputWait wait_for_input(int port, int needed, std::uint32_t ms);
    bool probe_port(int port);
    // Before a request: the first of a transfer drops stale input; a later one finds nothing
    // unasked for waiting.  Either way the input is empty when the request goes out.
    Input request_may_go(int port, bool first);
    bool write_blocks(const std::uint8_t* source, int start, int end, int block);
    bool read_blocks(int start, int end, int block);
    bool transfer_failed(const char* message);
    bool disconnect(const char* message);
    void sent(const UsbFrame& frame);
    void received(const std::uint8_t* bytes, int count);

    UsbLinkState& state_;
    SerialPorts& ports_;
    clsRegistryAccess& registry_;
    Clock& clock_;
    Operator& op_;
    UsbTraceObserver* trace_ = nullptr;
    bool paced_reads_ = false;
};

}  // namespace qrv47
