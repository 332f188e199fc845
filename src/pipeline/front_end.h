#pragma once
// What a pager's run asks of the front end that drives it: questions by id with their
// arguments (the text is only for showing them), the next pager's label, and what was shown
// while the pager was written (kept for the log's message column, never looked into).

#include <optional>
#include <string>
#include <vector>

#include "register/register.h"
#include "station/pager_outcome.h"

namespace qrv47::pipeline {

struct Question {
    enum class Kind {
        // The seated pager holds capcodes the register knows (a verified pager's, in doubt):
        // write over it?
        ReturnedPager,
        // A single write's own capcode is another verified pager's, or in doubt: write it into
        // this pager too?  One capcode at a time.
        CapcodeHeld,
    };
    Kind kind = Kind::ReturnedPager;
    // What the register knows of the capcodes: ReturnedPager, those the seated pager holds;
    // CapcodeHeld, the one the image would write.
    std::vector<reg::CapcodeUse> uses;
    // The question as the operator reads it.
    std::string text() const;
};

// Thrown from the link's waits (through the operator's pump) to abort the pager in progress:
// the second Ctrl+C.  The run records the pager as interrupted.
struct PagerAborted {};

class FrontEnd {
public:
    virtual ~FrontEnd() = default;
    // True: yes.  Called on the board's thread; a front end that shows the question elsewhere
    // waits for its answer here.
    virtual bool ask(const Question& question) = 0;
    // The next pager's label (a job that asks one for each pager); nullopt: no more pagers.
    virtual std::optional<std::string> label() { return std::nullopt; }
    // Capcodes the pager's take passed over, said before its write ("capcodes 1000–1004 are
    // already programmed; continuing at 1005").
    virtual void note(const std::string& text) { (void)text; }
    // A pager's write starts: what is shown from here on is that pager's.
    virtual void pager_starting() {}
    // What was shown since pager_starting(), in order.
    virtual std::vector<station::ShownText> shown() const = 0;
    // Something went wrong outside the transfer (the register could not be asked).
    virtual void tell_error(const std::string& text) = 0;
};

}  // namespace qrv47::pipeline
