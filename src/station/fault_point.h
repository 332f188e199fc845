#pragma once
// A seam for the tests that stop a station at each step of a pager.  fault_point("after-record")
// ends this process at once with SIGKILL, as a power cut or `kill -9` would, when the
// environment variable QRV47_FAULT_POINT names that point; "after-record:stop" stops it there
// with SIGSTOP instead, so that a test can break something (the register's server, the disk)
// at that very step and let the station go on with SIGCONT.  Several points may be named,
// separated by commas ("after-verify:stop,after-record:stop").  The variable is read once;
// without it the call does nothing.  The points a batch passes, in order:
//   before-reserve  after-reserve  before-gate (the pager's checks passed)  after-gate (the
//   write marked, no byte sent yet)
//   (the write and verify)  after-verify  after-record  after-save  (the log line)
// A stop mid-write is the simulated board's to make: it knows how many bytes it received.

namespace qrv47::station {

void fault_point(const char* name);

}  // namespace qrv47::station
