#pragma once
// Messages and status texts of the programmer links, as the operator sees them; both links
// and the programming operations show the same words.

namespace qrv47 {

inline constexpr const char* kBoardNotResponding = "The Programmed Board is not responding!";
inline constexpr const char* kWriteError = "Write error!";
inline constexpr const char* kReadTimeOut = "Read Time Out!";
inline constexpr const char* kReadError = "Read error!";
inline constexpr const char* kBoardConnect = "  The Programmed Board Connect !";
inline constexpr const char* kBoardDisconnect = "  The Programmed Board Disconnect !";
inline constexpr const char* kWritingNow = "Writing Now.......";

}  // namespace qrv47
