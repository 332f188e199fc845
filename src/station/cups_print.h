#pragma once
// Papers sent straight to a printer through CUPS (libcups): the PDF the station made goes to
// the queue as it is, and CUPS's filters make of it what the printer takes.  The server is
// the one libcups finds (CUPS_SERVER, ~/.cups/client.conf, the local scheduler).

#include <string>

#include "common/status.h"

namespace qrv47::station {

// What a print dialog chose beside the printer.
struct PrintChoice {
    std::string printer;  // empty: CUPS's default destination
    int copies = 1;
    std::string pages;  // CUPS's page-ranges ("1-3,5"); empty: every page
};

// Prints `pdf` as `choice` says, as a job titled `title`.  `used`: the queue it went to; `job`:
// CUPS's id of the print job.  Errors as below.
Status print_pdf(const PrintChoice& choice, const std::string& title, const std::string& pdf,
                 std::string& used, int& job);

// Prints `pdf` on the queue `printer`, or on CUPS's default destination when it is empty, as a
// job titled `title`.  `used`: the queue it went to; `job`: CUPS's id of the print job.  An error,
// saying so, when CUPS knows no such printer (or has no default), cannot be reached, or refuses the
// job.
Status print_pdf(const std::string& printer, const std::string& title, const std::string& pdf,
                 std::string& used, int& job);

// "Delivery sheet of job ward-7 sent to printer office (print job 12)".
std::string sent_to_printer_text(const std::string& what, const std::string& printer, int job);

}  // namespace qrv47::station
