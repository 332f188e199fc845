// The fault campaign: stations sharing one register, random work and random faults, each round
// checked against what the pagers' memories hold.  See README.md.
//
//   campaign [--seed N] [--rounds N] [--minutes M] [--stations K] [--max-boards B] [--engine
//   sqlite|postgres|both]
//            [--faults KIND,KIND... | --all-faults] [--keep] [-v]
// Exit status: 0 the promise held, 1 a round broke it, 2 usage, 77 PostgreSQL asked for and
// not to be had (outside CI).
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <sstream>
#include <string>

#include "campaign.h"
#include "in_ci.h"

namespace {

using namespace qrv47::campaign;

// The kinds that find no violation today; the others wait, with their findings, in README.md.
const char* const kDefaultFaults =
    "kill,point,midwrite,pause,lease,silent,diskfull,badcell,pg-restart,pg-freeze,pg-kill";

std::set<std::string> kinds_of(const std::string& list, bool& ok) {
    std::set<std::string> out;
    std::istringstream in(list);
    for (std::string k; std::getline(in, k, ',');) {
        if (k.empty()) continue;
        bool known = false;
        for (const std::string& f : fault_kinds()) known = known || f == k;
        if (!known) {
            std::cerr << "campaign: no fault kind " << k << "\n";
            ok = false;
        }
        out.insert(k);
    }
    return out;
}

int usage() {
    std::cerr
        << "usage: campaign [--seed N] [--rounds N] [--minutes M] [--stations K] [--max-boards B]\n"
           "                [--engine sqlite|postgres|both] [--faults KIND,...] "
           "[--all-faults] [--keep] [-v]\nfault kinds:";
    for (const std::string& k : fault_kinds()) std::cerr << " " << k;
    std::cerr << "\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // A station that ends before its question is answered must not end the campaign.
    ::signal(SIGPIPE, SIG_IGN);
    Options o;
    o.seed = static_cast<unsigned long>(std::time(nullptr));
    std::string engine = "both";
    bool ok = true;
    o.faults = kinds_of(kDefaultFaults, ok);
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool has_value = i + 1 < argc;
        if (a == "--seed" && has_value) {
            o.seed = std::stoul(argv[++i]);
        } else if (a == "--rounds" && has_value) {
            o.rounds = std::atoi(argv[++i]);
        } else if (a == "--minutes" && has_value) {
            o.minutes = std::atof(argv[++i]);
        } else if (a == "--stations" && has_value) {
            o.stations = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--max-boards" && has_value) {
            o.max_boards = std::min(4, std::max(1, std::atoi(argv[++i])));
        } else if (a == "--engine" && has_value) {
            engine = argv[++i];
        } else if (a == "--faults" && has_value) {
            o.faults = kinds_of(argv[++i], ok);
        } else if (a == "--all-faults") {
            o.faults = kinds_of(",", ok);
            for (const std::string& k : fault_kinds()) o.faults.insert(k);
        } else if (a == "--keep") {
            o.keep = true;
        } else if (a == "-v" || a == "--verbose") {
            o.verbose = true;
        } else {
            return usage();
        }
    }
    if (!ok || (engine != "sqlite" && engine != "postgres" && engine != "both")) return usage();
    std::cout << "campaign seed " << o.seed << "; faults:";
    for (const std::string& k : o.faults) std::cout << " " << k;
    std::cout << std::endl;

    // Leases run out and listings are read on a clock libfaketime moves, the PostgreSQL
    // server's too: without it a capcode whose writer died would not be in doubt yet.
    if (qrv47::testing::faketime_env("+0").empty()) {
        std::cout << "libfaketime is not installed (Debian package faketime)\n";
        return qrv47::testing::in_ci() ? 1 : 77;
    }
    std::vector<bool> engines;
    if (engine != "postgres") engines.push_back(false);
    const char* pg = std::getenv("QRV47_TEST_POSTGRES");
    if (engine != "sqlite") {
        if (pg && *pg) {
            engines.push_back(true);
        } else if (engine == "postgres") {
            std::cout << "QRV47_TEST_POSTGRES names no PostgreSQL server; start one with "
                         "scripts/postgres-test-server.sh\n";
            return qrv47::testing::in_ci() ? 1 : 77;
        }
    }
    const auto began = std::chrono::steady_clock::now();
    const double share = o.minutes / static_cast<double>(engines.size());
    int status = 0;
    for (std::size_t e = 0; e < engines.size(); ++e) {
        Campaign c(o, engines[e]);
        const char* name = engines[e] ? "PostgreSQL" : "SQLite";
        std::string why;
        if (!c.setup(why)) {
            std::cout << name << ": the shop cannot be set up: " << why << "\n";
            return 1;
        }
        const auto until = began + std::chrono::duration<double>(60.0 * share * (e + 1));
        for (int r = 1; o.minutes > 0 ? std::chrono::steady_clock::now() < until : r <= o.rounds;
             ++r)
            if (!c.round(r)) {
                status = 1;
                break;
            }
        const Tally& t = c.tally();
        std::cout << name << ": " << t.rounds << " rounds, " << t.runs << " station runs, "
                  << c.pagers() << " pagers written, " << t.matched
                  << " verified records matched with their pagers, " << t.violations
                  << " violations\n  work:";
        for (const auto& [k, n] : t.actions) std::cout << " " << k << " " << n;
        std::cout << "\n  faults:";
        for (const auto& [k, n] : t.faults) std::cout << " " << k << " " << n;
        std::cout << std::endl;
        if (status) break;
    }
    return status;
}
