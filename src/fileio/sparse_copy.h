#pragma once
// Copying part of a file with its holes kept as holes.  A table may carry a long tail that is
// mostly holes (made by truncate, or by a tool that seeks past the end); copying it byte by
// byte would turn a few kilobytes on disk into gigabytes, and take as long.

#include <sys/types.h>

#include <cstdint>

namespace qrv47::fileio {

// Bytes of `fd` between `from` and `end` that hold data, as the filesystem reports them
// (SEEK_DATA/SEEK_HOLE); a filesystem that cannot tell counts everything as data.  -1 on error
// (errno set).
off_t data_bytes(int fd, off_t from, off_t end);

// Copies bytes `from` to `end` of `in` to the same offsets of `out`: the data through the
// kernel (copy_file_range, which may share blocks), the holes left as holes, and `out` made
// `end` bytes long.  False on error (errno set).
bool copy_sparse(int in, int out, off_t from, off_t end);

}  // namespace qrv47::fileio
