/*
 * Turns a question into the text the operator reads, worded by the station for its kind from the
 * capcode uses.
 */
#include "pipeline/front_end.h"

#include "station/register_batch.h"
#include "station/returned_pager.h"

namespace qrv47::pipeline {

std::string Question::text() const {
    switch (kind) {
        case Kind::ReturnedPager:
            return station::returned_pager_text(uses);
        case Kind::CapcodeHeld:
            return station::held_capcode_text(uses);
    }
    // Reached only for a value outside both kinds; such a question reads as empty.
    return {};
}

}  // namespace qrv47::pipeline
