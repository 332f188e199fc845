// Whole-image write and read over the USB link against a simulated board that paces its
// line at 9600 bit/s, beside the floor the protocol allows:
//   write block: request and acknowledgement on the wire, 10 bits a byte;
//   read block: the larger of the mandated 300 ms wait and request plus response on the wire.
//
// Usage: usb_transfer_bench [repetitions]   (default 3)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "common/operator.h"
#include "link/serial/termios_serial_ports.h"
#include "link/system_clock.h"
#include "link/usb/usb_link.h"
#include "registry/registry_access.h"
#include "registry/serial_port_directory.h"
#include "sim/pager_memory.h"
#include "sim/usb/usb_board_sim.h"
#include "sim/usb/usb_board_thread.h"

namespace {

using namespace qrv47;

constexpr int kBaud = 9600;
constexpr int kBlock = 128;

// An idle window: the event loop has nothing to do, and does not hold the CPU that the
// board's thread needs on a small machine.
class BenchOperator : public Operator {
public:
    void message(const std::string& text, Icon) override { messages.push_back(text); }
    bool ask_yes_no(const std::string&, Icon) override { return false; }
    std::optional<std::string> choose_open_file(const FileDialogRequest&) override { return {}; }
    std::optional<std::string> choose_save_file(const FileDialogRequest&) override { return {}; }
    void pump_events() override { std::this_thread::sleep_for(std::chrono::microseconds(50)); }
    std::vector<std::string> messages;
};

double wire_ms(int bytes) { return bytes * 10.0 * 1000.0 / kBaud; }

double write_floor_ms(int size) {
    double ms = 0;
    for (int cur = 0; cur < size; cur += kBlock) {
        const int n = std::min(kBlock, size - cur);
        ms += wire_ms((n + 17) + 16);
    }
    return ms;
}

double read_floor_ms(int size) {
    double ms = 0;
    for (int cur = 0; cur < size; cur += kBlock) {
        const int n = std::min(kBlock, size - cur);
        ms += std::max(300.0, wire_ms(18 + (n + 15)));
    }
    return ms;
}

template <typename F>
double time_ms(F&& f, bool* ok) {
    const auto t0 = std::chrono::steady_clock::now();
    *ok = f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;

    SystemClock clock;
    sim::PagerMemory memory = sim::PagerMemory::erased();
    sim::UsbBoardOptions options;
    options.pace_bits_per_second = kBaud;
    options.wait_for_delivery = false;
    sim::UsbBoardSim board(memory, clock, options);
    if (Status s = board.open(); !s) {
        std::fprintf(stderr, "cannot start the simulated board: %s\n", s.message().c_str());
        return 1;
    }
    sim::UsbBoardThread board_thread(board);

    RegistryStore store;
    SerialPortDirectory ports_dir(std::vector<std::string>{board.device_path()});
    ports_dir.publish(store);
    clsRegistryAccess registry(store);
    TermiosSerialPorts serial([&](int port) { return ports_dir.device_path(port); });
    UsbLinkState state;
    BenchOperator op;
    UsbLink link(state, serial, registry, clock, op);

    bool ok = false;
    const double probe_ms = time_ms([&] { return link.UsbProbe(); }, &ok);
    if (!ok) {
        std::fprintf(stderr, "the simulated board did not answer the probe\n");
        return 1;
    }

    PagerImage image{};
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7 + 3);

    std::vector<double> writes, reads;
    for (int r = 0; r < repetitions; ++r) {
        memory = sim::PagerMemory::erased();
        writes.push_back(time_ms([&] { return link.UsbWriteBlock(image, 0, kImageUpperBound, kBlock); }, &ok));
        if (!ok || memory.image() != image) {
            std::fprintf(stderr, "whole-image write failed\n");
            return 1;
        }
        reads.push_back(time_ms([&] { return link.UsbReadBlock(0, kImageUpperBound, kBlock); }, &ok));
        if (!ok || !std::equal(image.begin(), image.end(), state.receive_buffer.begin())) {
            std::fprintf(stderr, "whole-image read failed\n");
            return 1;
        }
    }

    const double write_floor = write_floor_ms(static_cast<int>(kImageSize));
    const double read_floor = read_floor_ms(static_cast<int>(kImageSize));
    std::printf("USB link over a pty, simulated board paced at %d bit/s, %d-byte blocks, %d runs\n",
                kBaud, kBlock, repetitions);
    std::printf("  probe (one port)        %8.1f ms\n", probe_ms);
    std::printf("  %-22s %8s %8s %8s %8s\n", "", "median", "best", "floor", "ratio");
    std::printf("  %-22s %8.1f %8.1f %8.1f %8.3f\n", "whole-image write (ms)", median(writes),
                *std::min_element(writes.begin(), writes.end()), write_floor,
                median(writes) / write_floor);
    std::printf("  %-22s %8.1f %8.1f %8.1f %8.3f\n", "whole-image read (ms)", median(reads),
                *std::min_element(reads.begin(), reads.end()), read_floor,
                median(reads) / read_floor);
    std::printf("  target: ratio <= 1.10\n");
    return 0;
}
