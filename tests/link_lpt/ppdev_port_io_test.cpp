// What the ppdev backend says when it cannot reach a port.  The claim itself needs a real
// parallel port and is not exercised here.

#include "link/ppdev/ppdev_port_io.h"

#include <gtest/gtest.h>

#include <string>

#include "fake_parport_tree.h"

namespace qrv47 {
namespace {

bool mentions(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(PpdevPortIo, ABaseTheKernelDoesNotListIsNoPort) {
    FakeParportTree tree;
    tree.add_port(0, "888\t1912\n");
    PpdevPortIo io(tree.paths());
    const PortOpenResult opened = io.open(0x278);
    EXPECT_EQ(opened.error, PortOpenError::kNoPort);
    EXPECT_TRUE(mentions(opened.detail, "0x278")) << opened.detail;
    EXPECT_FALSE(io.is_open());
}

TEST(PpdevPortIo, AKnownPortWithoutItsDeviceNodePointsAtPpdev) {
    FakeParportTree tree;
    tree.add_port(0, "888\t1912\n");
    PpdevPortIo io(tree.paths());
    const PortOpenResult opened = io.open(0x378);
    EXPECT_EQ(opened.error, PortOpenError::kRefused);
    EXPECT_TRUE(mentions(opened.detail, "modprobe ppdev")) << opened.detail;
}

TEST(PpdevPortIo, ADeviceThatIsNoParallelPortIsRefusedAndLeftClosed) {
    FakeParportTree tree;
    tree.add_port(0, "888\t1912\n");
    tree.add_plain_file_device(0);
    PpdevPortIo io(tree.paths());
    const PortOpenResult opened = io.open(0x378);
    EXPECT_EQ(opened.error, PortOpenError::kRefused);
    EXPECT_TRUE(mentions(opened.detail, "not a parallel port device")) << opened.detail;
    EXPECT_FALSE(io.is_open());
}

TEST(PpdevPortIo, ANamedDeviceIsUsedForEveryBase) {
    FakeParportTree tree;  // lists no ports at all
    PpdevPortIo io(tree.paths());
    io.use_device(tree.dev() + "/parport7");
    PortOpenResult opened = io.open(0x378);
    // Named by the technician, so its absence is reported rather than passed over.
    EXPECT_EQ(opened.error, PortOpenError::kRefused);
    EXPECT_TRUE(mentions(opened.detail, tree.dev() + "/parport7: no such device")) << opened.detail;

    tree.add_plain_file_device(7);
    opened = io.open(0x3BC);
    EXPECT_EQ(opened.error, PortOpenError::kRefused) << "found, but no ioctl works on it";
}

TEST(PpdevPortIo, RegisterAccessWithoutAPortIsAnError) {
    PpdevPortIo io;
    std::uint8_t value = 0;
    EXPECT_FALSE(io.write(0x378, 0xFC).is_ok());
    EXPECT_FALSE(io.read(0x379, value).is_ok());
    EXPECT_TRUE(io.close().is_ok());
}

}  // namespace
}  // namespace qrv47
