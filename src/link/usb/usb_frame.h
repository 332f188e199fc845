#pragma once
// Frames of the programmer board's protocol, both directions:
//
//   offset 0   10 bytes  maker tag "MorvaneTek"
//   offset 10  1 byte    unit: '3' the pager's memory, '5' the board itself
//   offset 11  1 byte    command: 'S' store, 'R' read
//   offset 12  1 byte    L, the number of payload bytes
//   offset 13  L bytes   payload
//   offset 13+L 2 bytes  checksum, high byte first: the sum modulo 65536 of the bytes from
//                        offset 10 to 12+L (the tag is not summed)
//
// Pure functions, no I/O.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qrv47 {

using UsbFrame = std::vector<std::uint8_t>;

inline constexpr std::array<std::uint8_t, 10> kMakerTag{'M', 'o', 'r', 'v', 'a',
                                                        'n', 'e', 'T', 'e', 'k'};
inline constexpr std::uint8_t kUnitPager = '3';
inline constexpr std::uint8_t kUnitBoard = '5';
inline constexpr std::uint8_t kCommandStore = 'S';
inline constexpr std::uint8_t kCommandRead = 'R';
// Tag, unit, command, length and checksum: a frame is its payload plus these.
inline constexpr std::size_t kFrameOverhead = 15;
// The most data bytes one frame carries.
inline constexpr int kUsbMaxBlock = 128;

inline constexpr std::size_t kWriteAcknowledgementSize = 16;
inline constexpr std::size_t kProbeAnswerSize = 17;
// A read response carries n data bytes behind the 13-byte head.
inline constexpr std::size_t read_response_size(int n) {
    return static_cast<std::size_t>(n) + 15;
}

// Sum modulo 65536 of bytes[from..to], both inclusive.
std::uint16_t frame_checksum(const std::uint8_t* bytes, std::size_t from, std::size_t to);

// A complete frame around `payload` (at most 255 bytes).
UsbFrame build_frame(std::uint8_t unit, std::uint8_t command,
                     const std::vector<std::uint8_t>& payload);

// Pager memory write: '3' 'S', L = n + 2, address high, address low, the n data bytes.
// n + 17 bytes.  n is 1 to kUsbMaxBlock.
UsbFrame memory_write_frame(std::uint16_t address, const std::uint8_t* data, int n);
// Pager memory read request: '3' 'R', L = 3, address high, address low, n.  18 bytes.
UsbFrame memory_read_request(std::uint16_t address, int n);
// The board probe: '5' 'R', L = 3, three zero bytes.  18 bytes, checksum 0x00 0x8A.
UsbFrame board_probe_frame();

// The board's acknowledgement of a memory write, all 16 bytes: '3' 'S', 0x01, 0x06, 0x00 0x8D.
const UsbFrame& write_acknowledgement();
// True when `bytes` is exactly the acknowledgement.
bool is_write_acknowledgement(const std::uint8_t* bytes, std::size_t size);
// True when the checksum of a read response of n data bytes (n + 15 bytes) is right.
bool read_response_checksum_ok(const std::uint8_t* response, int n);
// A read response is the answer to a request for n bytes only with the tag, '3' 'R', the
// length byte n and a right checksum.  The answer carries no address: its length byte is the
// only part that tells which request it answers.
bool is_read_response(const std::uint8_t* response, int n);
// The data lengths of the read requests for `count` bytes in blocks of at most `block`: each
// request asks for one byte fewer than the one before it (back to `block` after `block`
// requests), so the length byte of an answer tells it from the answers to the requests around
// it.  A late or repeated answer then does not fit the request it is taken for.
std::vector<int> read_request_lengths(int count, int block);
// A probe answer (17 bytes) must carry the tag, '5', 'R', L = 2 and a right checksum; its two
// payload bytes mean nothing to the PC.
bool is_probe_answer(const std::uint8_t* answer);

}  // namespace qrv47
