#pragma once
// The serial seam of the USB link: ports addressed by number (5 for COM5), with the nine
// operations the link was written against.  Every operation answers a negative number on
// failure; the link relies on nothing else.
//
// The real backend is TermiosSerialPorts; tests drive it over pseudo-terminals.

#include <cstdint>

namespace qrv47 {

// Failure answers.  Each operation may give any of them; the link only tests for < 0.
inline constexpr int kSioNoData = -1;        // sio_getch: nothing received yet
inline constexpr int kSioNotOpen = -2;       // the port is not open
inline constexpr int kSioOpenFailed = -3;    // no such port, or the device refused the open
inline constexpr int kSioBadParameter = -4;  // unknown baud or mode code, bad count
inline constexpr int kSioDeviceGone = -5;    // the device vanished (USB adapter unplugged)
inline constexpr int kSioFailed = -6;        // any other failure of the system

// Line settings of sio_ioctl.
inline constexpr int kBaud9600 = 12;  // the only baud-rate code the board uses
// Mode code: bits 0-1 data bits less 5, bit 2 two stop bits; no parity.  3 = 8N1.
inline constexpr int kMode8N1 = 3;

// sio_flush: what to discard.
inline constexpr int kFlushInput = 0;
inline constexpr int kFlushOutput = 1;
inline constexpr int kFlushBoth = 2;

class SerialPorts {
public:
    virtual ~SerialPorts() = default;

    // 0 when the port is opened.
    virtual int sio_open(int port) = 0;
    // 0 when the line settings are applied.
    virtual int sio_ioctl(int port, int baud, int mode) = 0;
    // Discards received and/or queued bytes; 0, or negative when the port is unusable.
    virtual int sio_flush(int port, int func) = 0;
    // Queues `count` bytes for sending; the number queued, or negative.
    virtual int sio_write(int port, const std::uint8_t* bytes, int count) = 0;
    // Copies up to `count` received bytes without waiting; the number copied, or negative.
    virtual int sio_read(int port, std::uint8_t* buffer, int count) = 0;
    // The next received byte (0-255), kSioNoData when none is waiting, or another negative.
    virtual int sio_getch(int port) = 0;
    // Number of received bytes waiting; negative when the device has gone.
    virtual int sio_iqueue(int port) = 0;
    // The modem line state (not negative) while the port is open; negative when it is not.
    virtual int sio_lstatus(int port) = 0;
    // 0 when closed.
    virtual int sio_close(int port) = 0;
};

}  // namespace qrv47
