// A long batch: the window's batch mode writes and verifies pager after pager over each
// simulated link, with capcode 1 increased after every good pager.  Time is simulated, so
// the run measures what the program itself spends per pager; the simulated time a real
// programmer would need is printed beside it.  Time per pager and memory must stay flat from
// the first pagers to the last.
//
// Usage: batch_bench [pagers per link]   (default 200)

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/operator.h"
#include "editor/editor.h"
#include "image/default_tables.h"
#include "link/bus_delay.h"
#include "link/lpt/lpt_bus.h"
#include "link/serial/termios_serial_ports.h"
#include "link/usb/usb_link.h"
#include "programming/operations.h"
#include "registry/registry_access.h"
#include "registry/registry_store.h"
#include "registry/serial_port_directory.h"
#include "sim/lpt/sim_lpt_port.h"
#include "sim/pager_memory.h"
#include "sim/sim_clock.h"
#include "sim/usb/usb_board_sim.h"

namespace {

using namespace qrv47;
using Wall = std::chrono::steady_clock;

class BenchOperator : public Operator {
public:
    void message(const std::string& text, Icon) override { last = text; }
    bool ask_yes_no(const std::string&, Icon) override { return false; }
    std::optional<std::string> choose_open_file(const FileDialogRequest&) override { return {}; }
    std::optional<std::string> choose_save_file(const FileDialogRequest&) override { return {}; }
    void pump_events() override {
        if (on_pump) on_pump();
    }
    std::function<void()> on_pump;
    std::string last;
};

// "VmRSS" or "VmHWM" (peak) of this process, in KiB.
long status_kib(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + key.size());
    return -1;
}

void print_memory(const char* when) {
    // Resident first: the peak read after it is never below it.
    const long rss = status_kib("VmRSS");
    const long peak = status_kib("VmHWM");
    std::printf("  memory %s RSS %ld KiB, peak %ld KiB\n", when, rss, peak);
}

struct Window {
    double wall_ms = 0;
    double sim_ms = 0;
    int pagers = 0;
};

void print_window(const char* what, const Window& w) {
    std::printf("  %-12s %8.2f ms per pager (%8.1f ms simulated)\n", what, w.wall_ms / w.pagers,
                w.sim_ms / w.pagers);
}

int run_link(LinkType link, int pagers) {
    const char* name = link == LinkType::Lpt ? "parallel port" : "USB";
    char tmpl[] = "/tmp/qrv47-batch-XXXXXX";
    const std::string folder = mkdtemp(tmpl);

    BenchOperator op;
    sim::SimClock clock;
    editor::Editor ed(op, editor::Editor::Config{link, folder});
    ed.start_up();
    const sim::PagerMemory factory =
        sim::PagerMemory::factory(assemble_default_image(default_tables()));

    // Parallel port: the adapter with its EEPROM.
    std::unique_ptr<sim::SimLptPort> port;
    std::unique_ptr<BusDelay> delay;
    std::unique_ptr<LptBus> bus;
    // USB: the board on a pseudo-terminal, pumped by the window's event loop.
    sim::PagerMemory usb_memory = factory;
    std::unique_ptr<sim::UsbBoardSim> board;
    RegistryStore store;
    clsRegistryAccess registry{store};
    SerialPortDirectory ports_dir{std::vector<std::string>{}};
    TermiosSerialPorts serial{[&](int p) { return ports_dir.device_path(p); }};
    UsbLinkState usb_state;
    std::unique_ptr<UsbLink> usb;

    if (link == LinkType::Lpt) {
        port = std::make_unique<sim::SimLptPort>(clock);
        port->record_accesses = false;
        port->seat_pager(factory);
        delay = std::make_unique<BusDelay>(clock);
        bus = std::make_unique<LptBus>(*port, *delay, ed.dialog_operator(), ed.transfer);
        if (!bus->LptProbe()) return std::fprintf(stderr, "no simulated adapter\n"), 1;
    } else {
        board = std::make_unique<sim::UsbBoardSim>(usb_memory, clock);
        if (const Status s = board->open(); !s.is_ok())
            return std::fprintf(stderr, "%s\n", s.message().c_str()), 1;
        ports_dir.publish(store);
        ports_dir.set_devices({board->device_path()});
        op.on_pump = [&] {
            board->pump(1);
            clock.advance_ms(10);
        };
        usb = std::make_unique<UsbLink>(usb_state, serial, registry, clock, ed.dialog_operator());
        if (!usb->UsbProbe()) return std::fprintf(stderr, "no simulated board\n"), 1;
    }
    ProgrammingOperations ops(link, ed.programming_host(), ed.dialog_operator(), ed.transfer,
                              bus.get(), usb.get(), &usb_state);
    ed.set_programming(&ops);

    ed.click_auto_increase(1);
    ed.pager_write();  // opens the dialog in batch mode
    std::printf("%s, %d pagers\n", name, pagers);
    print_memory("at the start:");

    const int window = std::max(1, std::min(10, pagers / 2));
    Window first, last;
    for (int i = 0; i < pagers; ++i) {
        // The next pager is seated: a fresh one from the factory.
        if (port)
            port->seat_pager(factory);
        else
            usb_memory = factory;
        const double sim0 = clock.now_ms();
        const auto t0 = Wall::now();
        ed.programming_write();
        const double wall = std::chrono::duration<double, std::milli>(Wall::now() - t0).count();
        if (ed.transfer.operation_failed)
            return std::fprintf(stderr, "pager %d failed: %s\n", i + 1, op.last.c_str()), 1;
        Window* w = i < window ? &first : i >= pagers - window ? &last : nullptr;
        if (w) {
            w->wall_ms += wall;
            w->sim_ms += clock.now_ms() - sim0;
            ++w->pagers;
        }
    }
    ed.programming_exit();
    print_window("first pagers", first);
    print_window("last pagers", last);
    print_memory("at the end:  ");
    std::printf("  capcode 1 is now %s\n", ed.txtAddr[0].text.c_str());
    std::remove((folder + "/default.tbl").c_str());
    rmdir(folder.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int pagers = argc > 1 ? std::atoi(argv[1]) : 200;
    if (pagers < 1) return std::fprintf(stderr, "usage: batch_bench [pagers per link]\n"), 2;
    int rc = run_link(LinkType::Lpt, pagers);
    if (rc == 0) rc = run_link(LinkType::Usb, pagers);
    return rc;
}
