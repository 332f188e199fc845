/*
 * Parses the link, port, simulation, trace, log, backup and register options that qrv47ctl and the
 * window share, one word at a time, then checks the combinations that no single option can judge.
 * take_link_option is called once per word with the caller's index. It fills a LinkOptions and
 * reports which option it took or why the word was malformed, leaving unknown words to the caller.
 * check_link_options runs once all words are taken, because it compares fields set by different
 * options.
 */
#include "station/link_options.h"

#include "common/text_check.h"
#include "language/translate.h"

namespace qrv47::station {

// The texts are marked with N_ for translation. Their columns line up across all four help texts.
const char* const kLinkOptionsHelp =
    N_("  --link lpt|usb                 programmer link (default: the build's)\n"
    "  --port DEVICE                  /dev/parportN, or the serial device of the USB board\n"
    "  --simulate[=MEMFILE]           a simulated pager; its memory kept in MEMFILE\n"
    "  --trace                        every bus transaction or frame on standard error\n"
    "  --paced-reads                  USB: pause 300 ms after each read request, as before\n");

const char* const kLogOptionHelp =
    N_("  --log CSV                      one line per pager programmed, appended to CSV\n");

const char* const kBackupOptionHelp =
    N_("  --backup DIR                   save each pager as DIR/<time>-<capcode 1>.tbl before\n"
    "                                 writing it\n");

const char* const kRegisterOptionHelp =
    N_("  --register LOCATION            the programming register: postgresql://USER@HOST/DB or\n"
    "                                 a SQLite file (default: QRV47_REGISTER, the settings file,\n"
    "                                 else register.sqlite in ~/.local/share/qrv47)\n");

LinkOptionMatch take_link_option(const std::vector<std::string>& words, std::size_t& i,
                                 LinkOptions& out) {
    const std::string& w = words[i];
    // An '=' splits "--name=value". For a word without one, substr(0, npos) keeps the whole word
    // as the name.
    const auto eq = w.find('=');
    const std::string name = w.substr(0, eq);
    const bool inline_value = eq != std::string::npos;
    // Takes the inline part when there is one, else the next word, moving i onto it so the
    // caller's loop skips it. False when the option was the last word. An inline empty value such
    // as "--port=" comes back empty, and the options below refuse it.
    auto value = [&](std::string& v) {
        if (inline_value) {
            v = w.substr(eq + 1);
            return true;
        }
        if (i + 1 >= words.size()) return false;
        v = words[++i];
        return true;
    };
    LinkOptionMatch m;
    auto fail = [&](std::string error) {
        m.error = std::move(error);
        return m;
    };
    if (name == "--link") {
        m.option = LinkOption::Link;
        std::string v;
        if (!value(v)) return fail("--link needs lpt or usb");
        // parse_link_type decides which words are accepted. link_given records that the link was
        // named, so callers can tell it from the build's default.
        const auto link = parse_link_type(v);
        if (!link) return fail("--link needs lpt or usb, not " + v);
        out.link = *link;
        out.link_given = true;
    } else if (name == "--port") {
        m.option = LinkOption::Port;
        // "--port" as the last word and "--port=" with nothing after it both end in this one
        // error.
        if (!value(out.port) || out.port.empty()) return fail("--port needs a device");
    } else if (name == "--simulate") {
        // The file is optional, so it can only be given as --simulate=MEMFILE.
        m.option = LinkOption::Simulate;
        out.simulate = true;
        // A bare --simulate leaves memfile empty, which gives a fresh pager for one run.
        if (inline_value) {
            out.memfile = w.substr(eq + 1);
            if (out.memfile.empty()) return fail("--simulate= needs a file name");
        }
    } else if (name == "--trace") {
        m.option = LinkOption::Trace;
        // Flags refuse an inline value. They never take the next word, so that word stays for the
        // caller.
        if (inline_value) return fail("--trace takes no value");
        out.trace = true;
    } else if (name == "--paced-reads") {
        m.option = LinkOption::PacedReads;
        if (inline_value) return fail("--paced-reads takes no value");
        out.paced_reads = true;
    } else if (name == "--log") {
        m.option = LinkOption::Log;
        if (!value(out.log) || out.log.empty()) return fail("--log needs a file name");
    } else if (name == "--register") {
        m.option = LinkOption::Register;
        if (!value(out.register_location) || out.register_location.empty())
            return fail("--register needs a postgresql:// URL or a file");
    } else if (name == "--backup") {
        m.option = LinkOption::Backup;
        if (!value(out.backup_dir) || out.backup_dir.empty())
            return fail("--backup needs a folder");
    }
    // A word matched by no branch comes back with option None, no error and i unchanged.
    return m;
}

std::string check_link_options(const LinkOptions& o) {
    // Returns the first clash found as the message; later checks are not reached.
    if (o.simulate && !o.port.empty()) return "--simulate and --port together";
    // Said for a link that has no read requests, it would be silently ignored.
    if (o.paced_reads && o.link != LinkType::Usb) return "--paced-reads is for the USB link only";
    // The station's name goes into every record it makes.
    if (auto why = text_refusal("the station's name", o.station_name)) return *why;
    return {};
}

}  // namespace qrv47::station
