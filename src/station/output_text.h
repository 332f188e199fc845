#pragma once
// Text that leaves the program: on a terminal, in a CSV file a spreadsheet opens, in JSON a
// script reads.  Much of it comes from outside (file names, host and user names, a station's
// name, messages that quote them, a register another station wrote), and any of it may hold
// escape sequences that drive a terminal, bytes that are not UTF-8, or a formula a spreadsheet
// runs.  Each form here makes such text inert and keeps ordinary text, UTF-8 included, as it
// is.
//
// The characters taken as controls everywhere: C0 (below U+0020), DEL, C1 (U+0080-U+009F),
// the line and paragraph separators U+2028/U+2029, and the bidirectional embeddings, overrides
// and isolates (U+202A-U+202E, U+2066-U+2069), which reorder what a terminal shows.

#include <string>
#include <string_view>

namespace qrv47::station {

// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool valid_utf8(std::string_view text);

// For a terminal: TAB, LF and CR as \t \n \r, other C0 controls and DEL as \xNN (ESC as
// \x1B), the other controls as \uNNNN (\u009B), and each byte that is not part of valid UTF-8
// as \xNN.  A backslash stays as it is: the result is for reading, not for parsing back.
std::string terminal_text(std::string_view text);

// A CSV cell (RFC 4180) of outside text: always quoted, inner quotes doubled; a line break
// becomes a space, so every row stays one line; other controls and bytes that are not UTF-8
// are shown as terminal_text shows them.  A cell a spreadsheet would take for a formula (its
// text begins with =, +, -, @, TAB or CR) is given a leading ' that keeps it text.
std::string csv_cell(std::string_view text);

// A CSV cell for one of the program's own words (ok, verify-error, lpt-simulated): written
// bare when it is one, quoted as csv_cell quotes it when it holds anything else (a register
// written by another program may).
std::string csv_word(std::string_view text);

// The columns `text` takes on a terminal, counted as code points: enough to line up a table
// of names in any alphabet (wide East Asian characters aside).  For text terminal_text gave.
std::size_t text_columns(std::string_view text);

// A JSON string literal, always valid UTF-8: quotes and backslashes escaped, controls as
// \u00NN (\u001b, \u009b, \u202e); a byte that is not part of valid UTF-8 becomes U+FFFD,
// written \ufffd, so a parser reads the text with the bad bytes visibly replaced.
std::string json_string(std::string_view text);

// For a printed page: each control and each byte that is not part of valid UTF-8 becomes
// U+FFFD, so the reader sees that something was there and the text shaper gets valid UTF-8.
std::string printed_text(std::string_view text);

}  // namespace qrv47::station
