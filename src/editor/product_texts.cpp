/*
 * Builds the product name and version strings for the splash, About and `--version` texts. Each
 * name starts from the first six characters of kVersionString, and a USB link adds "(USB)"
 * straight after them, with no space. The caption's release number and this program's own
 * QRV47_VERSION are kept apart.
 */
#include "editor/product_texts.h"

namespace qrv47::editor {

std::string product_word() {
    return std::string(kVersionString).substr(0, 6);
}

namespace {
std::string with_link(LinkType link) {
    return product_word() + (link == LinkType::Usb ? "(USB)" : "");
}
}  // namespace

std::string splash_product_name(LinkType link) {
    return with_link(link) + " Programmer";
}

std::string about_title(LinkType link) {
    return with_link(link) + " Pager Programmer";
}

std::string platform_and_version(const std::string& platform) {
    return "for " + platform + " Version 5.00";
}

std::string program_version() {
    return QRV47_VERSION;
}

std::string version_text(const std::string& program) {
    // The first line carries only the program name and QRV47_VERSION, for scripts; the lines after
    // it say that the caption's version belongs to the pager programmer release.
    return program + " " + QRV47_VERSION + "\n" + "The window's caption \"" + kVersionString +
           "\" names the pager programmer release whose\n"
           "screens, messages and table files this program keeps, not this program's version.\n";
}

}  // namespace qrv47::editor
