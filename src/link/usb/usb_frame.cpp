/*
 * Builds the frames sent to the board and checks the frames it sends back, using one checksum rule
 * for both. build_frame appends the sum that frame_checksum takes from the unit byte to the last
 * payload byte, and each checker recomputes that sum over the same span of a received buffer. The
 * request builders only choose unit, command and payload. The expected acknowledgement is itself
 * made by build_frame and compared whole.
 */
#include "link/usb/usb_frame.h"

#include <algorithm>

namespace qrv47 {

// Both ends are inclusive, so callers pass the index of the last summed byte. The 32-bit total is
// cut to its low 16 bits.
std::uint16_t frame_checksum(const std::uint8_t* bytes, std::size_t from, std::size_t to) {
    std::uint32_t sum = 0;
    for (std::size_t i = from; i <= to; ++i) sum += bytes[i];
    return static_cast<std::uint16_t>(sum);
}

UsbFrame build_frame(std::uint8_t unit, std::uint8_t command,
                     const std::vector<std::uint8_t>& payload) {
    UsbFrame frame(kMakerTag.begin(), kMakerTag.end());
    frame.push_back(unit);
    frame.push_back(command);
    frame.push_back(static_cast<std::uint8_t>(payload.size()));
    frame.insert(frame.end(), payload.begin(), payload.end());
    // The sum runs from the unit byte at offset 10 to the last payload byte, so the tag is never
    // summed.
    const std::uint16_t sum = frame_checksum(frame.data(), kMakerTag.size(), frame.size() - 1);
    frame.push_back(static_cast<std::uint8_t>(sum >> 8));
    frame.push_back(static_cast<std::uint8_t>(sum & 0xFF));
    return frame;
}

UsbFrame memory_write_frame(std::uint16_t address, const std::uint8_t* data, int n) {
    std::vector<std::uint8_t> payload{static_cast<std::uint8_t>(address >> 8),
                                      static_cast<std::uint8_t>(address & 0xFF)};
    payload.insert(payload.end(), data, data + n);
    return build_frame(kUnitPager, kCommandStore, payload);
}

UsbFrame memory_read_request(std::uint16_t address, int n) {
    return build_frame(kUnitPager, kCommandRead,
                       {static_cast<std::uint8_t>(address >> 8),
                        static_cast<std::uint8_t>(address & 0xFF), static_cast<std::uint8_t>(n)});
}

UsbFrame board_probe_frame() {
    return build_frame(kUnitBoard, kCommandRead, {0, 0, 0});
}

const UsbFrame& write_acknowledgement() {
    // Built on first use, then reused by every comparison.
    static const UsbFrame ack = build_frame(kUnitPager, kCommandStore, {0x06});
    return ack;
}

bool is_write_acknowledgement(const std::uint8_t* bytes, std::size_t size) {
    const UsbFrame& ack = write_acknowledgement();
    return size == ack.size() && std::equal(ack.begin(), ack.end(), bytes);
}

bool read_response_checksum_ok(const std::uint8_t* response, int n) {
    // With n data bytes the payload ends at offset 12 + n, so the two checksum bytes sit at 13 + n
    // and 14 + n.
    const std::size_t last = static_cast<std::size_t>(n) + 12;
    const std::uint16_t sum = frame_checksum(response, kMakerTag.size(), last);
    return response[last + 1] == (sum >> 8) && response[last + 2] == (sum & 0xFF);
}

bool is_read_response(const std::uint8_t* response, int n) {
    static const std::uint8_t head[2] = {kUnitPager, kCommandRead};
    return std::equal(kMakerTag.begin(), kMakerTag.end(), response) &&
           std::equal(head, head + 2, response + kMakerTag.size()) && response[12] == n &&
           read_response_checksum_ok(response, n);
}

std::vector<int> read_request_lengths(int count, int block) {
    std::vector<int> lengths;
    // Example with count 300 and block 128: the lengths are 128, 127, then 45. After `block`
    // requests, k % block wraps to 0 and lengths restart at `block`. A count of 0 or less gives an
    // empty list.
    for (int k = 0; count > 0; ++k) {
        const int n = std::min(block - k % block, count);
        lengths.push_back(n);
        count -= n;
    }
    return lengths;
}

bool is_probe_answer(const std::uint8_t* answer) {
    static const std::uint8_t head[3] = {kUnitBoard, kCommandRead, 0x02};
    if (!std::equal(kMakerTag.begin(), kMakerTag.end(), answer)) return false;
    if (!std::equal(head, head + 3, answer + kMakerTag.size())) return false;
    // Offsets 10 to 14 hold the unit, command, length and both payload bytes, and the checksum
    // follows at 15 and 16.
    const std::uint16_t sum = frame_checksum(answer, kMakerTag.size(), 14);
    return answer[15] == (sum >> 8) && answer[16] == (sum & 0xFF);
}

}  // namespace qrv47
