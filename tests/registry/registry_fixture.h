#pragma once
// A fresh store and component for each test, and a check that no test leaves a key open.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "registry/registry_access.h"
#include "registry/registry_store.h"

namespace qrv47::testing {

class RegistryTest : public ::testing::Test {
protected:
    void TearDown() override {
        EXPECT_EQ(store.open_handle_count(), 0u) << "an operation left a key open";
    }

    RegistryStore store;
    clsRegistryAccess reg{store};
};

// A scratch folder removed after the test.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qrv47-XXXXXX").string();
        path_ = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void write_file(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace qrv47::testing
