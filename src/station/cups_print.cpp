/*
 * Sends one PDF to a CUPS queue as a single job. A throwaway connection first tells an unreachable
 * scheduler apart from an unknown printer. Then the destination is looked up, the job is created
 * with the copies and page ranges of a PrintChoice, the whole document is streamed, and the job is
 * finished. The printer-name overload wraps the name in a default PrintChoice. `used` and `job`
 * are reset on entry, so a failure before the lookup leaves them empty and 0.
 */
#include "station/cups_print.h"

#include <cups/cups.h>

#include <memory>

namespace qrv47::station {

namespace {

struct DestFree {
    // cupsGetNamedDest returns a single destination, so it is freed with a count of 1.
    void operator()(cups_dest_t* d) const { cupsFreeDests(1, d); }
};

std::string cups_error() {
    const char* e = cupsLastErrorString();
    // A null or empty error string from libcups is replaced so that messages never end in a bare
    // colon.
    return e && *e ? e : "no reason given";
}

}  // namespace

Status print_pdf(const std::string& printer, const std::string& title, const std::string& pdf,
                 std::string& used, int& job) {
    PrintChoice choice;
    choice.printer = printer;
    // The default PrintChoice has copies 1 and no pages, so this path sends the job with no
    // options.
    return print_pdf(choice, title, pdf, used, job);
}

Status print_pdf(const PrintChoice& choice, const std::string& title, const std::string& pdf,
                 std::string& used, int& job) {
    const std::string& printer = choice.printer;
    used.clear();
    job = 0;
    // Whether the scheduler answers at all, said apart from a printer it does not have.
    if (http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(),
                                    1, 10000, nullptr))
        httpClose(http);
    else
        return Status::error(std::string("the print system (CUPS at ") + cupsServer() +
                             ") cannot be reached: " + cups_error());
    std::unique_ptr<cups_dest_t, DestFree> dest(
        cupsGetNamedDest(CUPS_HTTP_DEFAULT, printer.empty() ? nullptr : printer.c_str(), nullptr));
    if (!dest) {
        if (printer.empty())
            return Status::error(
                "CUPS has no default printer: name one (lpstat -p lists them) or set a default "
                "(lpoptions -d PRINTER)");
        return Status::error("CUPS has no printer named " + printer + " (lpstat -p lists them)");
    }
    used = dest->name;
    // The dialog's copies and pages go with the job; CUPS's filters apply them.
    int count = 0;
    cups_option_t* options = nullptr;
    // Copies are sent only above 1, so a choice of 1 or less leaves the count to the queue's own
    // default.
    if (choice.copies > 1)
        count = cupsAddOption("copies", std::to_string(choice.copies).c_str(), count, &options);
    if (!choice.pages.empty())
        count = cupsAddOption("page-ranges", choice.pages.c_str(), count, &options);
    job = cupsCreateJob(CUPS_HTTP_DEFAULT, dest->name, title.c_str(), count, options);
    // The options are freed as soon as the job is created; they are not used after that.
    cupsFreeOptions(count, options);
    // CUPS job ids are positive, and 0 means the job was not created.
    if (job <= 0)
        return Status::error("printer " + used + " did not take the job: " + cups_error());
    // The final 1 marks this as the job's last document, so finishing it lets the job print.
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, dest->name, job, title.c_str(), CUPS_FORMAT_PDF, 1) !=
        HTTP_STATUS_CONTINUE)
        return Status::error("printer " + used + " did not take the document: " + cups_error());
    // The document in one stream; CUPS spools it before the printer sees a byte.
    if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, pdf.data(), pdf.size()) != HTTP_STATUS_CONTINUE) {
        // After a failed write, the document is closed and the job cancelled, so no partial job
        // stays in the queue.
        cupsFinishDocument(CUPS_HTTP_DEFAULT, dest->name);
        cupsCancelJob2(CUPS_HTTP_DEFAULT, dest->name, job, 0);
        return Status::error("the document did not reach printer " + used + ": " + cups_error());
    }
    // IPP status codes up to IPP_STATUS_OK_EVENTS_COMPLETE are the successful ones, and anything
    // above is a refusal.
    if (cupsFinishDocument(CUPS_HTTP_DEFAULT, dest->name) > IPP_STATUS_OK_EVENTS_COMPLETE)
        return Status::error("printer " + used + " refused the document: " + cups_error());
    return Status::ok();
}

std::string sent_to_printer_text(const std::string& what, const std::string& printer, int job) {
    return what + " sent to printer " + printer + " (print job " + std::to_string(job) + ")";
}

}  // namespace qrv47::station
