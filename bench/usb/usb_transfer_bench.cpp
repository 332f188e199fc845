// Pager > Write over the USB link, as the window runs it: the checks on the pager (identity,
// contrast and synthesiser marker reads), the whole-image write and the read-back verify,
// against a simulated board that paces its line at 9600 bit/s.  Measured with reads waiting
// for their answer and with paced reads, each against the floor the protocol allows:
//   a write block: request and acknowledgement on the wire, 10 bits a byte;
//   a read block: request and response on the wire, or with paced reads the larger of that
//   and the 300 ms pause.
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
#include "common/transfer_state.h"
#include "image/addresses.h"
#include "image/default_tables.h"
#include "link/serial/termios_serial_ports.h"
#include "link/system_clock.h"
#include "link/usb/usb_link.h"
#include "programming/operations.h"
#include "programming/programming_host.h"
#include "registry/registry_access.h"
#include "registry/serial_port_directory.h"
#include "sim/pager_memory.h"
#include "sim/usb/usb_board_sim.h"
#include "sim/usb/usb_board_thread.h"

namespace {

using namespace qrv47;

constexpr int kBaud = 9600;
constexpr int kBlock = 128;
constexpr double kPausedReadMs = 300;

// An idle window: the event loop has nothing to do, and does not hold the CPU that the
// board's thread needs on a small machine.  Questions are declined, so a write that would
// ask shows up as a failure.
class BenchOperator : public Operator {
public:
    void message(const std::string& text, Icon) override { messages.push_back(text); }
    bool ask_yes_no(const std::string& text, Icon) override {
        messages.push_back(text);
        return false;
    }
    std::optional<std::string> choose_open_file(const FileDialogRequest&) override { return {}; }
    std::optional<std::string> choose_save_file(const FileDialogRequest&) override { return {}; }
    void pump_events() override { std::this_thread::sleep_for(std::chrono::microseconds(50)); }
    std::vector<std::string> messages;
};

// The window's side of a write: the image, and the band that matches it.
class BenchHost : public ProgrammingHost {
public:
    explicit BenchHost(const PagerImage& image) : image_(image) {}
    PagerImage& edited_image() override { return image_; }
    bool gp_band_selected() const override {
        return image_[addr::kSynthMarker] == addr::kGpSynthMarker;
    }
    bool slider_changed() const override { return true; }
    void take_pager_contrast(std::uint8_t) override {}
    void note_pager_contrast(std::uint8_t) override {}
    void redraw() override {}
    void apply_band_of_image() override {}

private:
    PagerImage image_;
};

double wire_ms(int bytes) {
    return bytes * 10.0 * 1000.0 / kBaud;
}

// The block exchanges of one Pager > Write.
struct Plan {
    std::vector<int> reads;   // data bytes per read request
    std::vector<int> writes;  // data bytes per write frame
};

Plan write_and_verify_plan() {
    Plan p;
    p.reads = {addr::kIdentityLength, 1, 1};
    for (int cur = 0; cur < static_cast<int>(kImageSize); cur += kBlock)
        p.writes.push_back(std::min(kBlock, static_cast<int>(kImageSize) - cur));
    // The verify's requests ask for lengths no neighbour shares, as the link sends them.
    for (int n : read_request_lengths(static_cast<int>(kImageSize), kBlock)) p.reads.push_back(n);
    return p;
}

double floor_ms(const Plan& plan, bool paced) {
    double ms = 0;
    for (int n : plan.writes) ms += wire_ms((n + 17) + 16);
    for (int n : plan.reads) {
        const double wire = wire_ms(18 + (n + 15));
        ms += paced ? std::max(kPausedReadMs, wire) : wire;
    }
    return ms;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;

    const PagerImage image = assemble_default_image(default_tables());
    SystemClock clock;
    sim::PagerMemory memory = sim::PagerMemory::factory(image);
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
    if (!link.UsbProbe()) {
        std::fprintf(stderr, "the simulated board did not answer the probe\n");
        return 1;
    }

    BenchHost host(image);
    TransferState transfer;
    ProgrammingOperations ops(LinkType::Usb, host, op, transfer, nullptr, &link, &state);
    const Plan plan = write_and_verify_plan();

    std::printf(
        "Pager > Write (checks, write, verify) over a pty, simulated board paced at %d "
        "bit/s, %d-byte blocks, %d runs\n",
        kBaud, kBlock, repetitions);
    std::printf("  %-26s %8s %8s %8s %8s\n", "", "median", "best", "floor", "ratio");
    for (const bool paced : {false, true}) {
        link.set_paced_reads(paced);
        std::vector<double> runs;
        for (int r = 0; r < repetitions; ++r) {
            memory = sim::PagerMemory::factory(image);
            PagerImage to_write = image;
            op.messages.clear();
            const auto t0 = std::chrono::steady_clock::now();
            ops.tbl_writeall(to_write, 0, kImageUpperBound);
            if (!transfer.operation_failed) ops.tbl_verify(to_write, 0, kImageUpperBound);
            runs.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                    .count());
            if (transfer.operation_failed || memory.image() != to_write ||
                op.messages != std::vector<std::string>{kVerifySuccess}) {
                std::fprintf(stderr, "write and verify failed:");
                for (const auto& m : op.messages) std::fprintf(stderr, " [%s]", m.c_str());
                std::fprintf(stderr, "\n");
                return 1;
            }
        }
        const double floor = floor_ms(plan, paced);
        std::printf("  %-26s %8.1f %8.1f %8.1f %8.3f\n",
                    paced ? "write + verify, paced (ms)" : "write + verify (ms)", median(runs),
                    *std::min_element(runs.begin(), runs.end()), floor, median(runs) / floor);
    }
    std::printf("  %zu read and %zu write exchanges; target: ratio <= 1.10\n", plan.reads.size(),
                plan.writes.size());
    return 0;
}
