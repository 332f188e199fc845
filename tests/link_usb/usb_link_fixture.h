#pragma once
// The USB link end to end: registry with the serial-port list, the real termios backend,
// and simulated boards on pseudo-terminals, all on one thread and a simulated clock.
//
// Each event the link pumps gives every board one step (with a short real wait so that the
// kernel can hand over the pty bytes) and then moves the clock on by kStepMs.  Time-outs
// therefore cost a few hundred pumps, not seconds of real time.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "link/serial/termios_serial_ports.h"
#include "link/usb/usb_link.h"
#include "registry/registry_access.h"
#include "registry/registry_store.h"
#include "registry/serial_port_directory.h"
#include "scripted_operator.h"
#include "sim/pager_memory.h"
#include "sim/sim_clock.h"
#include "sim/usb/usb_board_sim.h"

namespace qrv47::testing {

// Records the order of what the operator is shown, status changes included.
class RecordingOperator : public ScriptedOperator {
public:
    void message(const std::string& text, Icon icon) override {
        log.push_back("message: " + text);
        ScriptedOperator::message(text, icon);
    }
    void connection_status(const std::string& text, Rgb colour) override {
        log.push_back("status: " + text);
        ScriptedOperator::connection_status(text, colour);
    }
    std::vector<std::string> log;
};

// Collects the frames the link sends and receives.
class FrameLog : public UsbTraceObserver {
public:
    void frame_sent(const std::uint8_t* b, std::size_t n) override { sent.emplace_back(b, b + n); }
    void frame_received(const std::uint8_t* b, std::size_t n) override {
        received.emplace_back(b, b + n);
    }
    std::vector<std::vector<std::uint8_t>> sent, received;
};

class UsbLinkTest : public ::testing::Test {
protected:
    static constexpr std::uint64_t kStepMs = 10;

    struct Board {
        sim::PagerMemory memory = sim::PagerMemory::erased();
        std::unique_ptr<sim::UsbBoardSim> sim;
        std::string link_name;  // the name the port list shows, e.g. <dir>/ttyS9
    };

    UsbLinkTest() {
        char pattern[] = "/tmp/qrv47-usb-XXXXXX";
        dir_ = mkdtemp(pattern) ? pattern : "";
        ports_dir.publish(store);
        op.on_pump = [this] {
            for (auto& board : boards_) board->sim->pump(1);
            clock.advance_ms(kStepMs);
        };
        link.set_trace(&frames);
    }
    ~UsbLinkTest() override {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // A board whose tty shows in the port list as `name` (ttyS9 is COM10).
    Board& add_board(const std::string& name, sim::UsbBoardOptions options = {}) {
        auto board = std::make_unique<Board>();
        board->sim = std::make_unique<sim::UsbBoardSim>(board->memory, clock, options);
        const Status opened = board->sim->open();
        EXPECT_TRUE(opened.is_ok()) << opened.message();
        board->link_name = dir_ + "/" + name;
        std::filesystem::create_symlink(board->sim->device_path(), board->link_name);
        Board* raw = board.get();
        board->sim->on_unplug = [this, raw] { remove_port(raw->link_name); };
        boards_.push_back(std::move(board));
        add_port(raw->link_name);
        return *raw;
    }
    // A listed port with no device behind it.
    void add_missing_port(const std::string& name) { add_port(dir_ + "/" + name); }
    void add_port(const std::string& path) {
        listed_.push_back(path);
        ports_dir.set_devices(listed_);
        (void)ports_dir.current();  // numbers the new port now, in the order ports were added
    }
    void remove_port(const std::string& path) {
        std::error_code ec;
        std::filesystem::remove(path, ec);
        listed_.erase(std::remove(listed_.begin(), listed_.end(), path), listed_.end());
        ports_dir.set_devices(listed_);
    }
    bool port_open(int port) { return serial.sio_lstatus(port) >= 0; }

    // Probes with the start-up flag off and expects the board at `port`.
    void find_board(int port) {
        ASSERT_TRUE(link.UsbProbe());
        ASSERT_EQ(state.UsbPort, port);
        op.shown.clear();
        op.log.clear();
        frames.sent.clear();
        frames.received.clear();
    }

    sim::SimClock clock;
    RecordingOperator op;
    RegistryStore store;
    clsRegistryAccess registry{store};
    SerialPortDirectory ports_dir{std::vector<std::string>{}};
    TermiosSerialPorts serial{[this](int port) { return ports_dir.device_path(port); }};
    UsbLinkState state;
    UsbLink link{state, serial, registry, clock, op};
    FrameLog frames;

private:
    std::string dir_;
    std::vector<std::string> listed_;
    std::vector<std::unique_ptr<Board>> boards_;
};

}  // namespace qrv47::testing
