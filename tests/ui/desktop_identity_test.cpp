// The window names itself as its desktop entry does, so docks show the entry's icon for it.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <fstream>
#include <string>

#include "qt_app.h"
#include "ui/desktop_identity.h"

namespace qrv47::ui {
namespace {

// The value of KEY in the [Desktop Entry] group of the file at PATH; empty when absent.
std::string desktop_key(const char* path, const std::string& key) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    return {};
}

TEST(DesktopIdentity, AppIdAndWindowClassAreTheDesktopEntrysId) {
    testing::qt_app();
    identify_to_desktop();
    const std::string name =
        std::string(QRV47_DESKTOP_ENTRY).substr(std::string(QRV47_DESKTOP_ENTRY).rfind('/') + 1);
    const std::string suffix = ".desktop";
    ASSERT_GT(name.size(), suffix.size());
    ASSERT_EQ(name.substr(name.size() - suffix.size()), suffix);
    const std::string file_id = name.substr(0, name.size() - suffix.size());
    EXPECT_EQ(file_id, desktop_entry_id());
    // Wayland's app_id.
    EXPECT_EQ(QGuiApplication::desktopFileName().toStdString(), file_id);
    // X11's WM_CLASS class, which the entry's StartupWMClass names.
    EXPECT_EQ(QCoreApplication::applicationName().toStdString(), file_id);
    EXPECT_EQ(desktop_key(QRV47_DESKTOP_ENTRY, "StartupWMClass"), file_id);
}

}  // namespace
}  // namespace qrv47::ui
