// Saving a table that carries a large tail past its 1024 bytes: time per save and the peak
// memory of the process, which must stay near its size before the first save (the tail is
// streamed, never held).
//
//   table_save_bench [tail-MiB [saves [folder]]]     defaults: 100 MiB, 5 saves, /tmp

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "image/pager_image.h"
#include "tablefile/table_file.h"

namespace {
long peak_rss_kib() {
    struct rusage ru {};
    ::getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}
}  // namespace

int main(int argc, char** argv) {
    const long tail_mib = argc > 1 ? std::atol(argv[1]) : 100;
    const int saves = argc > 2 ? std::atoi(argv[2]) : 5;
    const std::string folder = argc > 3 ? argv[3] : "/tmp";
    const std::string file = folder + "/qrv47-save-bench-" + std::to_string(::getpid()) + ".tbl";

    qrv47::PagerImage image{};
    if (!qrv47::write_table_file(file, image)) return 1;
    // The tail is written out, not left sparse, so every save copies real blocks.
    {
        std::FILE* f = std::fopen(file.c_str(), "ab");
        std::string chunk(1 << 20, '\x5A');
        for (long i = 0; i < tail_mib && f; ++i) std::fwrite(chunk.data(), 1, chunk.size(), f);
        if (!f || std::fclose(f) != 0) return 1;
    }
    std::printf("tail %ld MiB, %d saves in %s\n", tail_mib, saves, folder.c_str());
    std::printf("peak memory before the first save: %ld KiB\n", peak_rss_kib());
    double total_ms = 0;
    for (int i = 0; i < saves; ++i) {
        image[0] = static_cast<std::uint8_t>(i);
        const auto t0 = std::chrono::steady_clock::now();
        const qrv47::Status s = qrv47::write_table_file(file, image);
        const auto t1 = std::chrono::steady_clock::now();
        if (!s) {
            std::fprintf(stderr, "save failed: %s\n", s.message().c_str());
            ::unlink(file.c_str());
            return 1;
        }
        total_ms += std::chrono::duration<double, std::milli>(t1 - t0).count();
    }
    std::printf("time per save: %.1f ms\n", total_ms / saves);
    std::printf("peak memory after the saves: %ld KiB\n", peak_rss_kib());
    ::unlink(file.c_str());
    return 0;
}
