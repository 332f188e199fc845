#pragma once
// A throw-away /proc/sys/dev/parport and /dev in a temporary directory.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "link/ppdev/parport_lookup.h"

namespace qrv47 {

class FakeParportTree {
  public:
    FakeParportTree() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "qrv47-parport-XXXXXX").string();
        if (!mkdtemp(pattern.data())) ADD_FAILURE() << "cannot create a temporary directory";
        root_ = pattern;
        std::filesystem::create_directories(proc());
        std::filesystem::create_directories(dev());
    }
    ~FakeParportTree() {
        std::error_code ignored;  // a leftover temporary directory harms nobody
        std::filesystem::remove_all(root_, ignored);
    }
    FakeParportTree(const FakeParportTree&) = delete;
    FakeParportTree& operator=(const FakeParportTree&) = delete;

    void add_port(int number, const std::string& base_addr) {
        const std::string dir = proc() + "/parport" + std::to_string(number);
        std::filesystem::create_directories(dir);
        std::ofstream(dir + "/base-addr") << base_addr;
    }
    void add_entry(const std::string& name) {
        std::filesystem::create_directories(proc() + "/" + name);
    }
    // A device node that is an ordinary file: it opens, but no ioctl works on it.
    void add_plain_file_device(int number) {
        std::ofstream(dev() + "/parport" + std::to_string(number)) << "";
    }

    const std::string& root() const { return root_; }
    std::string proc() const { return root_ + "/proc"; }
    std::string dev() const { return root_ + "/dev"; }
    ParportPaths paths() const { return {proc(), dev()}; }

  private:
    std::string root_;
};

}  // namespace qrv47
