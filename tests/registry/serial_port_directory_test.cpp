// The serial-port list under HKLM\HARDWARE\DEVICEMAP\SERIALCOMM.

#include <filesystem>
#include <string>
#include <vector>

#include "registry/serial_port_directory.h"
#include "registry_fixture.h"

namespace qrv47::testing {
namespace {

namespace fs = std::filesystem;
// Where SerialPortDirectory publishes its list: each value is named by a device path and holds
// that port's COM name.
const std::string kSerialComm = "HKLM\\HARDWARE\\DEVICEMAP\\SERIALCOMM";

// A folder laid out like /sys/class/tty.
class FakeSysfs {
public:
    // Creates a tty entry under the temporary folder. It can add a "device" subfolder and a "type"
    // file holding the given text and a newline.
    void add(const std::string& name, bool has_device, const char* type = nullptr) {
        const fs::path entry = fs::path(dir.path()) / name;
        fs::create_directories(entry);
        if (has_device) fs::create_directories(entry / "device");
        if (type) write_file((entry / "type").string(), std::string(type) + "\n");
    }
    // Deleting an entry stands for unplugging that device.
    void remove(const std::string& name) { fs::remove_all(fs::path(dir.path()) / name); }
    std::string root() const { return dir.path(); }

private:
    TempDir dir;
};

// std::get throws if an entry is not a string, which fails the test.
std::vector<std::string> texts(const std::vector<RegistryEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(std::get<std::string>(e));
    return out;
}

// preferred_port reads the number from the file name: ttyS n gives n+1, ttyUSB n gives 33+n, and
// ttyACM n gives 65+n (ttyUSB3 gives 36). Only the file name matters, so "/tmp/x/ttyS4" gives 5.
// Other names, a missing number, or characters after the number give 0.
TEST(SerialPortNumbers, FollowTheDeviceName) {
    const struct {
        const char* path;
        int port;
    } cases[] = {
        {"/dev/ttyS0", 1},    {"/dev/ttyS9", 10},   {"/dev/ttyUSB0", 33}, {"/dev/ttyUSB3", 36},
        {"/dev/ttyACM0", 65}, {"/tmp/x/ttyS4", 5},  {"/dev/rfcomm0", 0},  {"/dev/ttyS", 0},
        {"/dev/ttySX1", 0},   {"/dev/ttyUSB0x", 0}, {"/dev/pts/3", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SerialPortDirectory::preferred_port(c.path), c.port) << c.path;
}

// scan_sysfs keeps only entries that have a "device" subfolder, and drops a ttyS entry whose type
// file reads 0. It returns /dev paths in name order, and a missing folder gives an empty list.
TEST(SerialPortDirectoryScan, TakesTtysWithADeviceAndSkipsEmptyLegacyPorts) {
    FakeSysfs sysfs;
    sysfs.add("tty0", false);
    sysfs.add("console", false);
    sysfs.add("ttyS0", true, "4");
    sysfs.add("ttyS1", true, "0");
    sysfs.add("ttyUSB0", true);
    sysfs.add("ttyACM1", true);
    sysfs.add("rfcomm0", true);
    EXPECT_EQ(
        SerialPortDirectory::scan_sysfs(sysfs.root()),
        (std::vector<std::string>{"/dev/rfcomm0", "/dev/ttyACM1", "/dev/ttyS0", "/dev/ttyUSB0"}));
    EXPECT_TRUE(SerialPortDirectory::scan_sysfs(sysfs.root() + "/missing").empty());
}

// After publish, every enumeration of the key reflects the folder as it is at that moment. Devices
// without a preferred number are numbered from 97 upward.
TEST(SerialPortDirectoryKey, ListsPortsByNumberAndFollowsPlugging) {
    FakeSysfs sysfs;
    sysfs.add("ttyS0", true, "4");
    sysfs.add("ttyUSB0", true);
    sysfs.add("rfcomm0", true);
    SerialPortDirectory ports(sysfs.root());
    RegistryStore store;
    ports.publish(store);
    clsRegistryAccess reg(store);

    std::vector<std::string> names;
    std::vector<RegistryEntry> values;
    ASSERT_EQ(reg.EnumValues(kSerialComm, names, values, -1), 3);
    // Values are ordered by port number and read "COM" followed by that number.
    EXPECT_EQ(names, (std::vector<std::string>{"/dev/ttyS0", "/dev/ttyUSB0", "/dev/rfcomm0"}));
    EXPECT_EQ(texts(values), (std::vector<std::string>{"COM1", "COM33", "COM97"}));
    EXPECT_EQ(ports.device_path(97), "/dev/rfcomm0");

    // Unplugged and plugged again: the same number; a new device never gets an old one.
    sysfs.remove("rfcomm0");
    sysfs.add("ttyACM0", true);
    sysfs.add("rfcomm1", true);
    ASSERT_EQ(reg.EnumValues(kSerialComm, names, values, -1), 4);
    // rfcomm1 gets 98 rather than the 97 that rfcomm0 left free, because a number once given stays
    // reserved for its device.
    EXPECT_EQ(texts(values), (std::vector<std::string>{"COM1", "COM33", "COM65", "COM98"}));
    sysfs.add("rfcomm0", true);
    ASSERT_EQ(reg.EnumValues(kSerialComm, names, values, -1), 5);
    EXPECT_EQ(std::get<std::string>(values.back()), "COM98");
    EXPECT_EQ(names[3], "/dev/rfcomm0");
    // When rfcomm0 returns it gets 97 back, so it sorts before rfcomm1's COM98.
    EXPECT_EQ(std::get<std::string>(values[3]), "COM97");
    EXPECT_EQ(ports.device_path(97), "/dev/rfcomm0");
    // No device has port 2, so the lookup gives std::nullopt.
    EXPECT_EQ(ports.device_path(2), std::nullopt);

    // The list belongs to the system: the program cannot change it.
    EXPECT_EQ(reg.WriteString(kSerialComm, "/dev/fake", "COM5"), 0);
    // The refused write leaves no handle open in the store.
    EXPECT_EQ(store.open_handle_count(), 0u);
}

// "/dev/pts/7" has no preferred number and takes 97. ttyS96 prefers 97, finds it taken and gets
// the next free number, 98. The duplicate path is listed once.
TEST(SerialPortDirectoryKey, ExplicitListAndNumbersTakenByOthers) {
    // ttyS96 would be COM97, already given to the first other device.
    SerialPortDirectory ports(std::vector<std::string>{"/dev/pts/7", "/dev/ttyS96", "/dev/ttyS96"});
    const auto now = ports.current();
    ASSERT_EQ(now.size(), 2u);
    EXPECT_EQ(now[0].path, "/dev/pts/7");
    EXPECT_EQ(now[0].port, 97);
    EXPECT_EQ(now[1].path, "/dev/ttyS96");
    EXPECT_EQ(now[1].port, 98);

    // Emptying the device list empties current(), but device_path still answers 98 from the
    // numbers already handed out.
    ports.set_devices({});
    EXPECT_TRUE(ports.current().empty());
    EXPECT_EQ(ports.device_path(98), "/dev/ttyS96");
}

}  // namespace
}  // namespace qrv47::testing
