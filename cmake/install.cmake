# What `cmake --install` puts beside the programs (which install themselves from src/cli and
# src/ui), and the Debian package that cpack builds from the same install.

include(GNUInstallDirs)

# The desktop id.  Desktop entries and AppStream want a reverse domain name; the project owns
# no domain, so its id lives under "internal", the name reserved for private use.  A
# distributor with a domain renames the two data files and this line together.
set(QRV47_APP_ID internal.qrv47.Qrv47)

set(QRV47_SCREENSHOT_URL ""
    CACHE STRING
    "Web address where docs/screenshots/window.png is published; the AppStream \
metainfo lists it as the screenshot.  Empty: no screenshot entry, since software centres \
only take web addresses.")

set(qrv47_data ${CMAKE_CURRENT_SOURCE_DIR}/data)

# The menu entry opens table files double-clicked in a file manager.
install(FILES ${qrv47_data}/${QRV47_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The releases, newest first, from CHANGELOG.md's "## VERSION (YYYY-MM-DD)" headings; the
# newest must be the project's version, so the package, --version and the changelog agree.
file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/CHANGELOG.md qrv47_release_headings REGEX "^## ")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/CHANGELOG.md)
set(QRV47_METAINFO_RELEASES "")
set(qrv47_newest_release "")
foreach(heading ${qrv47_release_headings})
  if(NOT heading MATCHES "^## ([0-9][^ ]*) \\(([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])\\)$")
    message(FATAL_ERROR "CHANGELOG.md: not '## VERSION (YYYY-MM-DD)': ${heading}")
  endif()
  if(NOT qrv47_newest_release)
    set(qrv47_newest_release ${CMAKE_MATCH_1})
  endif()
  string(APPEND QRV47_METAINFO_RELEASES
         "    <release version=\"${CMAKE_MATCH_1}\" date=\"${CMAKE_MATCH_2}\"/>\n")
endforeach()
if(NOT qrv47_newest_release STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "CHANGELOG.md's newest release is '${qrv47_newest_release}', "
                      "the project's version ${PROJECT_VERSION}: add the release's entry")
endif()
string(CONCAT QRV47_METAINFO_RELEASES "  <releases>\n" "${QRV47_METAINFO_RELEASES}" "  </releases>")

# AppStream metainfo, with the screenshot when it has an address.
function(qrv47_metainfo output screenshot_url)
  set(QRV47_METAINFO_SCREENSHOTS "")
  if(screenshot_url)
    string(CONCAT QRV47_METAINFO_SCREENSHOTS
           "  <screenshots>\n"
           "    <screenshot type=\"default\">\n"
           "      <caption>The Code and Features page</caption>\n"
           "      <image>${screenshot_url}</image>\n"
           "    </screenshot>\n"
           "  </screenshots>")
  endif()
  configure_file(${qrv47_data}/${QRV47_APP_ID}.metainfo.xml.in ${output} @ONLY)
endfunction()
set(QRV47_METAINFO ${CMAKE_CURRENT_BINARY_DIR}/data/${QRV47_APP_ID}.metainfo.xml)
qrv47_metainfo(${QRV47_METAINFO} "${QRV47_SCREENSHOT_URL}")
install(FILES ${QRV47_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icon: the drawing, and the sizes of the hicolor theme rendered from it
# (scripts/render-icons.sh), checked in so that a build needs no renderer.
set(QRV47_ICON_SIZES 16 22 24 32 48 64 128 256)
install(FILES ${qrv47_data}/icons/qrv47.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size ${QRV47_ICON_SIZES})
  install(FILES ${qrv47_data}/icons/qrv47-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME qrv47.png)
endforeach()

# Table files, known by extension and by the model name at offset 993.
install(FILES ${qrv47_data}/qrv47-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME qrv47.xml)

# The maintainer: the package's Maintainer field and the changelog's signature.
set(QRV47_MAINTAINER "qrv47 maintainers <maintainers@qrv47.example.org>"
    CACHE STRING "Maintainer of the Debian package: name and mail address")

# Manual pages, installed gzipped as distributions keep them; and the changelog and copyright
# notice every Debian package carries.  gzip -9n: no name or time stamp, so builds repeat.
# Built by the target qrv47_docs, part of every build (scripts/run.sh names it too).
file(GLOB qrv47_man_pages CONFIGURE_DEPENDS ${qrv47_data}/man/*.1)
set(qrv47_docs_outputs "")
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/data/man)
foreach(page ${qrv47_man_pages})
  get_filename_component(name ${page} NAME)
  set(gz ${CMAKE_CURRENT_BINARY_DIR}/data/man/${name}.gz)
  add_custom_command(OUTPUT ${gz}
                     COMMAND sh -c "gzip -9n -c \"$1\" >\"$2\"" sh ${page} ${gz}
                     DEPENDS ${page} VERBATIM)
  list(APPEND qrv47_docs_outputs ${gz})
endforeach()
install(FILES ${qrv47_docs_outputs} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(qrv47_changelog ${CMAKE_CURRENT_BINARY_DIR}/data/changelog.gz)
add_custom_command(OUTPUT ${qrv47_changelog}
                   COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/cmake/debian-changelog.sh
                           ${CMAKE_CURRENT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_NAME}
                           ${QRV47_MAINTAINER} ${qrv47_changelog}
                   DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/CHANGELOG.md
                           ${CMAKE_CURRENT_SOURCE_DIR}/cmake/debian-changelog.sh
                   VERBATIM)
list(APPEND qrv47_docs_outputs ${qrv47_changelog})
add_custom_target(qrv47_docs ALL DEPENDS ${qrv47_docs_outputs})
install(FILES ${qrv47_changelog} ${qrv47_data}/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Shell completion.
file(GLOB qrv47_completions CONFIGURE_DEPENDS ${qrv47_data}/completion/*)
install(FILES ${qrv47_completions}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# ---- Debian package: cpack -G DEB ---------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qrv47)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "${QRV47_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
# Depends comes from the libraries the programs link (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The printed forms (delivery sheet, labels) are laid out for DejaVu Sans; pango falls back to
# another font without it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-dejavu-core)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "programming tool for the QRV47 alphanumeric pager")
# The synopsis is the summary above; cpack indents these lines and marks the empty one.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Edits the configuration of QRV47 POCSAG pagers (frequency, capcodes and
their function bits, alerts, prompts, mail-drop stores), keeps it in .tbl
table files, and reads, writes and verifies pagers seated in a programmer
board. The window is qrv47; qrv47ctl does the same from a shell.

Using a programmer needs membership of the group that owns its device:
lp for the parallel-port adapter (/dev/parport*, module ppdev), dialout for
the USB board (/dev/ttyUSB*, /dev/ttyACM*). Add yourself with
'sudo adduser $USER lp' or 'sudo adduser $USER dialout', then log in again.
Never run the program as root. Editing table files and the simulated pager
(--simulate) need neither group.")
include(CPack)
