// Labels as a scanner or a person types them on standard input, one a line: whatever the
// bytes, each label the batch takes is one line of UTF-8 without controls, never empty, and
// the register keeps it in the pager's record; the reading ends with the input.
//
// Input: the bytes of standard input.

#include <cstddef>
#include <cstdint>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "cli/batch_front_end.h"
#include "common/text_check.h"
#include "register/register.h"

using namespace qrv47;

namespace {

// What the front end says goes nowhere: the fuzzer's own output stays readable.
struct NullBuffer : std::streambuf {
    int overflow(int c) override { return c; }
};

reg::Register& memory_register() {
    static std::unique_ptr<reg::Register> reg = [] {
        Status error;
        auto r = reg::Register::open(":memory:", error);
        if (!r) __builtin_trap();
        return r;
    }();
    return *reg;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static NullBuffer null;
    std::cerr.rdbuf(&null);
    std::cout.rdbuf(&null);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    std::istringstream input(std::string(reinterpret_cast<const char*>(data), size));
    cli::CliOperator op(std::nullopt);
    cli::CliFrontEnd front(op, input);
    static std::uint32_t capcode = 1000;
    const reg::Holder who{"bench1", 1};
    // A line a read returns is at least one byte of input, so the reading ends.
    for (std::size_t labels = 0; labels <= size; ++labels) {
        const std::optional<std::string> label = front.label();
        if (!label) return 0;
        if (label->empty() || text_fault(*label)) __builtin_trap();
        // The register's record takes it, on the engine that cuts text at a NUL.
        if (++capcode > 2000000) capcode = 1000;
        reg::Register& reg = memory_register();
        if (!reg.begin_writing({capcode}, who)) __builtin_trap();
        reg::PagerRecord p;
        p.time = "2026-05-01T10:00:00Z";
        p.station = "bench1";
        p.label = *label;
        p.capcodes[0] = {capcode, true, true};
        p.outcome = reg::kVerified;
        p.image_sha256 = std::string(64, 'a');
        if (!reg.record(p, who)) __builtin_trap();
        std::optional<reg::PagerRecord> kept;
        if (!reg.holder_of(capcode, kept) || !kept || kept->label != *label) __builtin_trap();
    }
    __builtin_trap();  // more labels than lines
}
