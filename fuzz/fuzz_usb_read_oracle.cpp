// A whole read over the USB link, as Pager > Read asks for it (the identity block, then the
// image), against a board whose answers the input spoils: sent twice, held back until the next
// request, built for another request, corrupted in one byte, cut short.  The oracle: a read
// that reports success holds exactly the board's memory; anything else is a failed read.
//
// Input: four bytes from which the pager's memory is made, then one action per request the
// board receives (some actions take one or two more bytes); past the end of the input the
// board answers every request as it should.
//
// An answer built for another request carries that request's length byte, so the link can
// tell it from its own; an answer carrying another address's bytes under the right length is
// not among the faults, since no check of the frame could tell it from the pager's memory.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "image/pager_image.h"
#include "link/serial/serial_ports.h"
#include "link/usb/usb_frame.h"
#include "link/usb/usb_link.h"
#include "registry/registry_access.h"
#include "registry/registry_store.h"
#include "registry/serial_port_directory.h"
#include "sim/sim_clock.h"

using namespace qrv47;

namespace {

struct Request {
    int address;
    int length;
};

class SpoilingBoard : public SerialPorts {
public:
    SpoilingBoard(const PagerImage& memory, const std::uint8_t* script, std::size_t size)
        : memory_(memory), script_(script), size_(size) {}

    int sio_open(int) override {
        open_ = true;
        return 0;
    }
    int sio_ioctl(int, int, int) override { return open_ ? 0 : kSioNotOpen; }
    int sio_flush(int, int) override {
        waiting_.clear();
        return 0;
    }
    int sio_write(int, const std::uint8_t* bytes, int count) override {
        if (count == 18 && bytes[10] == kUnitPager && bytes[11] == kCommandRead)
            request({bytes[13] << 8 | bytes[14], bytes[15]});
        return count;
    }
    int sio_read(int, std::uint8_t* buffer, int count) override {
        int n = 0;
        for (; n < count && !waiting_.empty(); ++n) {
            buffer[n] = waiting_.front();
            waiting_.pop_front();
        }
        return n;
    }
    int sio_getch(int) override {
        if (waiting_.empty()) return kSioNoData;
        const int b = waiting_.front();
        waiting_.pop_front();
        return b;
    }
    int sio_iqueue(int) override { return static_cast<int>(waiting_.size()); }
    int sio_lstatus(int) override { return open_ ? 0 : kSioNotOpen; }
    int sio_close(int) override {
        open_ = false;
        return 0;
    }

private:
    int next() { return next_ < size_ ? script_[next_++] : 0; }

    UsbFrame answer_to(const Request& r) const {
        std::vector<std::uint8_t> data;
        for (int i = 0; i < r.length; ++i)
            data.push_back(memory_[static_cast<std::size_t>(r.address + i) % kImageSize]);
        return build_frame(kUnitPager, kCommandRead, data);
    }
    void send(const UsbFrame& frame) {
        waiting_.insert(waiting_.end(), frame.begin(), frame.end());
    }

    void request(const Request& r) {
        seen_.push_back(r);
        // A held answer goes out first, ahead of whatever answers this request.
        if (!held_.empty()) {
            send(held_);
            held_.clear();
        }
        UsbFrame frame = answer_to(r);
        switch (next() % 8) {
            case 3:  // twice
                send(frame);
                send(frame);
                return;
            case 4:  // late: after the next request has come in
                held_ = frame;
                return;
            case 5:  // the answer to another request the board has seen
                send(answer_to(seen_[static_cast<std::size_t>(next()) % seen_.size()]));
                return;
            case 6: {  // one byte spoiled
                const std::size_t at = static_cast<std::size_t>(next()) % frame.size();
                frame[at] ^= static_cast<std::uint8_t>(next() | 1);
                send(frame);
                return;
            }
            case 7: {  // cut short
                const std::size_t keep = static_cast<std::size_t>(next()) % frame.size();
                frame.resize(keep);
                send(frame);
                return;
            }
            default:
                send(frame);
                return;
        }
    }

    const PagerImage& memory_;
    const std::uint8_t* script_;
    std::size_t size_;
    std::size_t next_ = 0;
    std::deque<std::uint8_t> waiting_;
    std::vector<Request> seen_;
    UsbFrame held_;
    bool open_ = false;
};

// The pager's memory from four bytes: varied enough that blocks differ from one another.
PagerImage memory_from(const std::uint8_t* seed) {
    std::uint32_t x = static_cast<std::uint32_t>(seed[0] | seed[1] << 8 | seed[2] << 16) ^
                      static_cast<std::uint32_t>(seed[3]) << 24;
    PagerImage memory{};
    for (auto& b : memory) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(x >> 24);
    }
    return memory;
}

void check(bool read, const UsbLinkState& state, const PagerImage& memory, int start, int end) {
    if (!read) return;
    if (state.receive_buffer.size() != static_cast<std::size_t>(end) + 1) __builtin_trap();
    for (int i = start; i <= end; ++i)
        if (state.receive_buffer[static_cast<std::size_t>(i)] !=
            memory[static_cast<std::size_t>(i)])
            __builtin_trap();  // a read reported successful holds bytes the pager does not
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const PagerImage memory = memory_from(data);
    SpoilingBoard board(memory, data + 4, size - 4);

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

    const int id_start = 0x3E1, id_end = 0x3EE;
    const bool identity = link.UsbReadBlock(id_start, id_end, kUsbMaxBlock);
    check(identity, state, memory, id_start, id_end);
    if (!identity) return 0;  // the read ends with the failed identity question
    check(link.UsbReadBlock(0, kImageUpperBound, kUsbMaxBlock), state, memory, 0, kImageUpperBound);
    return 0;
}
