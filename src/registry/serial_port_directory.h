#pragma once
// The PC's serial ports as the registry key HKLM\HARDWARE\DEVICEMAP\SERIALCOMM lists them:
// one string value per port, named by the device path, whose text is the port name "COMn".
//
// The ports come from sysfs (the tty devices under /sys/class/tty that have a `device`
// link, without the legacy ttyS ports that have no UART behind them, whose `type` reads 0)
// or from an explicit device list given by the tests or on the command line.  The list is
// taken afresh each time the key is opened, so ports that appear or vanish show at once.
//
// Port numbers follow the device name where they can, so the same adapter gets the same
// number from run to run: ttyS<k> is COM(k+1), ttyUSB<k> COM(k+33), ttyACM<k> COM(k+65),
// anything else the next free number from 97.  Once given, a number stays with its device
// and is never handed to another one while the program runs.  The serial backend turns a
// port number back into its device path through device_path().

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "registry/registry_store.h"

namespace qrv47 {

struct SerialDevice {
    std::string path;  // "/dev/ttyUSB0"
    int port = 0;      // 33
};

class SerialPortDirectory {
public:
    // The key under HKLM that the directory fills.
    static constexpr const char* kSerialCommSubkey = "HARDWARE\\DEVICEMAP\\SERIALCOMM";
    static constexpr const char* kSysfsTtyRoot = "/sys/class/tty";

    // Scans `sysfs_tty_root` (a directory laid out like /sys/class/tty).
    explicit SerialPortDirectory(std::string sysfs_tty_root = kSysfsTtyRoot);
    // Uses exactly these device paths instead of scanning.
    explicit SerialPortDirectory(std::vector<std::string> devices);
    // publish() hands the store a pointer to this object.
    SerialPortDirectory(const SerialPortDirectory&) = delete;
    SerialPortDirectory& operator=(const SerialPortDirectory&) = delete;

    // Replaces the explicit device list (and stops scanning); numbers already given stay.
    void set_devices(std::vector<std::string> devices);

    // The ports present now, in port-number order.
    std::vector<SerialDevice> current();
    // The device a port number was given to, present or not.
    std::optional<std::string> device_path(int port) const;

    // Makes `store` list the ports under HKLM\HARDWARE\DEVICEMAP\SERIALCOMM, read-only.  The
    // directory must outlive the store's use of that key.
    void publish(RegistryStore& store);

    // The number a device of this path prefers by its name; 0 when it has no preference.
    static int preferred_port(const std::string& device_path);
    // Device paths of the serial ports under a sysfs tty root, sorted.
    static std::vector<std::string> scan_sysfs(const std::string& sysfs_tty_root);

private:
    int number_for(const std::string& path);

    std::string sysfs_root_;
    bool use_list_ = false;
    std::vector<std::string> devices_;
    std::map<std::string, int> numbers_;  // every device seen, with its number
    std::map<int, std::string> owners_;   // the reverse, for device_path()
};

}  // namespace qrv47
