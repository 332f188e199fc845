#include "link/usb/usb_link.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <limits>

#include "link/timing.h"

namespace qrv47 {

namespace {
// The board answers a probe within half a second, first its tag byte, then the rest.
constexpr std::uint32_t kProbeFirstByteMs = 500;
constexpr std::uint32_t kProbeRestMs = 500;
// With paced reads, each read request is followed by this fixed pause before the answer is
// looked for, as the link always did; it is kept for boards that rely on it.  Otherwise the
// answer's known size tells when it is complete, and the pause would only delay.
constexpr std::uint32_t kReadSettleMs = 300;
constexpr std::uint32_t kAnswerTimeoutMs = 2000;

std::int16_t to_int16(int n) {
    return static_cast<std::int16_t>(std::clamp<int>(n, std::numeric_limits<std::int16_t>::min(),
                                                     std::numeric_limits<std::int16_t>::max()));
}
}  // namespace

int UsbLink::port_number(const std::string& port_name) {
    if (port_name.size() < 4 || port_name.size() > 8) return 0;
    for (int i = 0; i < 3; ++i)
        if (std::toupper(static_cast<unsigned char>(port_name[i])) != "COM"[i]) return 0;
    int n = 0;
    for (std::size_t i = 3; i < port_name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(port_name[i]))) return 0;
        n = n * 10 + (port_name[i] - '0');
    }
    return n <= std::numeric_limits<std::int16_t>::max() ? n : 0;
}

int UsbLink::list_ports(std::vector<int>* port_numbers) {
    std::vector<std::string> names;
    std::vector<RegistryEntry> values;
    const int count = registry_.EnumValues(kSerialPortKey, names, values, -1);
    port_numbers->clear();
    if (count < 0) return count;  // the arrays were not filled
    for (const auto& value : values) {
        const auto* text = std::get_if<std::string>(&value);
        port_numbers->push_back(text ? port_number(*text) : 0);
    }
    return count;
}

void UsbLink::sent(const UsbFrame& frame) {
    if (trace_) trace_->frame_sent(frame.data(), frame.size());
}

void UsbLink::received(const std::uint8_t* bytes, int count) {
    if (trace_ && count > 0) trace_->frame_received(bytes, static_cast<std::size_t>(count));
}

bool UsbLink::UsbOpenPort(int port) {
    if (ports_.sio_open(port) == 0 && ports_.sio_ioctl(port, kBaud9600, kMode8N1) == 0) return true;
    (void)ports_.sio_close(port);
    return false;
}

UsbLink::InputWait UsbLink::wait_for_input(int port, int needed, std::uint32_t ms) {
    const std::uint32_t t0 = clock_.millis();
    for (;;) {
        // The time is taken before the queue is looked at: a process that loses the processor
        // between the two must not call an answer late that was in before the time ran out.
        const std::uint32_t now = clock_.millis();
        const int waiting = ports_.sio_iqueue(port);
        if (waiting < 0) return InputWait::DeviceGone;
        if (waiting >= needed) return InputWait::Ready;
        if (elapsed_ms(t0, now) >= ms) return InputWait::TimedOut;
        op_.pump_events();
    }
}

bool UsbLink::probe_port(int port) {
    // A failure of these two shows as no answer below.
    (void)ports_.sio_flush(port, kFlushBoth);
    const UsbFrame probe = board_probe_frame();
    sent(probe);
    (void)ports_.sio_write(port, probe.data(), static_cast<int>(probe.size()));

    // Bytes before the tag's first byte are skipped; an answer that lacks it is no answer.
    const std::uint32_t t0 = clock_.millis();
    for (;;) {
        const std::uint32_t now = clock_.millis();  // before the look, as in wait_for_input
        if (ports_.sio_getch(port) == kMakerTag[0]) break;
        if (elapsed_ms(t0, now) >= kProbeFirstByteMs) return false;
        op_.pump_events();
    }
    if (wait_for_input(port, static_cast<int>(kProbeAnswerSize) - 1, kProbeRestMs) !=
        InputWait::Ready)
        return false;
    std::uint8_t answer[kProbeAnswerSize] = {kMakerTag[0]};
    const int n = ports_.sio_read(port, answer + 1, static_cast<int>(kProbeAnswerSize) - 1);
    received(answer, 1 + std::max(n, 0));
    return n == static_cast<int>(kProbeAnswerSize) - 1 && is_probe_answer(answer);
}

bool UsbLink::UsbProbe() {
    if (state_.startup_flag) op_.connection_timer_enabled(false);
    op_.pump_events();

    std::vector<int> candidates;
    const int count = list_ports(&candidates);
    for (const int port : candidates) {
        // A value that names no port number is not a port to try.
        if (port <= 0) continue;
        state_.UsbPort = static_cast<std::int16_t>(port);
        if (ports_.sio_lstatus(port) >= 0) (void)ports_.sio_close(port);
        if (!UsbOpenPort(port)) continue;
        const bool answered = probe_port(port);
        // Closed either way: each transfer opens the port for itself.
        (void)ports_.sio_close(port);
        if (!answered) continue;
        state_.port_count = to_int16(count);
        if (state_.startup_flag) op_.connection_timer_enabled(true);
        return true;
    }

    if (state_.startup_flag) op_.message(kBoardNotResponding, Icon::Warning);
    state_.UsbPort = -1;
    if (state_.startup_flag) op_.connection_timer_enabled(true);
    return false;
}

bool UsbLink::transfer_failed(const char* message) {
    op_.message(message, Icon::None);
    (void)ports_.sio_close(state_.UsbPort);
    return false;
}

bool UsbLink::disconnect(const char* message) {
    if (ports_.sio_lstatus(state_.UsbPort) >= 0) (void)ports_.sio_close(state_.UsbPort);
    std::vector<int> unused;
    state_.port_count = to_int16(list_ports(&unused));
    state_.UsbPort = -1;
    op_.connection_status(kBoardDisconnect, kRed);
    op_.pager_menu_enabled(false);
    op_.message(message, Icon::None);
    return false;
}

bool UsbLink::UsbWriteBlock(const std::uint8_t* source, std::size_t source_size, int start, int end,
                            int block) {
    if (source == nullptr || start < 0 || start > end ||
        static_cast<std::size_t>(end) >= source_size || end > 0xFFFF || block < 1 ||
        block > kUsbMaxBlock) {
        op_.message(kWriteError, Icon::None);
        return false;
    }
    try {
        return write_blocks(source, start, end, block);
    } catch (const std::exception&) {
        return disconnect(kWriteError);
    }
}

bool UsbLink::write_blocks(const std::uint8_t* source, int start, int end, int block) {
    const int port = state_.UsbPort;
    // An open that fails shows in the flush.
    if (ports_.sio_lstatus(port) < 0) (void)UsbOpenPort(port);
    if (request_may_go(port, true) != Input::Clear) return disconnect(kWriteError);

    op_.progress_setup(end - 16, kHighlightColour);
    op_.progress_value(start);
    op_.transfer_status(kWritingNow);
    op_.pump_events();

    for (int cur = start; cur <= end;) {
        const int n = cur + block - 1 <= end ? block : end - cur + 1;
        // An acknowledgement carries neither address nor length: one that came in after the
        // last was taken is a repeated or late one, and the block it seemed to acknowledge
        // may not have been written.
        if (cur != start) {
            const Input input = request_may_go(port, false);
            if (input == Input::DeviceGone) return disconnect(kWriteError);
            if (input == Input::Unasked) return transfer_failed(kWriteError);
        }
        const UsbFrame frame = memory_write_frame(static_cast<std::uint16_t>(cur), source + cur, n);
        sent(frame);
        if (ports_.sio_write(port, frame.data(), static_cast<int>(frame.size())) < 0)
            return disconnect(kWriteError);

        switch (
            wait_for_input(port, static_cast<int>(kWriteAcknowledgementSize), kAnswerTimeoutMs)) {
            case InputWait::DeviceGone:
                return disconnect(kWriteError);
            case InputWait::TimedOut:
                return transfer_failed(kWriteError);
            case InputWait::Ready:
                break;
        }
        // Two acknowledgements waiting for one block: one of them is not this block's.
        const int waiting = ports_.sio_iqueue(port);
        if (waiting < 0) return disconnect(kWriteError);
        std::vector<std::uint8_t> ack(
            std::max<std::size_t>(static_cast<std::size_t>(waiting), kWriteAcknowledgementSize));
        const int got = ports_.sio_read(port, ack.data(), static_cast<int>(ack.size()));
        if (got < 0) return disconnect(kWriteError);
        received(ack.data(), got);
        if (!is_write_acknowledgement(ack.data(), static_cast<std::size_t>(got)))
            return transfer_failed(kWriteError);

        cur += n;
        op_.progress_value(cur);
    }
    if (const int left = ports_.sio_iqueue(port); left != 0)
        return left < 0 ? disconnect(kWriteError) : transfer_failed(kWriteError);
    if (ports_.sio_close(port) < 0) return disconnect(kWriteError);
    return true;
}

bool UsbLink::UsbReadBlock(int start, int end, int block) {
    if (start < 0 || start > end || end > 0xFFFF || block < 1 || block > kUsbMaxBlock) {
        op_.message(kReadError, Icon::None);
        return false;
    }
    try {
        return read_blocks(start, end, block);
    } catch (const std::exception&) {
        return disconnect(kReadError);
    }
}

bool UsbLink::read_blocks(int start, int end, int block) {
    state_.receive_buffer.assign(static_cast<std::size_t>(end) + 1, 0);
    op_.pump_events();

    const int port = state_.UsbPort;
    if (ports_.sio_lstatus(port) < 0) (void)UsbOpenPort(port);

    std::vector<std::uint8_t> response;
    int cur = start;
    bool first = true;
    for (const int n : read_request_lengths(end - start + 1, block)) {
        // Each answer must belong to its request.  Bytes from before the transfer are stale;
        // bytes that came in after an answer was taken mean the board sent more than it was
        // asked, and the answer taken may have been another request's.
        const Input input = request_may_go(port, first);
        if (input == Input::DeviceGone) return disconnect(kReadError);
        if (input == Input::Unasked) return transfer_failed(kReadError);
        first = false;
        const UsbFrame request = memory_read_request(static_cast<std::uint16_t>(cur), n);
        sent(request);
        if (ports_.sio_write(port, request.data(), static_cast<int>(request.size())) < 0)
            return disconnect(kReadError);

        // Either way the whole answer is in before the next request goes out, so the board
        // sees the same sequence as with the pause.
        if (paced_reads_) WaitMs(clock_, op_, kReadSettleMs);
        const int size = static_cast<int>(read_response_size(n));
        switch (wait_for_input(port, size, kAnswerTimeoutMs)) {
            case InputWait::DeviceGone:
                return disconnect(kReadError);
            case InputWait::TimedOut:
                return transfer_failed(kReadTimeOut);
            case InputWait::Ready:
                break;
        }
        // More than one answer waiting: one of them answers another request.
        const int waiting = ports_.sio_iqueue(port);
        if (waiting < 0) return disconnect(kReadError);
        response.assign(static_cast<std::size_t>(std::max(waiting, size)), 0);
        const int got = ports_.sio_read(port, response.data(), static_cast<int>(response.size()));
        if (got < 0) return disconnect(kReadError);
        received(response.data(), got);
        if (got != size || !is_read_response(response.data(), n))
            return transfer_failed(kReadError);
        std::copy(response.begin() + 13, response.begin() + 13 + n,
                  state_.receive_buffer.begin() + cur);

        cur += n;
        // Reads of a few identity bytes leave the progress bar alone.
        if (start == 0) op_.progress_value(cur);
    }
    // An answer still arriving after the last one was taken: the last one may not be its own.
    if (const int left = ports_.sio_iqueue(port); left != 0)
        return left < 0 ? disconnect(kReadError) : transfer_failed(kReadError);
    if (ports_.sio_close(port) < 0) return disconnect(kReadError);
    return true;
}

UsbLink::Input UsbLink::request_may_go(int port, bool first) {
    if (!first) {
        const int waiting = ports_.sio_iqueue(port);
        if (waiting < 0) return Input::DeviceGone;
        if (waiting > 0) return Input::Unasked;
    }
    // Whatever is still on its way from before is dropped.
    return ports_.sio_flush(port, kFlushBoth) < 0 ? Input::DeviceGone : Input::Clear;
}

void UsbLink::UsbConnectionCheck() {
    op_.connection_timer_enabled(false);
    std::vector<int> listed;
    const int count = list_ports(&listed);
    bool connected = false;
    if (count > state_.port_count && state_.UsbPort == -1) {
        connected = UsbProbe();
    } else {
        // The port may be in use by a transfer this tick interrupted: only the list is asked.
        connected = state_.UsbPort > 0 &&
                    std::find(listed.begin(), listed.end(), state_.UsbPort) != listed.end();
    }
    if (connected) {
        op_.connection_status(kBoardConnect, kBlack);
        op_.pager_menu_enabled(true);
    } else {
        state_.UsbPort = -1;
        op_.connection_status(kBoardDisconnect, kRed);
        op_.pager_menu_enabled(false);
    }
    state_.port_count = to_int16(count);
    op_.connection_timer_enabled(true);
}

}  // namespace qrv47
