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
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/operator.h"
#include "editor/editor.h"
#include "image/capcode.h"
#include "image/default_tables.h"
#include "link/bus_delay.h"
#include "link/lpt/lpt_bus.h"
#include "link/serial/termios_serial_ports.h"
#include "link/usb/usb_link.h"
#include "programming/operations.h"
#include "register/database.h"
#include "register/register.h"
#include "registry/registry_access.h"
#include "registry/registry_store.h"
#include "registry/serial_port_directory.h"
#include "sim/lpt/sim_lpt_port.h"
#include "sim/pager_memory.h"
#include "sim/sim_clock.h"
#include "sim/usb/usb_board_sim.h"
#include "station/production_job.h"
#include "station/register_batch.h"
#include "station/register_location.h"
#include "tablefile/table_file.h"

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

// `transfer_ms`: the simulated time one pager takes on the link, as measured.  `paced`: the
// USB board paces its line at the real board's 9600 bit/s (on simulated time), for what a
// USB pager really takes; unpaced, the run measures the program's own time alone.
int run_link(LinkType link, int pagers, double& transfer_ms, bool paced = false) {
    const char* name = link == LinkType::Lpt ? "parallel port"
                       : paced               ? "USB at the board's 9600 bit/s"
                                             : "USB";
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
        sim::UsbBoardOptions options;
        if (paced) options.pace_bits_per_second = 9600;
        board = std::make_unique<sim::UsbBoardSim>(usb_memory, clock, options);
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
    transfer_ms = last.sim_ms / last.pagers;
    print_memory("at the end:  ");
    std::printf("  capcode 1 is now %s\n", ed.txtAddr[0].text.c_str());
    std::remove((folder + "/default.tbl").c_str());
    rmdir(folder.c_str());
    return 0;
}

enum class Pagers {
    Plain,  // a batch from a table, capcode 1 increased
    Block,  // a job's pagers, capcodes from its block
    List,   // a job's pagers from a customer's list: each row's capcode and logo text
};

// Reserves, marks writing and records `pagers` pagers in the register at `location`, as a
// batch station does (three commits, each on the disk before it returns); the wall time per
// pager in ms, or a negative number on failure.
// A job's pagers: the job is made first (inside the time: its block, or its list read from a
// CSV file with every row checked), and each pager takes its capcode from the block, or its
// row and the row's image.
double register_ms_per_pager(const std::string& location, int pagers, Pagers kind = Pagers::Plain,
                             double* made_ms = nullptr) {
    Status error;
    auto reg = reg::Register::open(location, error);
    if (!reg) return std::fprintf(stderr, "%s\n", error.message().c_str()), -1;
    PagerImage image = assemble_default_image(default_tables());
    station::BatchRegister batch(*reg, station::this_holder(), false, {true, false});
    const station::RecordContext context{
        "batch_bench", "0", {"site.tbl", "usb", "/dev/ttyUSB0", "bench", "bench"}};
    std::string files;
    if (kind == Pagers::List) {
        char tmpl[] = "/tmp/qrv47-list-bench-XXXXXX";
        files = mkdtemp(tmpl);
        if (Status s = write_table_file(files + "/job.tbl", image); !s)
            return std::fprintf(stderr, "%s\n", s.message().c_str()), -1;
        std::ofstream csv(files + "/list.csv");
        csv << "capcode1,prompt.0\n";
        for (int i = 0; i < pagers; ++i) csv << 200000 + 2 * i << ",Ward 7 bed " << i << "\n";
    }
    const auto t0 = Wall::now();
    if (kind == Pagers::Block) {
        reg::Job j;
        j.name = "bench";
        j.table_data.assign(image.begin(), image.end());
        j.block_first = 100000;  // clear of the plain batch's capcodes above
        j.block_count = static_cast<std::uint32_t>(pagers);
        std::uint32_t from = 0;
        if (Status s = reg->job_new(j, from); !s)
            return std::fprintf(stderr, "%s\n", s.message().c_str()), -1;
        batch.set_job(j);
    } else if (kind == Pagers::List) {
        station::JobRequest request;
        request.name = "bench-list";
        request.table_file = files + "/job.tbl";
        reg::Job j;
        std::vector<std::string> said;
        const Status s = station::make_list_job(*reg, request, files + "/list.csv", j, said);
        std::filesystem::remove_all(files);
        if (!s) return std::fprintf(stderr, "%s\n", s.message().c_str()), -1;
        batch.set_job(j);
    }
    if (made_ms) *made_ms = std::chrono::duration<double, std::milli>(Wall::now() - t0).count();
    for (int i = 0; i < pagers; ++i) {
        std::vector<std::string> notes;
        if (Status s = batch.take(image, notes); !s)
            return std::fprintf(stderr, "%s\n", s.message().c_str()), -1;
        // The write's gate: the capcode marked writing, committed, before the first byte.
        if (Status s = batch.begin_writing(image); !s)
            return std::fprintf(stderr, "%s\n", s.message().c_str()), -1;
        station::PagerFacts facts;
        facts.time = std::time(nullptr);
        facts.image = image;
        facts.written = image;
        facts.detail = "ok";
        facts.message = "Verify Success!";
        facts.increased = {true, false};
        reg::PagerRecord record = station::make_record(facts, context);
        if (Status s = batch.settle(record); !s)
            return std::fprintf(stderr, "%s\n", s.message().c_str()), -1;
        store_capcode(image, 0, read_capcode_value(image, 0) + 1);
    }
    return std::chrono::duration<double, std::milli>(Wall::now() - t0).count() / pagers;
}

void print_register(const char* engine, double ms, double target_percent,
                    const std::vector<std::pair<const char*, double>>& transfers,
                    Pagers kind = Pagers::Plain) {
    const char* what =
        kind == Pagers::Block ? "%s register, a job's pagers: %.3f ms per pager (job and block "
                                "made, take from the block + mark writing + record, durable)\n"
        : kind == Pagers::List
            ? "%s register, a list job's pagers: %.3f ms per pager (job made from a CSV list, "
              "every row checked; take the next row + make its image + mark writing + record, "
              "durable)\n"
            : "%s register: %.3f ms per pager (reserve + mark writing + record, durable)\n";
    std::printf(what, engine, ms);
    for (const auto& [link, transfer_ms] : transfers) {
        const double percent = 100.0 * ms / transfer_ms;
        std::printf("  %-14s %6.3f %% of its %.0f ms transfer (target %.0f %%: %s)\n", link,
                    percent, transfer_ms, target_percent,
                    percent <= target_percent ? "met" : "MISSED");
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int pagers = argc > 1 ? std::atoi(argv[1]) : 200;
    if (pagers < 1) return std::fprintf(stderr, "usage: batch_bench [pagers per link]\n"), 2;
    double lpt_ms = 0, usb_ms = 0, usb_paced_ms = 0;
    int rc = run_link(LinkType::Lpt, pagers, lpt_ms);
    if (rc == 0) rc = run_link(LinkType::Usb, pagers, usb_ms);
    // The register's share is read against a USB pager as the board really takes it: the
    // unpaced run leaves out the 9600 bit/s line, most of a real pager's time.
    if (rc == 0) rc = run_link(LinkType::Usb, 4, usb_paced_ms, true);
    if (rc != 0) return rc;
    const std::vector<std::pair<const char*, double>> transfers = {{"parallel port", lpt_ms},
                                                                   {"USB", usb_paced_ms}};

    char tmpl[] = "/tmp/qrv47-register-bench-XXXXXX";
    const std::string folder = mkdtemp(tmpl);
    const double sqlite_ms = register_ms_per_pager(folder + "/register.sqlite", pagers);
    const double sqlite_job_ms =
        register_ms_per_pager(folder + "/jobs.sqlite", pagers, Pagers::Block);
    double sqlite_made_ms = 0, pg_made_ms = 0;
    const double sqlite_list_ms =
        register_ms_per_pager(folder + "/lists.sqlite", pagers, Pagers::List, &sqlite_made_ms);
    std::filesystem::remove_all(folder);
    if (sqlite_ms < 0 || sqlite_job_ms < 0 || sqlite_list_ms < 0) return 1;
    print_register("SQLite", sqlite_ms, 1, transfers);
    print_register("SQLite", sqlite_job_ms, 1, {transfers[1]}, Pagers::Block);
    print_register("SQLite", sqlite_list_ms, 1, {transfers[1]}, Pagers::List);
    std::printf("  of which the list of %d rows made and checked: %.1f ms\n", pagers,
                sqlite_made_ms);

    const char* url = std::getenv("QRV47_TEST_POSTGRES");
    if (!url || !*url) {
        std::printf(
            "PostgreSQL register: not measured (QRV47_TEST_POSTGRES names no server; "
            "see scripts/postgres-test-server.sh)\n");
        return 0;
    }
    // A schema of its own, so the run starts from an empty register and leaves nothing.
    Status error;
    auto admin = reg::open_postgres(url, error);
    if (!admin) return std::fprintf(stderr, "%s\n", error.message().c_str()), 1;
    const std::string schema = "qrv47_bench" + std::to_string(::getpid());
    admin->run("CREATE SCHEMA " + schema);
    const std::string base = url;
    const std::string in_schema = base + (base.find('?') == std::string::npos ? "?" : "&") +
                                  "options=-csearch_path%3D" + schema;
    const double pg_ms = register_ms_per_pager(in_schema, pagers);
    admin->run("DROP SCHEMA " + schema + " CASCADE");
    admin->run("CREATE SCHEMA " + schema);
    const double pg_job_ms = register_ms_per_pager(in_schema, pagers, Pagers::Block);
    admin->run("DROP SCHEMA " + schema + " CASCADE");
    admin->run("CREATE SCHEMA " + schema);
    const double pg_list_ms = register_ms_per_pager(in_schema, pagers, Pagers::List, &pg_made_ms);
    admin->run("DROP SCHEMA " + schema + " CASCADE");
    if (pg_ms < 0 || pg_job_ms < 0 || pg_list_ms < 0) return 1;
    print_register("PostgreSQL", pg_ms, 3, transfers);
    print_register("PostgreSQL", pg_job_ms, 3, {transfers[1]}, Pagers::Block);
    print_register("PostgreSQL", pg_list_ms, 3, {transfers[1]}, Pagers::List);
    std::printf("  of which the list of %d rows made and checked: %.1f ms\n", pagers, pg_made_ms);
    return 0;
}
