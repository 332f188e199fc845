#pragma once
// The bytes of a customer's list as UTF-8, whichever encoding the customer's program saved them
// in: UTF-8 (with or without a byte-order mark), UTF-16 with a byte-order mark (Excel's
// "Unicode text"), or Windows-1252 when the bytes are not UTF-8 (Excel's "CSV" in western
// locales).

#include <string>
#include <string_view>

#include "common/status.h"

namespace qrv47::station {

struct DecodedText {
    std::string text;      // UTF-8, without a byte-order mark
    std::string encoding;  // "UTF-8", "UTF-8 with BOM", "UTF-16LE", "UTF-16BE", "cp1252"
};

// A refusal names the line of the byte that is no character ("line 4: byte 0x81 is no
// character in cp1252").
Status decode_list_bytes(std::string_view bytes, DecodedText& out);

}  // namespace qrv47::station
