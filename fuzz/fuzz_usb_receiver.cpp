// The USB link's receiving side against a board that answers anything: the probe, a block
// read and a block write, each fed answers taken from the input.
//
// Input: one byte choosing the operation and its range, then the board's answers, one per
// frame the link sends: a length byte (255: the device vanishes) followed by that many bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "image/pager_image.h"
#include "link/serial/serial_ports.h"
#include "link/usb/usb_link.h"
#include "registry/registry_access.h"
#include "registry/registry_store.h"
#include "registry/serial_port_directory.h"
#include "sim/sim_clock.h"

using namespace qrv47;

namespace {

class ScriptedBoard : public SerialPorts {
public:
    ScriptedBoard(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    int sio_open(int) override {
        open_ = true;
        return 0;
    }
    int sio_ioctl(int, int, int) override { return open_ ? 0 : kSioNotOpen; }
    int sio_flush(int, int) override {
        if (gone_) return kSioDeviceGone;
        waiting_.clear();
        return 0;
    }
    int sio_write(int, const std::uint8_t*, int count) override {
        if (gone_) return kSioDeviceGone;
        answer();
        return count;
    }
    int sio_read(int, std::uint8_t* buffer, int count) override {
        if (gone_) return kSioDeviceGone;
        int n = 0;
        for (; n < count && !waiting_.empty(); ++n) {
            buffer[n] = waiting_.front();
            waiting_.pop_front();
        }
        return n;
    }
    int sio_getch(int) override {
        if (gone_) return kSioDeviceGone;
        if (waiting_.empty()) return kSioNoData;
        const int b = waiting_.front();
        waiting_.pop_front();
        return b;
    }
    int sio_iqueue(int) override {
        return gone_ ? kSioDeviceGone : static_cast<int>(waiting_.size());
    }
    int sio_lstatus(int) override { return open_ ? 0 : kSioNotOpen; }
    int sio_close(int) override {
        open_ = false;
        return 0;
    }

private:
    // The next answer from the input: its length byte, then its bytes.
    void answer() {
        if (next_ >= size_) return;
        const std::uint8_t length = data_[next_++];
        if (length == 0xFF) {
            gone_ = true;
            return;
        }
        for (int i = 0; i < length && next_ < size_; ++i) waiting_.push_back(data_[next_++]);
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t next_ = 0;
    std::deque<std::uint8_t> waiting_;
    bool open_ = false;
    bool gone_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t choice = data[0];
    ScriptedBoard board(data + 1, size - 1);

    RegistryStore store;
    SerialPortDirectory ports(std::vector<std::string>{"/dev/ttyUSB0"});
    ports.publish(store);
    clsRegistryAccess registry(store);
    sim::SimClock clock;
    clock.millis_step_ns = 1'000'000;  // time-outs pass in a few thousand readings
    fuzz::SilentOperator op;
    UsbLinkState state;
    UsbLink link(state, board, registry, clock, op);
    state.UsbPort = 33;

    // Ranges that reach the short last block and the one-byte reads of the checks.
    const int start = (choice >> 2) * 16;
    const int end = std::min(kImageUpperBound, start + (choice & 0x03 ? 200 : 0));
    switch (choice % 3) {
        case 0:
            (void)link.UsbProbe();
            break;
        case 1:
            if (link.UsbReadBlock(start, end, 128) &&
                state.receive_buffer.size() != static_cast<std::size_t>(end) + 1)
                __builtin_trap();  // the buffer must hold exactly 0..end
            break;
        case 2: {
            PagerImage image{};
            for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i);
            (void)link.UsbWriteBlock(image, start, end, 128);
            break;
        }
    }
    return 0;
}
