// A table file of any content: loaded as File>Open loads it, every control bound from it, and
// every field decoded as `show` prints it.  A file whose model name is wrong is refused; the
// same bytes with the name put right are then loaded, so every image reaches the binding.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "cli/field_dump.h"
#include "editor/editor.h"
#include "fuzz_support.h"
#include "image/pager_image.h"
#include "tablefile/table_file.h"

using namespace qrv47;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Past 1024 bytes a table's tail is only carried along; a little of it is enough.
    size = std::min<std::size_t>(size, kImageSize + 64);
    fuzz::SilentOperator op;
    editor::Editor ed(op, editor::Editor::Config{LinkType::Lpt, fuzz::scratch_folder()});
    ed.start_up();

    ed.open_path(fuzz::scratch_file("any.tbl", data, size));
    if (ed.state.current_file != fuzz::scratch_folder() + "/any.tbl") {
        std::vector<std::uint8_t> named(data, data + size);
        named.resize(std::max<std::size_t>(named.size(), kImageSize));
        std::memcpy(&named[kTableModelOffset], "QRV47", 5);
        ed.open_path(fuzz::scratch_file("named.tbl", named.data(), named.size()));
    }
    (void)cli::dump_fields(ed);
    return 0;
}
