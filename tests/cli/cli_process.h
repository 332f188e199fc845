#pragma once
// qrv47ctl run as a process, the way a technician or a production script runs it, in a
// scratch folder of its own.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace qrv47::cli::testing {

struct Outcome {
    int status;
    std::string out;  // standard output
    std::string err;  // standard error
    // Both, for looking for a message wherever it went.
    std::string all() const { return out + err; }
};

inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<std::uint8_t> read_bytes(const std::string& path) {
    const std::string s = slurp(path);
    return {s.begin(), s.end()};
}

inline void write_bytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qrv47-cli-XXXXXX";
        dir = mkdtemp(tmpl);
        // Whatever the commands read or record goes to a register of the test's own.
        setenv("QRV47_REGISTER", path("register.sqlite").c_str(), 1);
        // And the station's settings are the test's own, not those of whoever runs it.
        setenv("XDG_DATA_HOME", path("data").c_str(), 1);
        // The messages compared are the English ones, whatever the desktop's language.
        setenv("LANGUAGE", "en", 1);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string path(const std::string& name) const { return dir + "/" + name; }

    // Standard input is never a terminal here: questions are answered No unless --yes.
    Outcome run(const std::string& args) const {
        const std::string err_file = path(".stderr");
        const std::string cmd =
            std::string(QRV47CTL) + " " + args + " 2>" + err_file + " </dev/null";
        FILE* p = ::popen(cmd.c_str(), "r");
        std::string out;
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        const int st = ::pclose(p);
        return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, out, slurp(err_file)};
    }

    // A fresh default table file.
    std::string new_table(const std::string& name) {
        const std::string file = path(name);
        const Outcome r = run("new " + file);
        EXPECT_EQ(r.status, 0) << r.all();
        return file;
    }

    std::string dir;
};

// A Pager command run against a simulated pager on the link given as the test's parameter
// ("lpt" or "usb"), its memory kept in `mem` between runs as a seated pager keeps it.
class SimulatedPagerTest : public CliTest, public ::testing::WithParamInterface<const char*> {
protected:
    static constexpr int kMemorySize = 2048;

    void SetUp() override {
        CliTest::SetUp();
        mem = path("pager.bin");
    }
    Outcome pager(const std::string& command, const std::string& more = "") {
        return run(command + " --link " + GetParam() + " --simulate=" + mem + " " + more);
    }
    bool lpt() const { return std::string(GetParam()) == "lpt"; }

    std::string mem;
};

}  // namespace qrv47::cli::testing
