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

# Manual pages and shell completion, whichever are written.
file(GLOB qrv47_man_pages CONFIGURE_DEPENDS ${qrv47_data}/man/*.1)
install(FILES ${qrv47_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
file(GLOB qrv47_completions CONFIGURE_DEPENDS ${qrv47_data}/completion/*)
install(FILES ${qrv47_completions}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# ---- Debian package: cpack -G DEB ---------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qrv47)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(QRV47_PACKAGE_MAINTAINER "qrv47 developers <qrv47@localhost>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT "${QRV47_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
# Depends comes from the libraries the programs link (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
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
