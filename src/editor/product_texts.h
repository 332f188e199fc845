#pragma once
// The product's name and version as the splash and About windows show them; the link the
// build drives is part of the name.

#include <string>

#include "common/link_type.h"

namespace qrv47::editor {

inline constexpr const char* kVersionString = "QRV47B V05.00";

// "QRV47B": the first six characters of the version string.
std::string product_word();
// "QRV47B Programmer" / "QRV47B(USB) Programmer".
std::string splash_product_name(LinkType link);
// "QRV47B Pager Programmer" / "QRV47B(USB) Pager Programmer".
std::string about_title(LinkType link);
// "for <platform> Version 5.00".
std::string platform_and_version(const std::string& platform);

// What `--version` prints, for the window and qrv47ctl alike: the program's name and this
// project's version on the first line (for scripts), then what the caption's "V05.00" is, so
// that the two version numbers a user sees are not taken for one another.
std::string version_text(const std::string& program);
// This program's own version, as the register records it.
std::string program_version();

}  // namespace qrv47::editor
