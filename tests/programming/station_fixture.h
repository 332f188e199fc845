/*
 * Builds each test's station from a fresh editor in a temporary folder and a simulated programmer
 * on the link named by the test parameter. One ProgrammingOperations joins the two, and the editor
 * is told to use it. On the parallel port, a simulated port holds the factory pager and an LptBus
 * probes it. Over USB, a simulated board serves a copy of the factory memory and its device is
 * published to the serial-port directory. The scripted operator's pump then steps the board and
 * advances the shared simulated clock by 10 ms. pager() reads whichever memory the live link uses.
 */
#pragma once
// The editor of the window wired to a simulated programmer on either link, all on one thread:
// the parallel-port adapter with its EEPROM, or the USB board on a pseudo-terminal driven by
// the operator's event pump.  Time is simulated in both.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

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
#include "scripted_operator.h"
#include "sim/lpt/sim_lpt_port.h"
#include "sim/pager_memory.h"
#include "sim/sim_clock.h"
#include "sim/usb/usb_board_sim.h"

namespace qrv47::testing {

// The identity overload, for fixtures whose parameter is the link itself.
inline LinkType link_of(LinkType link) { return link; }

// Parameterised by anything link_of() can name the link of.
template <typename Param>
class StationFixture : public ::testing::TestWithParam<Param> {
protected:
    LinkType link_type() const { return link_of(this->GetParam()); }

    void SetUp() override {
        char tmpl[] = "/tmp/qrv47-station-XXXXXX";
        // mkdtemp fills in the XXXXXX in place, so each test gets its own folder.
        folder_ = mkdtemp(tmpl);
        ed = std::make_unique<editor::Editor>(op, editor::Editor::Config{link_type(), folder_});
        ed->start_up();
        factory = sim::PagerMemory::factory(assemble_default_image(default_tables()));
        if (link_type() == LinkType::Lpt) {
            port = std::make_unique<sim::SimLptPort>(clock);
            port->seat_pager(factory);
            // Recording of port accesses is turned off for these tests.
            port->record_accesses = false;
            delay = std::make_unique<BusDelay>(clock);
            bus = std::make_unique<LptBus>(*port, *delay, ed->dialog_operator(), ed->transfer);
            ASSERT_TRUE(bus->LptProbe());
        } else {
            usb_memory = factory;
            board = std::make_unique<sim::UsbBoardSim>(usb_memory, clock);
            const Status opened = board->open();
            ASSERT_TRUE(opened.is_ok()) << opened.message();
            ports_dir.publish(store);
            ports_dir.set_devices({board->device_path()});
            // USB transfers make progress only through this pump: each call steps the board once
            // and advances time by 10 ms.
            op.on_pump = [this] {
                board->pump(1);
                clock.advance_ms(10);
            };
            usb = std::make_unique<UsbLink>(usb_state, serial, registry, clock, ed->dialog_operator());
            ASSERT_TRUE(usb->UsbProbe());
        }
        ops = std::make_unique<ProgrammingOperations>(link_type(), ed->programming_host(),
                                                      ed->dialog_operator(), ed->transfer,
                                                      bus.get(), usb.get(), &usb_state);
        ed->set_programming(ops.get());
        // Drops whatever probing showed, so each test sees only its own messages.
        op.clear();
    }
    // Removes the temporary folder together with any files the test saved there.
    void TearDown() override { std::filesystem::remove_all(folder_); }

    bool lpt() const { return link_type() == LinkType::Lpt; }
    // The memory of the pager in the programmer.
    sim::PagerMemory& pager() { return lpt() ? port->pager()->memory() : usb_memory; }
    PagerImage pager_image() { return pager().image(); }

    ScriptedOperator op;
    std::unique_ptr<editor::Editor> ed;
    sim::PagerMemory factory;
    sim::SimClock clock;

    std::unique_ptr<sim::SimLptPort> port;
    std::unique_ptr<BusDelay> delay;
    std::unique_ptr<LptBus> bus;

    sim::PagerMemory usb_memory;
    std::unique_ptr<sim::UsbBoardSim> board;
    RegistryStore store;
    clsRegistryAccess registry{store};
    SerialPortDirectory ports_dir{std::vector<std::string>{}};
    TermiosSerialPorts serial{[this](int p) { return ports_dir.device_path(p); }};
    UsbLinkState usb_state;
    std::unique_ptr<UsbLink> usb;

    std::unique_ptr<ProgrammingOperations> ops;

private:
    std::string folder_;
};

using StationTest = StationFixture<LinkType>;

// Gives each instantiation a readable test name.
inline std::string link_name(const ::testing::TestParamInfo<LinkType>& info) {
    return info.param == LinkType::Lpt ? "Lpt" : "Usb";
}

}  // namespace qrv47::testing
