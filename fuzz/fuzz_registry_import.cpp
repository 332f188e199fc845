// A REGEDIT4 file of any content, imported into an empty registry and then written out again.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz_support.h"
#include "registry/registry_access.h"
#include "registry/registry_store.h"

using namespace qrv47;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    size = std::min<std::size_t>(size, 16 * 1024);
    RegistryStore store;
    clsRegistryAccess registry(store);
    (void)registry.ImportFromReg(fuzz::scratch_file("in.reg", data, size));
    // What was imported must export again; the export refuses to overwrite, so clear first.
    const std::string out = fuzz::scratch_folder() + "/out.reg";
    std::remove(out.c_str());
    (void)registry.ExportToReg("HKEY_CURRENT_USER", out, true);
    return 0;
}
