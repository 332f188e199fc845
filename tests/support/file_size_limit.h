#pragma once
// A disk that is full for one file, as the kernel itself refuses the write: while a
// FileSizeLimit is in force, a write that would take any file of this process (and of the
// programs it starts, which inherit the limit) past `bytes` fails with EFBIG ("File too
// large") instead of being written - the same failed write(2) a full disk gives with ENOSPC,
// on the same code path.  SIGXFSZ, which the kernel sends with it, is ignored meanwhile.
// Keep every other file the test writes (tables, memory files) well below the limit.

#include <signal.h>
#include <sys/resource.h>

#include <fstream>
#include <string>

namespace qrv47::testing {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit limited{bytes, old_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        ::signal(SIGXFSZ, old_handler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    sighandler_t old_handler_ = SIG_DFL;
};

// A production log exactly `bytes` long - its header row, then a comment line as padding,
// ending with a line break - so that it opens normally and its next row does not fit under a
// FileSizeLimit of the same size.
inline void fill_log(const std::string& path, const std::string& header, std::size_t bytes) {
    std::string text = header + "\n";
    const std::size_t used = text.size() + 1;  // and the padding's line break
    text += "#" + std::string(bytes > used + 1 ? bytes - used - 1 : 0, ' ') + "\n";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

}  // namespace qrv47::testing
