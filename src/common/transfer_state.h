#pragma once
// Outcome of the last transfer, shared between the link, the programming operations and the
// window that opened them.  Owned by the application session, passed by reference.

#include <cstdint>

namespace qrv47 {

enum class RequestedOperation : std::uint8_t { Read = 0, Write = 1, Verify = 2 };

struct TransferState {
    RequestedOperation requested_operation = RequestedOperation::Read;
    // Set when a transfer fails or the operator declines a confirmation.
    bool operation_failed = false;
};

}  // namespace qrv47
