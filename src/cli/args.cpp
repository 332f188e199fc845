#include "cli/args.h"

#include <algorithm>
#include <set>

#include "cli/field_names.h"
#include "cli/help_text.h"

namespace qrv47::cli {

namespace {

enum class Opt { Answer, Json, Pager, Link, Batch };

// Which option groups each command takes.
const std::set<Opt>* allowed_options(const std::string& command) {
    static const std::set<Opt> file{Opt::Answer};
    static const std::set<Opt> show{Opt::Answer, Opt::Json};
    static const std::set<Opt> diff{Opt::Answer, Opt::Pager, Opt::Link};
    static const std::set<Opt> pager{Opt::Answer, Opt::Link};
    static const std::set<Opt> batch{Opt::Answer, Opt::Link, Opt::Batch};
    static const std::set<Opt> none{};
    if (command == "new" || command == "get" || command == "set") return &file;
    if (command == "show") return &show;
    if (command == "diff") return &diff;
    if (command == "read" || command == "write" || command == "verify") return &pager;
    if (command == "batch") return &batch;
    if (command == "ports" || command == "fields" || command == "help") return &none;
    return nullptr;
}

// Operand counts: {minimum, maximum}, -1 for no maximum.
std::pair<int, int> operand_counts(const Args& a) {
    const std::string& c = a.command;
    if (c == "new" || c == "show" || c == "read" || c == "write" || c == "verify" || c == "batch")
        return {1, 1};
    if (c == "get" || c == "set") return {2, -1};
    if (c == "diff") return a.pager ? std::pair{1, 1} : std::pair{2, 2};
    if (c == "fields" || c == "help") return {0, 1};
    return {0, 0};  // ports
}

bool parse_count(const std::string& text, int& out) {
    if (text.empty() || text.size() > 6 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    out = std::stoi(text);
    return out >= 1;
}

ParsedArgs fail(std::string error) {
    ParsedArgs p;
    p.error = std::move(error);
    return p;
}

// The verb of a command line: its first word that is not an option.
std::string first_word(const std::vector<std::string>& words) {
    for (const std::string& w : words)
        if (w.size() < 2 || w[0] != '-') return w;
    return {};
}

}  // namespace

namespace {
ParsedArgs parse_words(const std::vector<std::string>& words) {
    Args a;
    std::vector<std::pair<Opt, std::string>> used;  // checked against the command at the end
    bool options_ended = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (options_ended || w.size() < 2 || w[0] != '-') {
            if (a.command.empty())
                a.command = w;
            else
                a.operands.push_back(w);
            continue;
        }
        if (w == "--") {
            options_ended = true;
            continue;
        }
        // "--name=value" or "--name value" for the options that take one.
        const auto eq = w.find('=');
        const std::string name = w.substr(0, eq);
        const bool inline_value = eq != std::string::npos;
        auto value = [&](std::string& out) {
            if (inline_value) {
                out = w.substr(eq + 1);
                return true;
            }
            if (i + 1 >= words.size()) return false;
            out = words[++i];
            return true;
        };
        auto no_value = [&]() { return !inline_value; };

        if (name == "-h" || name == "--help") {
            ParsedArgs p;
            p.help = true;
            return p;
        } else if (name == "--version") {
            ParsedArgs p;
            p.version = true;
            return p;
        } else if (name == "--yes" || name == "--no") {
            if (!no_value()) return fail(name + " takes no value");
            if (a.answer && *a.answer != (name == "--yes")) return fail("--yes and --no together");
            a.answer = name == "--yes";
            used.emplace_back(Opt::Answer, name);
        } else if (name == "--json") {
            if (!no_value()) return fail("--json takes no value");
            a.json = true;
            used.emplace_back(Opt::Json, name);
        } else if (name == "--pager") {
            if (!no_value()) return fail("--pager takes no value");
            a.pager = true;
            used.emplace_back(Opt::Pager, name);
        } else if (name == "--link") {
            std::string v;
            if (!value(v)) return fail("--link needs lpt or usb");
            a.link = parse_link_type(v);
            if (!a.link) return fail("--link needs lpt or usb, not " + v);
            used.emplace_back(Opt::Link, name);
        } else if (name == "--port") {
            if (!value(a.port) || a.port.empty()) return fail("--port needs a device");
            used.emplace_back(Opt::Link, name);
        } else if (name == "--simulate") {
            // The file is optional, so it can only be given as --simulate=MEMFILE.
            a.simulate = true;
            if (inline_value) {
                a.memfile = w.substr(eq + 1);
                if (a.memfile.empty()) return fail("--simulate= needs a file name");
            }
            used.emplace_back(Opt::Link, name);
        } else if (name == "--trace") {
            if (!no_value()) return fail("--trace takes no value");
            a.trace = true;
            used.emplace_back(Opt::Link, name);
        } else if (name == "--increase") {
            std::string v;
            if (!value(v)) return fail("--increase needs 1, 2 or 1,2");
            if (v == "1")
                a.increase1 = true;
            else if (v == "2")
                a.increase2 = true;
            else if (v == "1,2" || v == "2,1")
                a.increase1 = a.increase2 = true;
            else
                return fail("--increase needs 1, 2 or 1,2, not " + v);
            used.emplace_back(Opt::Batch, name);
        } else if (name == "--count") {
            std::string v;
            int n = 0;
            if (!value(v) || !parse_count(v, n)) return fail("--count needs a number of pagers");
            a.count = n;
            used.emplace_back(Opt::Batch, name);
        } else if (name == "--log") {
            if (!value(a.log) || a.log.empty()) return fail("--log needs a file name");
            used.emplace_back(Opt::Batch, name);
        } else {
            return fail("unknown option " + w);
        }
    }
    if (a.command.empty()) return fail("no verb given");
    const std::set<Opt>* allowed = allowed_options(a.command);
    if (!allowed) {
        std::string error = "unknown verb " + a.command;
        const std::string near = nearest_name(a.command, verbs());
        if (!near.empty()) error += "; did you mean " + near + "?";
        return fail(error);
    }
    for (const auto& [opt, name] : used)
        if (!allowed->count(opt)) return fail(name + " does not apply to " + a.command);
    if (a.command == "diff" && !a.pager && (a.link || !a.port.empty() || a.simulate || a.trace))
        return fail("link options apply to diff only with --pager");
    if (a.simulate && !a.port.empty()) return fail("--simulate and --port together");
    if (a.command == "batch" && !a.increase1 && !a.increase2)
        return fail("batch needs --increase 1, 2 or 1,2");
    const auto [least, most] = operand_counts(a);
    const int n = static_cast<int>(a.operands.size());
    if (n < least || (most >= 0 && n > most))
        return fail(n < least ? a.command + " needs more operands"
                              : "too many operands for " + a.command);
    ParsedArgs p;
    p.args = std::move(a);
    return p;
}
}  // namespace

ParsedArgs parse_args(const std::vector<std::string>& words) {
    ParsedArgs p = parse_words(words);
    if (!p.args) p.verb = first_word(words);
    return p;
}

}  // namespace qrv47::cli
