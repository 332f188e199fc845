#pragma once
// The register's promise, checked against what the pagers' memories really hold (read from
// their memory files with the program's own image code) and what the register lists once
// every lease has run out:
//   1. no individual capcode is in two live pagers (the shop's declared group capcodes
//      aside, and a lost pager's replacement: the lost one is not live);
//   2. every capcode in a pager's memory is recorded, in doubt, or settled by a person as
//      programmed (this program keeps no journal of its own on a station);
//   3. every verified record the campaign can name the pager of holds that pager's capcodes,
//      unless the pager has been written since.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "fault_rig.h"
#include "shop.h"

namespace qrv47::campaign {

// The six capcode slots' values in a memory file, and which are individual (enabled, in the
// campaign's range, not a declared group capcode); false when the file cannot be read.
struct PagerCapcodes {
    std::uint32_t slot[6] = {};
    std::vector<std::uint32_t> individual;
};
bool pager_capcodes(const std::string& memfile, PagerCapcodes& out);

// The record's capcode1..capcode6 as numbers.
std::vector<std::uint32_t> record_capcodes(const std::map<std::string, std::string>& record);

// Every breach of the promise, as a sentence each (none: the promise held).
std::vector<std::string> check_invariant(const std::vector<Pager>& pagers,
                                         const std::vector<Attributed>& attributed,
                                         const std::set<std::uint32_t>& settled,
                                         const testing::RegisterView& view);

}  // namespace qrv47::campaign
